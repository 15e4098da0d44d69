// The command relay, the scene loader and the scanner settings the information text is built from.
#include <gtest/gtest.h>

#include <numbers>

#include "loader/spv_loader.h"
#include "object/object_parameters.h"
#include "relay/timer_message.h"
#include "scanner/scanner_info_text.h"
#include "scanner/scanner_setup.h"
#include "store_fixture.h"

namespace {

// ---- relay ----

class RelayTest : public ::testing::Test {
 protected:
  // Clears any pending host command, so none from an earlier test can run on this relay's timer.
  void SetUp() override {
    testmodule::ResetHost();
    SetPendingHostCommand(0);
  }
  void TearDown() override {
    SetPendingHostCommand(0);
    testmodule::ResetHost();
  }
  TimerMessage relay_;
};

TEST_F(RelayTest, ChangeEventWithNothingPendingLeavesTheTimerOff) {
  relay_.CoreMessage(EVMSG_CHANGE, BaseContainer());
  EXPECT_EQ(relay_.GetTimer(), 0);
}

TEST_F(RelayTest, PendingCommandRunsOnTheTimerAndTheRelayGoesIdle) {
  SetPendingHostCommand(12163);
  // A message other than EVMSG_CHANGE leaves the timer off even while a command is pending;
  // EVMSG_CHANGE then sets it to 100.
  EXPECT_TRUE(relay_.CoreMessage(1234, BaseContainer()));
  EXPECT_EQ(relay_.GetTimer(), 0);
  EXPECT_TRUE(relay_.CoreMessage(EVMSG_CHANGE, BaseContainer()));
  EXPECT_EQ(relay_.GetTimer(), 100);
  // Starting the timer does not run the command yet. It runs on MSG_TIMER_EVENT, after which the
  // timer stops and the pending command is cleared.
  EXPECT_TRUE(hostctl::CalledCommands().empty());
  EXPECT_TRUE(relay_.CoreMessage(MSG_TIMER_EVENT, BaseContainer()));
  EXPECT_EQ(hostctl::CalledCommands(), std::vector<Int32>{12163});
  EXPECT_EQ(relay_.GetTimer(), 0);
  EXPECT_EQ(GetPendingHostCommand(), 0);
  // A second timer event, with nothing pending, runs no command.
  relay_.CoreMessage(MSG_TIMER_EVENT, BaseContainer());
  EXPECT_EQ(hostctl::CalledCommands().size(), 1u);
}

// ---- scene loader ----

class SceneLoaderTest : public StoreTest {
 protected:
  SpvLoaderData loader_;
  // Counts only top-level objects, following GetNext from the first.
  static Int32 ObjectCount(const BaseDocument* document) {
    Int32 n = 0;
    for (BaseObject* op = document->GetFirstObject(); op; op = op->GetNext())
      ++n;
    return n;
  }
};

TEST_F(SceneLoaderTest, TakesLasLazXyzAndPtsBySuffixOnly) {
  // Every name gets the same four probe bytes, so only the suffix decides. Case does not matter,
  // while a suffix with more text after it, a name with no suffix, or a bare 'laz' is refused.
  UChar probe[4] = {'L', 'A', 'S', 'F'};
  for (const char* name : {"scan.laz", "scan.las", "a/b.xyz", "c.pts", "UPPER.LAZ"})
    EXPECT_TRUE(loader_.Identify(nullptr, Filename(name), probe, 4)) << name;
  for (const char* name : {"scan.asc", "scan.e57", "scan", "laz", "scan.laz.txt"})
    EXPECT_FALSE(loader_.Identify(nullptr, Filename(name), probe, 4)) << name;
}

TEST_F(SceneLoaderTest, MergeIntoTheActiveDocumentAnswersUserBreak) {
  // Merging reports FILEERROR::USERBREAK, yet the object is added, as the checks below show.
  EXPECT_EQ(loader_.Load(nullptr, Filename("scan.laz"), document_,
                         SCENEFILTER::OBJECTS | SCENEFILTER::MERGESCENE, nullptr, nullptr),
            FILEERROR::USERBREAK);
  ASSERT_EQ(ObjectCount(document_), 1);
  BaseObject* op = document_->GetFirstObject();
  EXPECT_EQ(op->GetType(), kSparvoObjectId);
  EXPECT_NE(RecordOf(op), nullptr);  // it got a fresh record in the document
}

TEST_F(SceneLoaderTest, WithoutAnActiveDocumentTheObjectGoesIntoTheGivenOne) {
  // With every document closed there is no active one. Load then puts the object into the document
  // it is given and answers NONE. document_ is cleared because its document was closed.
  hostctl::CloseAllDocuments();
  document_ = nullptr;
  BaseDocument* fresh = BaseDocument::Alloc();
  EXPECT_EQ(loader_.Load(nullptr, Filename("scan.las"), fresh, SCENEFILTER::OBJECTS, nullptr, nullptr),
            FILEERROR::NONE);
  EXPECT_EQ(ObjectCount(fresh), 1);
  BaseDocument::Free(fresh);
}

TEST_F(SceneLoaderTest, FilterWithoutObjectsOrNoMemoryLoadsNothing) {
  // A filter without OBJECTS loads nothing and answers OPEN.
  EXPECT_EQ(loader_.Load(nullptr, Filename("scan.laz"), document_, SCENEFILTER::MATERIALS, nullptr, nullptr),
            FILEERROR::OPEN);
  // With the first allocation failing, Load also answers OPEN and leaves document_ without any
  // object.
  hostctl::FailAllocations(0);
  EXPECT_EQ(loader_.Load(nullptr, Filename("scan.laz"), document_, SCENEFILTER::OBJECTS, nullptr, nullptr),
            FILEERROR::OPEN);
  hostctl::ClearAllocationFailures();
  EXPECT_EQ(ObjectCount(document_), 0);
}

// ---- scanner settings and text ----

class ScannerSetupTest : public ::testing::Test {
 protected:
  // Every test starts from the parameter defaults. Read re-initialises setup_ each time, so
  // nothing from an earlier read remains.
  ScannerSetupTest() { WriteParameterDefaults(data_); }
  Bool Read() {
    InitScannerSetup(setup_);
    return ReadScannerSettings(setup_, &data_, Matrix());
  }
  BaseContainer data_;
  ScannerSetup setup_;
};

TEST_F(ScannerSetupTest, FullSphereAtResolutionOneHas360By180Rays) {
  // At resolution 1 there is one ray per degree: 360 × 180 = 64800 rays, shown as 0.065 Mpts.
  // 0.174533 is 10 × π/180, shown rounded as 0.175.
  data_.SetInt32(1024, 1061);
  ASSERT_TRUE(Read());
  EXPECT_EQ(setup_.columns, 360);
  EXPECT_EQ(setup_.rows, 180);
  EXPECT_TRUE(setup_.columnsFirst);
  EXPECT_EQ(setup_.previewStep, 8);
  EXPECT_NEAR(setup_.angularStep, 0.174533, 1e-6);
  EXPECT_EQ(BuildScanDensityText(setup_), String("360 x 180 = 0.065 Mpts @ 0.175 [PtD cm/10m]"));
}

TEST_F(ScannerSetupTest, ReversedRangesGiveTheSameGridAndEqualEndsFail) {
  data_.SetInt32(1024, 1061);
  // The ends in 1025 and 1026 are given the other way round, 2π then 0, yet the grid still has 360
  // columns and hMin is 0. Equal ends of 0.5 in 1027 and 1028 leave an empty range, so the read
  // fails.
  data_.SetFloat(1025, 2.0 * std::numbers::pi);
  data_.SetFloat(1026, 0.0);
  ASSERT_TRUE(Read());
  EXPECT_EQ(setup_.columns, 360);
  EXPECT_EQ(setup_.hMin, 0.0);
  data_.SetFloat(1027, 0.5);
  data_.SetFloat(1028, 0.5);
  EXPECT_FALSE(Read());
}

TEST_F(ScannerSetupTest, ResolutionIsAWholeNumber) {
  data_.SetInt32(1024, 1061);
  // 0.5 is taken as a whole number, 0, so the read fails and the text says why.
  data_.SetFloat(1038, 0.5);
  EXPECT_FALSE(Read());
  EXPECT_EQ(BuildScanDensityText(setup_), String("No scan: the resolution is below 1 step per degree"));
}

TEST_F(ScannerSetupTest, PatternModesSizeTheirGrids) {
  data_.SetInt32(1024, 1065);
  ASSERT_TRUE(Read());
  // Mode 1065 gives a 1146 × 1146 grid with a half-width of 100 at the defaults. Modes 1063 and
  // 1064 give 57 rows at resolution 1 and 114 at 2, so their rows grow in step with the
  // resolution.
  EXPECT_EQ(setup_.columns, 1146);
  EXPECT_EQ(setup_.rows, 1146);
  EXPECT_EQ(setup_.gridHalfWidth, 100.0);
  for (const Int32 mode : {1063, 1064}) {
    data_.SetInt32(1024, mode);
    data_.SetFloat(1038, 1.0);
    ASSERT_TRUE(Read());
    EXPECT_EQ(setup_.rows, 57) << mode;
    data_.SetFloat(1038, 2.0);
    ASSERT_TRUE(Read());
    EXPECT_EQ(setup_.rows, 114) << mode;
  }
}

TEST_F(ScannerSetupTest, PreviewDensityMapsToASteps) {
  data_.SetInt32(1024, 1061);
  // Densities 0 to 4 map to the steps 1, 2, 3, 8 and 16; the other rows pin the values the table
  // expects beyond them. Read's result is not checked here, only previewStep.
  for (const auto& [density, step] :
       {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 8}, {4, 16}, {5, 5}, {6, -1}, {9, 9}}) {
    data_.SetInt32(1037, density);
    Read();
    EXPECT_EQ(setup_.previewStep, step) << density;
  }
}

TEST_F(ScannerSetupTest, NoScannerReadsNothingElse) {
  // Mode 0 reads as success with an empty grid and an empty text, but a null container fails.
  data_.SetInt32(1024, 0);
  EXPECT_TRUE(Read());
  EXPECT_EQ(setup_.columns, 0);
  EXPECT_EQ(BuildScanDensityText(setup_), String());
  EXPECT_FALSE(ReadScannerSettings(setup_, nullptr, Matrix()));
}

}  // namespace
