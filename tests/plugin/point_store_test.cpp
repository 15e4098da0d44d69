// The document point store: data keys, records shared by copies, the look-up across the open
// documents (pasted copies and render clones), copies of records, the queries on a record's layers
// and the marking of the records that objects still hold.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <tuple>
#include <vector>

#include "store/store_layer.h"
#include "store_fixture.h"

namespace {

using layerfixtures::Classes;
using layerfixtures::FillBuild;

constexpr Int32 kTimer = 5000;

class PointStoreTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    hostctl::SetTimer(kTimer);
  }
  void TearDown() override {
    hostctl::SetTimer(std::nullopt);
    StoreTest::TearDown();
  }

  static Int64 RecordCount(const BaseDocument* document) { return Store(document).GetRecords().GetCount(); }
};

// ---- the hook and its keys ----

TEST_F(PointStoreTest, EveryDocumentHasItsOwnStore) {
  EXPECT_EQ(GetSparvoDataHook(nullptr), nullptr);
  BaseDocument* other = OpenDocument();
  ASSERT_NE(GetSparvoDataHook(document_), nullptr);
  EXPECT_NE(GetSparvoDataHook(document_), GetSparvoDataHook(other));
  EXPECT_EQ(RecordCount(document_), 0);
}

TEST_F(PointStoreTest, DocumentWithoutTheHookHasNoStore) {
  hostctl::ClearRegistry();
  BaseDocument* bare = OpenDocument();
  EXPECT_EQ(GetSparvoDataHook(bare), nullptr);
}

TEST_F(PointStoreTest, FreeKeyCountsUpFromTheTimerPastHeldKeys) {
  EXPECT_EQ(FindFreeDataKey(Store(document_)), kTimer);
  // Held out of order: a whole walk must find none before the key is taken.
  for (const Int32 key : {kTimer + 2, kTimer, kTimer + 1})
    ASSERT_NE(AddCloudRecord(Store(document_), key), nullptr);
  EXPECT_EQ(FindFreeDataKey(Store(document_)), kTimer + 3);
}

// -1 means "no key", and counting past the largest key starts again at 0.
TEST_F(PointStoreTest, FreeKeyIsNeverNoneAndWrapsAtTheLargestKey) {
  hostctl::SetTimer(-1);
  EXPECT_EQ(FindFreeDataKey(Store(document_)), 0);
  hostctl::SetTimer(std::numeric_limits<Int32>::max());
  ASSERT_NE(AddCloudRecord(Store(document_), std::numeric_limits<Int32>::max()), nullptr);
  ASSERT_NE(AddCloudRecord(Store(document_), 0), nullptr);
  EXPECT_EQ(FindFreeDataKey(Store(document_)), 1);
}

// Keys for many records in a row are the ones single searches would find, whether the timer stands
// still, goes back or moves on, and they wrap at the largest key too.
TEST_F(PointStoreTest, FreeKeysInARowAreTheKeysOfSingleSearches) {
  for (const Int32 key : {kTimer + 1, kTimer + 3, 7, std::numeric_limits<Int32>::max()})
    ASSERT_NE(AddCloudRecord(Store(document_), key), nullptr);
  FreeDataKeys keys(Store(document_));
  const struct {
    Int32 timer;
    Int32 key;
  } steps[] = {{kTimer, kTimer},
               {kTimer, kTimer + 2},
               {kTimer, kTimer + 4},
               {6, 6},
               {6, 8},
               {kTimer, kTimer + 5},
               {kTimer + 1, kTimer + 6},
               {std::numeric_limits<Int32>::max(), 0},
               {std::numeric_limits<Int32>::max(), 1}};
  for (const auto& step : steps) {
    hostctl::SetTimer(step.timer);
    EXPECT_EQ(FindFreeDataKey(Store(document_)), step.key) << "timer " << step.timer;
    const Int32 taken = keys.Take();
    EXPECT_EQ(taken, step.key) << "timer " << step.timer;
    ASSERT_NE(AddCloudRecord(Store(document_), taken), nullptr);
  }
}

