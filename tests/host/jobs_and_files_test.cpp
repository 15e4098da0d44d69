// The host's job system (parallel loops), its folder browsing and its file dialogs answered from the
// script of answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "maxon/parallelfor.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

// Picks which of the two ParallelFor entry points RunCounts calls, so every loop test runs against
// both.
enum class Kind { kStatic, kDynamic };

// Runs the body over from..to with the end excluded and returns how often each index 0..to ran;
// the slot for to itself and those below from reveal a run outside the range. When seen is given,
// it also collects the id of every thread that ran the body.
std::vector<int> RunCounts(Kind kind, Int from, Int to, Int threads, Int granularity,
                           std::set<std::thread::id>* seen = nullptr) {
  std::vector<std::atomic<int>> counts(static_cast<size_t>(std::max<Int>(to, 0)) + 1);
  std::mutex mutex;
  const auto body = [&](Int i) {
    // An atomic add, since indices may run at once on several threads and a plain increment could
    // lose counts.
    counts[static_cast<size_t>(i)].fetch_add(1);
    if (seen) {
      // The set is shared by every thread running the body, so each insert is made under the one
      // mutex.
      const std::scoped_lock lock(mutex);
      seen->insert(std::this_thread::get_id());
    }
  };
  if (kind == Kind::kStatic) {
    maxon::ParallelFor::Static(from, to, body, threads, granularity);
  } else {
    maxon::ParallelFor::Dynamic(from, to, body, threads, granularity);
  }
  std::vector<int> result;
  for (const std::atomic<int>& c : counts)
    result.push_back(c.load());
  return result;
}

// With from fixed at 3, the to values 0 and 1 give empty ranges that must run nothing, and the
// granularities reach past the size of the smaller ranges.
TEST(ParallelForTest, EveryIndexOfTheRangeRunsOnceAndNoOtherOne) {
  for (const Kind kind : {Kind::kStatic, Kind::kDynamic}) {
    for (const Int to : {Int{0}, Int{1}, Int{17}, Int{100000}}) {
      for (const Int granularity : {Int{0}, Int{1}, Int{16}, Int{1000}}) {
        const std::vector<int> counts =
            RunCounts(kind, 3, to, maxon::PARALLELFOR_USEMAXIMUMTHREADS, granularity);
        // An index counts once only inside from..to; for to 17 that means 14 ones at 3 to 16 and
        // zeros at 0, 1, 2 and 17.
        for (size_t i = 0; i < counts.size(); ++i)
          ASSERT_EQ(counts[i], i >= 3 && static_cast<Int>(i) < to ? 1 : 0)
              << (kind == Kind::kStatic ? "static " : "dynamic ") << to << " " << granularity << " " << i;
      }
    }
  }
}

TEST(ParallelForTest, AThreadCountBoundsTheThreadsThatRunTheLoop) {
  for (const Kind kind : {Kind::kStatic, Kind::kDynamic}) {
    std::set<std::thread::id> one;
    RunCounts(kind, 0, 10000, 1, 16, &one);
    EXPECT_EQ(one, std::set<std::thread::id>{std::this_thread::get_id()});
  }
  std::set<std::thread::id> many;
  // Work long enough per index that the range is shared out.
  std::atomic<Int> sink{0};
  std::mutex mutex;
  // Only the bound is checked, 1 to 2 threads, since the loop may still finish on fewer threads
  // than it is allowed.
  maxon::ParallelFor::Dynamic(
      0, 2000,
      [&](Int i) {
        for (int k = 0; k < 20000; ++k)
          sink.fetch_add(i % 3, std::memory_order_relaxed);
        const std::scoped_lock lock(mutex);
        many.insert(std::this_thread::get_id());
      },
      2, 16);
  EXPECT_GE(many.size(), 1u);
  EXPECT_LE(many.size(), 2u);
}

// The host limit of 1 wins over the count each loop asks for, 0 or 4: every index still runs, all
// on the calling thread. The limit is set back with 0 at the end so it does not reach later tests.
TEST(ParallelForTest, ALimitOnTheJobThreadsHoldsForEveryLoop) {
  hostctl::LimitJobThreads(1);
  for (const Kind kind : {Kind::kStatic, Kind::kDynamic})
    for (const Int threads : {Int(0), Int(4)}) {
      std::set<std::thread::id> seen;
      const std::vector<int> counts = RunCounts(kind, 0, 10000, threads, 16, &seen);
      EXPECT_EQ(seen, std::set<std::thread::id>{std::this_thread::get_id()}) << threads;
      EXPECT_EQ(std::count(counts.begin(), counts.end(), 1), 10000) << threads;
    }
  hostctl::LimitJobThreads(0);
}

