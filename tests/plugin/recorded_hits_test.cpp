// The store a recording render fills from its render threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/hostctl.h"
#include "module_fixture.h"
#include "scanner/recorded_hits.h"

namespace {

// Tests the recorded-hit store. GrowHitBounds widens a bounding box point by point, and
// AppendRecordedHit adds a position and a colour as one pair to two parallel arrays.
// ResetRecordedHits empties a store and frees its arrays, and TakeRecordedHits hands the contents
// to the caller, who frees both arrays with DeleteMem. Appends may run on several threads while
// another thread reserves room and takes batches. The fixture empties hits_ after each test before
// the host is reset, so no test leaves arrays behind for the next.
class RecordedHitsTest : public ::testing::Test {
 protected:
  void SetUp() override { testmodule::ResetHost(); }
  void TearDown() override {
    ResetRecordedHits(hits_);
    testmodule::ResetHost();
  }
  RecordedHits hits_;
};

TEST_F(RecordedHitsTest, BoundsGrowPointByPointAndResetsLeaveNothing) {
  BoundingBox box;
  // The first point sets both min and max.
  GrowHitBounds(box, Vector(1, 2, 3));
  EXPECT_TRUE(box.valid);
  EXPECT_EQ(box.min, Vector(1, 2, 3));
  EXPECT_EQ(box.max, Vector(1, 2, 3));
  // Later points widen each axis on its own: (0, 5, -1) lowers x and z and raises y.
  GrowHitBounds(box, Vector(0, 5, -1));
  EXPECT_EQ(box.min, Vector(0, 2, -1));
  EXPECT_EQ(box.max, Vector(1, 5, 3));

  ASSERT_TRUE(AppendRecordedHit(hits_, Vector(1, 2, 3), Vector32(0.5f)));
  // Reset runs twice to show it is harmless on an empty store; it leaves zero capacity, not just a
  // zero count.
  for (int i = 0; i < 2; ++i) {
    ResetRecordedHits(hits_);
    EXPECT_EQ(CountRecordedHits(hits_), 0);
    EXPECT_EQ(hits_.positions.GetCapacity(), 0);
    EXPECT_EQ(hits_.colours.GetCapacity(), 0);
    EXPECT_FALSE(hits_.box.valid);
  }
  // ReleaseRecordedHits works on the global g_recordedHits and may also be called twice in a row.
  ReleaseRecordedHits();
  ReleaseRecordedHits();
  EXPECT_EQ(CountRecordedHits(g_recordedHits), 0);
}

// Whichever array cannot grow, the hit goes into neither, and the next one into both.
TEST_F(RecordedHitsTest, AHitGoesIntoBothArraysOrNeither) {
  // The two values of skip make the failure land on different allocations, so the failure reaches
  // each of the two arrays in turn.
  for (const Int64 skip : {0, 1}) {
    ResetRecordedHits(hits_);
    ASSERT_TRUE(AppendRecordedHit(hits_, Vector(1, 0, 0), Vector32(1.0f)));
    // Fills positions to its capacity, so the next append has to grow the arrays and therefore
    // allocate.
    while (hits_.positions.GetCount() < hits_.positions.GetCapacity())
      ASSERT_TRUE(AppendRecordedHit(hits_, Vector(1, 0, 0), Vector32(1.0f)));
    const Int count = CountRecordedHits(hits_);
    hostctl::FailAllocations(skip);
    EXPECT_FALSE(AppendRecordedHit(hits_, Vector(2, 0, 0), Vector32(2.0f))) << skip;
    hostctl::ClearAllocationFailures();
    EXPECT_EQ(hits_.positions.GetCount(), count) << skip;
    EXPECT_EQ(hits_.colours.GetCount(), count) << skip;
    // After the failure the pair stays aligned: the next hit lands at index count in both arrays
    // and widens the box to x = 3.
    ASSERT_TRUE(AppendRecordedHit(hits_, Vector(3, 0, 0), Vector32(3.0f)));
    EXPECT_EQ(hits_.positions[count], Vector(3, 0, 0));
    EXPECT_EQ(hits_.colours[count], Vector32(3.0f));
    EXPECT_EQ(hits_.box.max, Vector(3, 0, 0));
  }
}

// Render threads append while another render reserves, counts and takes the store: every taken hit
// keeps its own colour and none is lost or seen twice.
TEST_F(RecordedHitsTest, AppendsReservesAndTakesFromSeveralThreadsKeepPairsTogether) {
  constexpr int kThreads = 6;
  constexpr int kPerThread = 20000;
  std::atomic<bool> appending{true};
  std::vector<Vector> takenPositions;
  std::vector<Vector32> takenColours;
  // Copies a taken batch out and frees both of its arrays; the position and colour at the same
  // index belong together.
  const auto keep = [&](TakenRecordedHits taken) {
    for (Int i = 0; i < taken.count; ++i) {
      takenPositions.push_back(taken.positions[i]);
      takenColours.push_back(taken.colours[i]);
    }
    DeleteMem(taken.positions);
    DeleteMem(taken.colours);
  };
  std::thread taker([&] {
    while (appending.load()) {
      // Reserving more room while appends run makes the arrays grow under the other threads.
      ReserveRecordedHits(hits_, CountRecordedHits(hits_) + 64);
      keep(TakeRecordedHits(hits_));
    }
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        const auto id = static_cast<Float>(t * kPerThread + i);
        ASSERT_TRUE(AppendRecordedHit(hits_, Vector(id, 0, 0), Vector32(static_cast<Float32>(id))));
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  appending = false;
  taker.join();
  // A last take after every thread has stopped collects the hits appended after the taker's final
  // pass.
  keep(TakeRecordedHits(hits_));
  ASSERT_EQ(takenPositions.size(), static_cast<size_t>(kThreads * kPerThread));
  std::vector<bool> seen(takenPositions.size(), false);
  // Each hit's id is its x. Its colour must carry the same value, and each of the 6 × 20000 =
  // 120000 ids must appear exactly once.
  for (size_t i = 0; i < takenPositions.size(); ++i) {
    const auto id = static_cast<size_t>(takenPositions[i].x);
    ASSERT_EQ(takenColours[i].x, static_cast<Float32>(takenPositions[i].x));
    ASSERT_FALSE(seen[id]);
    seen[id] = true;
  }
}

}  // namespace