TEST_F(PointStoreTest, NewRecordIsEmptyAndUnmarkedUnderItsKey) {
  CloudRecord* record = AddCloudRecord(Store(document_), 42);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->key, 42);
  EXPECT_FALSE(record->marked);
  EXPECT_TRUE(record->sets.IsEmpty());
  EXPECT_EQ(FindCloudRecord(Store(document_), 42), record);
}

// Neither a record that cannot be allocated nor a store array that cannot grow leaves anything
// behind.
TEST_F(PointStoreTest, RecordWithoutMemoryLeavesTheStoreUnchanged) {
  struct Case {
    Int32 recordsBefore;  // 8 fill the array's first capacity
    Int64 allocationsBeforeFailure;
  };
  for (const Case& c : {Case{1, 0}, Case{8, 1}}) {
    hostctl::CloseAllDocuments();
    BaseDocument* document = OpenDocument();
    for (Int32 key = 0; key < c.recordsBefore; ++key)
      ASSERT_NE(AddCloudRecord(Store(document), key), nullptr);
    const Int64 liveBefore = hostctl::LiveAllocationCount();
    hostctl::FailAllocations(c.allocationsBeforeFailure);
    EXPECT_EQ(AddCloudRecord(Store(document), 100), nullptr);
    hostctl::ClearAllocationFailures();
    EXPECT_EQ(hostctl::LiveAllocationCount(), liveBefore);
    EXPECT_EQ(RecordCount(document), c.recordsBefore);
  }
}

TEST_F(PointStoreTest, HookFreeReleasesEveryRecord) {
  const Int64 liveBefore = hostctl::LiveAllocationCount();
  BaseDocument* other = OpenDocument();
  AddCloud(other, 1, {0, 2});
  AddCloud(other, 2, {5});
  KillDocument(other);
  EXPECT_EQ(hostctl::LiveAllocationCount(), liveBefore);
}

// ---- look-up ----

TEST_F(PointStoreTest, ObjectAndItsCopyShareOneRecord) {
  BaseObject* original = AddCloud(document_, 7, {0});
  BaseObject* copy = original->GetClone(COPYFLAGS::NONE, nullptr);
  ASSERT_NE(copy, nullptr);
  document_->InsertObject(copy, nullptr, nullptr);
  CloudRecord* record = RecordOf(original);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(RecordOf(copy), record);

  LayerBuildRecord build;
  FillBuild(build, 2, 3);
  ASSERT_TRUE(StoreCacheLayer(*RecordOf(copy), Matrix(), build, 3));
  EXPECT_EQ(CountCloudLayers(*RecordOf(original)), 2);
  EXPECT_EQ(CountCloudPoints(*RecordOf(original)), 5);
}

TEST_F(PointStoreTest, KeyInNoOpenDocumentGivesNoRecord) {
  OpenDocument();
  BaseObject* op = AddObject(document_, 99);
  EXPECT_EQ(RecordOf(op), nullptr);
  EXPECT_EQ(PluginData(op).GetDataKey(), 99);
}

// Pasted into the active document B from document A: the copy gets a record of its own under
// old key + timer; A keeps its record as it was.
TEST_F(PointStoreTest, CopyPastedIntoAnotherDocumentGetsItsOwnRecordUnderOldKeyPlusTimer) {
  BaseObject* original = AddCloud(document_, 300, {0, 2});
  CloudRecord* recordInA = RecordOf(original);
  BaseDocument* b = OpenDocument();
  SetActiveDocument(b);
  BaseObject* pasted = hostctl::CopyPasteObject(original, b);
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(PluginData(pasted).GetDataKey(), 300);

  CloudRecord* recordInB = RecordOf(pasted);
  ASSERT_NE(recordInB, nullptr);
  EXPECT_NE(recordInB, recordInA);
  EXPECT_EQ(recordInB->key, 300 + kTimer);
  EXPECT_EQ(PluginData(pasted).GetDataKey(), 300 + kTimer);
  EXPECT_EQ(pasted->GetDataInstance()->GetInt32(1039909), 300 + kTimer);
  EXPECT_EQ(FindCloudRecord(Store(b), 300 + kTimer), recordInB);
  ASSERT_EQ(recordInB->sets.GetCount(), 1);
  EXPECT_EQ(Classes(recordInB->sets[0]), (std::vector<Int32>{0, 2}));
  EXPECT_NE(recordInB->sets[0].layers[0].positions, recordInA->sets[0].layers[0].positions);

  EXPECT_EQ(recordInA->key, 300);
  EXPECT_EQ(PluginData(original).GetDataKey(), 300);
  EXPECT_EQ(RecordCount(document_), 1);
  EXPECT_EQ(RecordOf(pasted), recordInB);  // the next look-up finds it at home
}