class BrowseFilesTest : public testmodule::LeakCheckedTest {};

// Entries are made in the order b-folder, c.las, a.xyz, yet come back sorted by name, and only the
// folder reports IsDir.
TEST_F(BrowseFilesTest, EntriesComeInNameOrderWithFoldersMarked) {
  testpaths::ScratchDir scratch;
  std::filesystem::create_directories(scratch / "b-folder");
  std::ofstream(scratch / "c.las") << "x";
  std::ofstream(scratch / "a.xyz") << "x";
  BrowseFiles* browse = BrowseFiles::Alloc();
  ASSERT_NE(browse, nullptr);
  browse->Init(Filename(String(scratch.Path().string())), BROWSEFILES_SUPPRESSCACHING);
  std::vector<std::pair<std::string, bool>> entries;
  while (browse->GetNext())
    entries.emplace_back(browse->GetFilename().GetString().GetStdString(), browse->IsDir());
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, bool>>{
                         {"a.xyz", false}, {"b-folder", true}, {"c.las", false}}));
  // The same browser can be pointed at another folder; for one that does not exist the first
  // GetNext already fails.
  browse->Init(Filename(String((scratch / "missing").string())), 0);
  EXPECT_FALSE(browse->GetNext());
  BrowseFiles::Free(browse);
  EXPECT_EQ(browse, nullptr);
}

// Each dialog takes the next queued answer. The third finds the queue empty, returns false and
// keeps its filename, yet it is still recorded, with its flags and whether it was answered.
TEST_F(BrowseFilesTest, FileDialogsTakeTheQueuedAnswersInOrderAndCancelWithoutOne) {
  hostctl::QueueFileDialogAnswer("/tmp/first.las");
  hostctl::QueueFileDialogAnswer("/tmp/folder");
  Filename a("unchanged");
  EXPECT_TRUE(a.FileSelect(FILESELECTTYPE::ANYTHING, FILESELECT::LOAD, "Point Cloud"));
  EXPECT_EQ(a.GetString(), String("/tmp/first.las"));
  Filename b;
  EXPECT_TRUE(b.FileSelect(FILESELECTTYPE::ANYTHING, FILESELECT::DIRECTORY, "Point Cloud"));
  EXPECT_EQ(b.GetString(), String("/tmp/folder"));
  Filename c("kept");
  EXPECT_FALSE(c.FileSelect(FILESELECTTYPE::ANYTHING, FILESELECT::LOAD, "Point Cloud"));
  EXPECT_EQ(c.GetString(), String("kept"));
  ASSERT_EQ(hostctl::FileDialogCalls().size(), 3u);
  EXPECT_EQ(hostctl::FileDialogCalls()[1].flags, FILESELECT::DIRECTORY);
  EXPECT_FALSE(hostctl::FileDialogCalls()[2].answered);
}

TEST_F(BrowseFilesTest, UndoCallsFailWhenTheHostIsToldTo) {
  BaseDocument* document = BaseDocument::Alloc();
  InsertBaseDocument(document);
  BaseObject* op = BaseObject::Alloc(Onull);
  document->InsertObject(op, nullptr, nullptr);
  // With these arguments only AddUndo fails: the step still opens and closes, but records nothing.
  hostctl::FailUndo(false, true);
  ASSERT_TRUE(document->StartUndo());
  EXPECT_FALSE(document->AddUndo(UNDOTYPE::CHANGE, op));
  EXPECT_TRUE(document->EndUndo());
  // Now StartUndo itself fails; with both false, undo works again.
  hostctl::FailUndo(true, false);
  EXPECT_FALSE(document->StartUndo());
  hostctl::FailUndo(false, false);
  ASSERT_TRUE(document->StartUndo());
  EXPECT_TRUE(document->AddUndo(UNDOTYPE::CHANGE, op));
  EXPECT_TRUE(document->EndUndo());
  // Only the last step counts: the first one stayed empty and the second never opened.
  EXPECT_EQ(document->GetUndoHistory().size(), 1u);
  hostctl::CloseAllDocuments();
}

}  // namespace