// The copy's key must not be one that the target store already holds, and must fit into 32 bits.
TEST_F(PointStoreTest, CopyKeyThatIsTakenOrDoesNotFitBecomesTheNextFreeKey) {
  struct Case {
    Int32 key;
    Int32 timer;
    std::vector<Int32> heldInTarget;  // records the target store already holds
    Int32 expected;
  };
  constexpr Int32 kMax = std::numeric_limits<Int32>::max();
  const std::vector<Case> cases = {
      {300, 5000, {5300}, 5000},        // old key + timer taken: the next free key from the timer
      {300, 5000, {5300, 5000}, 5001},  // ... which passes over the keys held
      {kMax - 5, 100, {100}, 101},      // the sum overflows
      {-5001, 5000, {7}, 5000},         // the sum would be -1, which means none
      {-70000, 5000, {7}, -65000},      // a negative sum that fits is kept
      {300, 5000, {7}, 5300},           // the sum is free: old key + timer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    hostctl::CloseAllDocuments();
    BaseDocument* a = OpenDocument();
    BaseObject* original = AddCloud(a, c.key, {0});
    BaseDocument* b = OpenDocument();
    SetActiveDocument(b);
    for (const Int32 held : c.heldInTarget)
      AddCloud(b, held, {4});
    hostctl::SetTimer(c.timer);
    BaseObject* pasted = hostctl::CopyPasteObject(original, b);
    CloudRecord* record = RecordOf(pasted);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->key, c.expected);
    EXPECT_EQ(PluginData(pasted).GetDataKey(), c.expected);
    EXPECT_EQ(Classes(record->sets[0]), (std::vector<Int32>{0}));
    for (const Int32 held : c.heldInTarget)
      EXPECT_EQ(Classes(FindCloudRecord(Store(b), held)->sets[0]), (std::vector<Int32>{4})) << held;
  }
}

// A document cloned for rendering: its objects use the active document's record unchanged.
TEST_F(PointStoreTest, ObjectOfARenderCloneUsesTheActiveDocumentsRecordUnchanged) {
  BaseObject* original = AddCloud(document_, 21, {2, 5});
  CloudRecord* record = RecordOf(original);
  auto* clone = static_cast<BaseDocument*>(document_->GetClone(COPYFLAGS::NONE, nullptr));
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(GetActiveDocument(), clone);
  ASSERT_NE(GetSparvoDataHook(clone), nullptr);
  EXPECT_EQ(RecordCount(clone), 0);  // copying the hook copies no record

  BaseObject* rendered = clone->GetFirstObject();
  ASSERT_NE(rendered, nullptr);
  EXPECT_EQ(RecordOf(rendered), record);
  EXPECT_EQ(PluginData(rendered).GetDataKey(), 21);
  EXPECT_EQ(RecordCount(clone), 0);
  EXPECT_EQ(RecordCount(document_), 1);
  BaseDocument::Free(clone);
}

// A loose object (in no document) has no store of its own to copy into: it uses the record found.
TEST_F(PointStoreTest, ObjectWithoutAStoreUsesTheRecordFoundElsewhere) {
  BaseDocument* other = OpenDocument();
  AddRecord(other, 8, {1});
  BaseObject* loose = BaseObject::Alloc(kSparvoObjectId);
  ASSERT_NE(loose, nullptr);
  SetDataKey(PluginData(loose), loose, 8);
  EXPECT_EQ(RecordOf(loose), FindCloudRecord(Store(other), 8));
  EXPECT_EQ(PluginData(loose).GetDataKey(), 8);
  BaseObject::Free(loose);
}

// Where a look-up landed: the place of the record's document among the open documents and its place
// in that store (-1, -1 for none), and the key the object holds afterwards.
using Landing = std::tuple<Int, Int, Int32>;

Landing LandingOf(const CloudRecord* record, Int32 keyAfter) {
  Int place = 0;
  for (BaseDocument* document = GetFirstDocument(); document; document = document->GetNext(), ++place) {
    const CloudRecordArray& records = GetSparvoDataHook(document)->GetRecords();
    for (Int i = 0; i < records.GetCount(); ++i)
      if (record && records[i].get() == record) return {place, i, keyAfter};
  }
  return {-1, -1, keyAfter};
}

// The finder answers for a row of objects what each object's own look-up answers: the first of two
// records with one key past an empty entry, the active document's record for the objects of a render
// clone, copies of another document's record under fresh keys (one for each object that holds the
// key), and nothing for a key that no store holds.
TEST_F(PointStoreTest, RecordFinderAnswersWhatEachObjectsLookUpAnswers) {
  struct Case {
    const char* name;
    // Fills the open documents and answers the objects to look up, in order.
    std::function<std::vector<BaseObject*>(std::vector<BaseDocument*>& clones)> scene;
  };
  const std::vector<Case> cases = {
      {"two records with one key",
       [](std::vector<BaseDocument*>&) {
         BaseDocument* a = OpenDocument();
         SetActiveDocument(a);
         AddRecord(a, 7, {0});
         Store(a).GetRecords()[0].reset();
         AddRecord(a, 7, {1});
         AddRecord(a, 7, {2});
         AddRecord(a, 8, {3});
         return std::vector<BaseObject*>{AddObject(a, 8), AddObject(a, 7), AddObject(a, 7), AddObject(a, 9)};
       }},
      {"render clone",
       [](std::vector<BaseDocument*>& clones) {
         BaseDocument* a = OpenDocument();
         SetActiveDocument(a);
         AddCloud(a, 21, {2});
         AddCloud(a, 22, {5});
         AddCloud(a, 21, {6});
         clones.push_back(static_cast<BaseDocument*>(a->GetClone(COPYFLAGS::NONE, nullptr)));
         std::vector<BaseObject*> objects;
         for (BaseObject* op = clones.back()->GetFirstObject(); op; op = op->GetNext())
           objects.push_back(op);
         return objects;
       }},
      {"pasted from another document",
       [](std::vector<BaseDocument*>&) {
         BaseDocument* a = OpenDocument();
         AddRecord(a, 300, {0});
         AddRecord(a, 301, {1});
         BaseDocument* b = OpenDocument();
         SetActiveDocument(b);
         AddCloud(b, 5, {4});
         return std::vector<BaseObject*>{AddObject(b, 300), AddObject(b, 5), AddObject(b, 300),
                                         AddObject(b, 301), AddObject(b, 5)};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto landings = [&c](Bool withFinder) {
      hostctl::CloseAllDocuments();
      std::vector<BaseDocument*> clones;
      const std::vector<BaseObject*> objects = c.scene(clones);
      CloudRecordFinder finder;
      std::vector<Landing> landed;
      for (BaseObject* op : objects) {
        const CloudRecord* record = withFinder ? finder.Find(PluginData(op), op) : RecordOf(op);
        landed.push_back(LandingOf(record, PluginData(op).GetDataKey()));
      }
      for (BaseDocument* clone : clones)
        BaseDocument::Free(clone);
      return landed;
    };
    const std::vector<Landing> expected = landings(false);
    EXPECT_EQ(landings(true), expected);
    EXPECT_NE(std::get<0>(expected.front()), -1);
  }
}

// A record added after the finder read the store is found, and the first record of a key stays first.
TEST_F(PointStoreTest, RecordFinderFindsRecordsAddedMeanwhile) {
  BaseObject* first = AddCloud(document_, 1, {0});
  CloudRecordFinder finder;
  ASSERT_EQ(finder.Find(PluginData(first), first), FindCloudRecord(Store(document_), 1));
  BaseObject* later = AddCloud(document_, 2, {0});
  AddRecord(document_, 1, {3});
  EXPECT_EQ(finder.Find(PluginData(later), later), FindCloudRecord(Store(document_), 2));
  EXPECT_EQ(finder.Find(PluginData(first), first), FindCloudRecord(Store(document_), 1));
}

// ---- copies of records ----

TEST_F(PointStoreTest, RecordCopyIsDeepAndKeepsTheTargetsKeyAndMark) {
  CloudRecord* source = AddRecord(document_, 1, {0, 3});
  ASSERT_NE(source->sets.Append(), nullptr);
  layerfixtures::AppendLayers(source->sets[1], {6});
  CloudRecord* target = AddRecord(document_, 2, {9});
  ASSERT_NE(target->sets.Append(), nullptr);
  ASSERT_NE(target->sets.Append(), nullptr);
  target->marked = true;

  ASSERT_TRUE(CopyCloudRecord(*source, *target));
  EXPECT_EQ(target->key, 2);
  EXPECT_TRUE(target->marked);
  ASSERT_EQ(target->sets.GetCount(), 2);
  EXPECT_EQ(Classes(target->sets[0]), (std::vector<Int32>{0, 3}));
  EXPECT_EQ(Classes(target->sets[1]), (std::vector<Int32>{6}));
  EXPECT_NE(target->sets[1].layers[0].positions, source->sets[1].layers[0].positions);
}

TEST_F(PointStoreTest, FailedRecordCopyReportsFalse) {
  CloudRecord* source = AddRecord(document_, 1, {0, 3});
  CloudRecord* target = AddRecord(document_, 2, {});
  hostctl::FailAllocations(2);  // the set array, the layer block, then the first layer's arrays
  EXPECT_FALSE(CopyCloudRecord(*source, *target));
  hostctl::ClearAllocationFailures();
  ASSERT_EQ(target->sets.GetCount(), 1);
  EXPECT_EQ(CountCloudPoints(*target), 0);
}

// ---- queries on the layers ----

TEST_F(PointStoreTest, LayerIndexCountsWithinTheFirstSetLongEnough) {
  CloudRecord* record = AddRecord(document_, 1, {0, 1});
  ASSERT_NE(record->sets.Append(), nullptr);
  layerfixtures::AppendLayers(record->sets[1], {2, 3, 4, 5});
  EXPECT_EQ(CountCloudLayers(*record), 6);
  EXPECT_EQ(CountCloudPoints(*record), 18);
  EXPECT_EQ(GetCloudLayer(*record, 0), &record->sets[0].layers[0]);
  EXPECT_EQ(GetCloudLayer(*record, 1), &record->sets[0].layers[1]);
  EXPECT_EQ(GetCloudLayer(*record, 2), &record->sets[1].layers[2]);
  EXPECT_EQ(GetCloudLayer(*record, 4), nullptr);
  EXPECT_EQ(GetCloudLayer(*record, -1), nullptr);
  EXPECT_EQ(GetCloudLayer(*AddRecord(document_, 2, {}), 0), nullptr);
}

TEST_F(PointStoreTest, GeoCodeOfALayerLeavesOutTheCodesWithoutAReference) {
  CloudRecord* record = AddRecord(document_, 1, {0, 0});
  for (const auto& [code, reported] :
       std::vector<std::pair<UInt16, Int32>>{{0, 0}, {1, 0}, {2, 2}, {4326, 4326}}) {
    record->sets[0].layers[1].settings.geoCode = code;
    EXPECT_EQ(GetLayerGeoCode(*record, 1), reported) << code;
  }
  EXPECT_EQ(GetLayerGeoCode(*record, 2), 0);
}

TEST_F(PointStoreTest, ClassRangeOfTheLayersWithPoints) {
  struct Case {
    std::vector<Int32> classes;  // of one set; kBlank for a layer without points
    Bool withSet;
    Int32 min, max;
    Bool result;
    std::vector<Int32> present;
  };
  const std::vector<Case> cases = {
      {{2, 5}, true, 2, 5, true, {2, 5}},
      {{5, layerfixtures::kBlank, 2, 5}, true, 2, 5, true, {2, 5}},
      {{0, 0}, true, 0, 0, false, {0}},
      {{}, false, 0, 0, false, {}},
      {{layerfixtures::kBlank}, true, 0, 0, false, {}},
      {{200, 3}, true, -56, 3, true, {3}},  // class 200 reads as -56
      {{40}, true, 40, 40, true, {}},       // beyond the 32 class entries
  };
  for (const Case& c : cases) {
    CloudRecord record;
    if (c.withSet) {
      ASSERT_NE(record.sets.Append(), nullptr);
      layerfixtures::AppendLayers(record.sets[0], c.classes);
    }
    Int32 min = -1;
    Int32 max = -1;
    ClassPresenceTable present;
    present.fill(true);
    EXPECT_EQ(GetLayerClassRange(record, &min, &max, &present), c.result);
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(max, c.max);
    std::vector<Int32> shown;
    for (Int32 i = 0; i < kRecordClassCount; ++i)
      if (present[static_cast<size_t>(i)]) shown.push_back(i);
    EXPECT_EQ(shown, c.present);
    EXPECT_EQ(GetLayerClassRange(record, nullptr, nullptr, nullptr), c.result);
  }
}

// ---- marking the records objects still hold ----

TEST_F(PointStoreTest, MarkingCountsTheRecordsThatObjectsHoldOnce) {
  BaseObject* first = AddCloud(document_, 1, {0});
  document_->InsertObject(first->GetClone(COPYFLAGS::NONE, nullptr), nullptr, nullptr);
  BaseObject* parent = AddCloud(document_, 2, {0});
  BaseObject* child = BaseObject::Alloc(kSparvoObjectId);
  SetDataKey(PluginData(child), child, 3);
  child->InsertUnder(parent);
  AddRecord(document_, 3, {1});
  AddRecord(document_, 4, {1});  // no object holds it
  AddObject(document_, 5);       // no record for it
  document_->InsertObject(BaseObject::Alloc(Onull), nullptr, nullptr);
  FindCloudRecord(Store(document_), 4)->marked = true;

  EXPECT_EQ(MarkLiveCloudRecords(Store(document_), document_), 3);
  for (const auto& [key, marked] :
       std::vector<std::pair<Int32, Bool>>{{1, true}, {2, true}, {3, true}, {4, false}})
    EXPECT_EQ(FindCloudRecord(Store(document_), key)->marked, marked) << key;
}

TEST_F(PointStoreTest, MarkingDropsTheEmptyEntriesAndKeepsTheOrder) {
  for (const Int32 key : {1, 2, 3})
    AddCloud(document_, key, {0});
  CloudRecordArray& records = Store(document_).GetRecords();
  records[1].reset();
  ASSERT_NE(records.Append(CloudRecordRef()), nullptr);
  EXPECT_EQ(MarkLiveCloudRecords(Store(document_), document_), 2);
  ASSERT_EQ(records.GetCount(), 2);
  EXPECT_EQ(records[0]->key, 1);
  EXPECT_EQ(records[1]->key, 3);
}

TEST_F(PointStoreTest, MarkingWithoutADocumentOrObjectsCountsNothing) {
  AddRecord(document_, 1, {0});
  EXPECT_EQ(MarkLiveCloudRecords(Store(document_), nullptr), 0);
  EXPECT_EQ(MarkLiveCloudRecords(Store(document_), document_), 0);
  EXPECT_FALSE(FindCloudRecord(Store(document_), 1)->marked);
}

// A deleted object's record stays in memory until the document goes, but is no longer marked.
TEST_F(PointStoreTest, RecordOfADeletedObjectStaysUnmarked) {
  BaseObject* op = AddCloud(document_, 11, {0});
  AddCloud(document_, 12, {0});
  BaseObject::Free(op);
  EXPECT_EQ(MarkLiveCloudRecords(Store(document_), document_), 1);
  ASSERT_NE(FindCloudRecord(Store(document_), 11), nullptr);
  EXPECT_FALSE(FindCloudRecord(Store(document_), 11)->marked);
}

}  // namespace
