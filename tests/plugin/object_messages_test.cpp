// The point-cloud object's messages: buttons and the render-settings scan channel, parameter changes
// (scanner text, size, geo texts, keep-cache), the fresh record, scan results and their claims,
// collecting, the layer query, the enabled state and the pick button bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "object/collect_points.h"
#include "object/display_changes.h"
#include "object/document_units.h"
#include "object/object_messages.h"
#include "points/point_request.h"
#include "relay/timer_message.h"
#include "store/point_cloud_collection.h"
#include "store/store_layer.h"
#include "store_fixture.h"

namespace {

using layerfixtures::FillBuild;

class ObjectMessagesTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The pending command is cleared at both ends, so a test that expects 0 or 12163 sees only
    // what its own buttons queued.
    SetPendingHostCommand(0);
  }
  void TearDown() override {
    SetPendingHostCommand(0);
    StoreTest::TearDown();
  }

  // A point-cloud object with a fresh record, as the loader and the menu make them.
  BaseObject* NewCloud() {
    BaseObject* op = BaseObject::Alloc(kSparvoObjectId);
    document_->InsertObject(op, nullptr, nullptr);
    // MSG_MENUPREPARE gives the object its data key and an empty record, as the fresh-record test
    // shows; objects made by AddObject with a key no store holds have no record.
    op->Message(MSG_MENUPREPARE, document_);
    return op;
  }

  static void Set(BaseObject* op, Int32 id, const GeData& value) {
    // Setting the parameter the way a user edit does runs the object's change handling; tests
    // write the container directly where they only want to set state without that handling.
    hostctl::SetParameterLikeUser(op, DescID(id), value);
  }
  static String Text(BaseObject* op, Int32 id) { return op->GetDataInstance()->GetString(id); }
  static BaseContainer* ScanChannel(BaseDocument* document) {
    // The scan channel is sub-container 1039908 of the active render settings' data; the buttons
    // write their id to its entry 2000.
    return document->GetActiveRenderData()->GetDataInstance()->GetContainerInstance(1039908);
  }
};

// ---- buttons ----

TEST_F(ObjectMessagesTest, ScanButtonCopiesTheParametersWithTheGlobalMatrixIntoTheRenderSettings) {
  BaseObject* parent = BaseObject::Alloc(Onull);
  document_->InsertObject(parent, nullptr, nullptr);
  parent->SetMl(MatrixMove(Vector(0, 50, 0)));
  BaseObject* op = NewCloud();
  op->Remove();
  op->InsertUnder(parent);
  op->SetMl(MatrixMove(Vector(10, 0, 0)));
  op->GetDataInstance()->SetFloat(1033, 321.0);

  ASSERT_TRUE(hostctl::PressButton(op, 1040));
  const BaseContainer* channel = ScanChannel(document_);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->GetInt32(2000), 1040);
  // The parent's move of 50 in y and the object's local move of 10 in x combine into the global
  // offset (10, 50, 0), which replaces the object's own 1036.
  EXPECT_EQ(channel->GetMatrix(1036), MatrixMove(Vector(10, 50, 0)));
  // Every other parameter as the object held it when the button was pressed (the scan flag is raised
  // after the copy).
  for (const auto& [id, value] : *op->GetDataInstance()) {
    // 1036 holds the global matrix instead of the object's value, and 1021 is the scan flag,
    // raised to 1 only after the copy.
    if (id == 1036 || id == 1021) continue;
    EXPECT_EQ(channel->GetData(id), value) << id;
  }
  EXPECT_EQ(op->GetDataInstance()->GetInt32(1021), 1);
  // The button also queues host command 12163 and records a CHANGE undo entry for the object.
  EXPECT_EQ(GetPendingHostCommand(), 12163);
  ASSERT_FALSE(document_->GetUndoHistory().empty());
  EXPECT_EQ(document_->GetUndoHistory().back().front().type, UNDOTYPE::CHANGE);
  EXPECT_EQ(document_->GetUndoHistory().back().front().node, op);
}

TEST_F(ObjectMessagesTest, RecordButtonWithoutRenderSettingsStillQueuesTheRender) {
  BaseObject* op = NewCloud();
  RenderData* settings = document_->GetActiveRenderData();
  // With the render settings freed there is no channel to fill, but the flag and the queued
  // command still follow.
  RenderData::Free(settings);
  ASSERT_EQ(document_->GetActiveRenderData(), nullptr);
  hostctl::PressButton(op, 1060);
  EXPECT_EQ(op->GetDataInstance()->GetInt32(1021), 1);
  EXPECT_EQ(GetPendingHostCommand(), 12163);
}

// The record button hands the recording render the object's settings as the scan button does, with
// the mode that records whatever the object's scanner mode is.
TEST_F(ObjectMessagesTest, RecordButtonHandsTheRecordingItsSettings) {
  BaseObject* op = NewCloud();
  op->GetDataInstance()->SetInt32(1024, 1063);
  op->GetDataInstance()->SetFloat(1029, 55.0);
  op->SetMg(MatrixMove(Vector(1, 2, 3)));
  ScanChannel(document_);
  hostctl::PressButton(op, 1060);
  ASSERT_NE(ScanChannel(document_), nullptr);
  EXPECT_EQ(ScanChannel(document_)->GetInt32(2000), 1060);
  // The channel's mode 1024 becomes 1060, the record button's id, while the object keeps its own
  // mode 1063.
  EXPECT_EQ(ScanChannel(document_)->GetInt32(1024), 1060);
  EXPECT_EQ(ScanChannel(document_)->GetFloat(1029), 55.0);
  EXPECT_EQ(ScanChannel(document_)->GetMatrix(1036).off, Vector(1, 2, 3));
  EXPECT_EQ(op->GetDataInstance()->GetInt32(1024), 1063);
}

TEST_F(ObjectMessagesTest, PickButtonsArmTheirClipFramePoint) {
  BaseObject* op = NewCloud();
  for (const Int32 button : {1274, 1275, 1276}) {
    hostctl::PressButton(op, button);
    // Each pick button arms the handle three below its id: 1274 arms 1271, 1275 arms 1272, 1276
    // arms 1273.
    EXPECT_EQ(PluginData(op).GetActiveHandle(), button - 3);
  }
  hostctl::PressButton(op, 1022);  // export: no points, nothing to do, the pick stays armed
  EXPECT_EQ(PluginData(op).GetActiveHandle(), 1273);
  // Export still writes its id to the channel even with no points.
  EXPECT_EQ(ScanChannel(document_)->GetInt32(2000), 1022);
}

TEST_F(ObjectMessagesTest, ButtonsOfAnObjectOutsideADocumentDoNothing) {
  BaseObject* loose = BaseObject::Alloc(kSparvoObjectId);
  hostctl::PressButton(loose, 1060);
  // DA_NIL means 1021 was never written, so the loose object's button raised no flag.
  EXPECT_EQ(loose->GetDataInstance()->GetType(1021), DA_NIL);
  EXPECT_EQ(GetPendingHostCommand(), 0);
  BaseObject::Free(loose);
}

// ---- parameter changes ----

TEST_F(ObjectMessagesTest, SizeChangeReachesDirectPointCloudChildrenOnly) {
  BaseObject* op = NewCloud();
  BaseObject* childA = NewCloud();
  BaseObject* childB = NewCloud();
  BaseObject* nullChild = BaseObject::Alloc(Onull);
  BaseObject* grandchild = NewCloud();
  for (BaseObject* child : {childA, nullChild, childB}) {
    child->Remove();
    child->InsertUnderLast(op);
  }
  grandchild->Remove();
  grandchild->InsertUnder(childA);
  // childA gets its own size before the parent changes, to show the change marks it dirty without
  // overwriting 77.
  childA->GetDataInstance()->SetFloat(1009, 77.0);
  const auto dirty = [](BaseObject* o) { return o->GetDirty(DIRTYFLAGS::DATA); };
  // Dirty counters are taken before the change so each expectation compares with that object's own
  // earlier value.
  const UInt32 a = dirty(childA), b = dirty(childB), n = dirty(nullChild), g = dirty(grandchild);

  Set(op, 1009, 500.0);
  EXPECT_GT(dirty(childA), a);
  EXPECT_GT(dirty(childB), b);
  EXPECT_EQ(dirty(nullChild), n);
  EXPECT_EQ(dirty(grandchild), g);
  EXPECT_EQ(childA->GetDataInstance()->GetFloat(1009), 77.0);  // each keeps its own size
  EXPECT_TRUE(op->GetDataInstance()->GetBool(1072));
}

TEST_F(ObjectMessagesTest, ClipFrameSwitchRequestsARefreshAndMarksTheRenderState) {
  BaseObject* op = NewCloud();
  PluginData(op).GetVertexBucketFlags().dirty = false;
  op->GetDataInstance()->SetBool(1072, false);
  Set(op, 1279, false);
  // Turning off 1279 marks the vertex bucket dirty and raises 1072, both cleared just before.
  EXPECT_TRUE(PluginData(op).GetVertexBucketFlags().dirty);
  EXPECT_TRUE(op->GetDataInstance()->GetBool(1072));
}

TEST_F(ObjectMessagesTest, ChangesWithoutARecordOnlyGoToTheHost) {
  BaseObject* op = AddObject(document_, 4242);  // a key no store holds
  Set(op, 1024, Int32{1061});
  Set(op, 1601, String("6326"));
  Set(op, 1006, 3.0);
  // Without a record the scanner text stays empty, geo text 1608 is never written and keep-cache
  // stays off, though each change is one that acts on a cloud with a record.
  EXPECT_EQ(Text(op, 1039), String());
  EXPECT_EQ(op->GetDataInstance()->GetType(1608), DA_NIL);
  EXPECT_FALSE(PluginData(op).GetKeepCache());
}

TEST_F(ObjectMessagesTest, KeepCacheFollowsTheLastChange) {
  BaseObject* op = NewCloud();
  Set(op, 1006, 3.0);
  // 1006 is a display-only change and sets keep-cache; 1007 is not and clears it, so the flag
  // reflects only the latest change.
  EXPECT_TRUE(PluginData(op).GetKeepCache());
  Set(op, 1007, Int32{1});
  EXPECT_FALSE(PluginData(op).GetKeepCache());
  for (const Int32 id : {1006, 1005, 1100, 1202, 1201, 1204, 1203, 1205, 1501, 1502, 1504,
                         1505, 1601, 1141, 1146, 1150, 1221, 1222, 1223, 1148, 1149, 1144})
    EXPECT_TRUE(IsDisplayOnlyChange(id)) << id;
  for (const Int32 id : {1007, 1009, 1000, 9999, 1279, 1024})
    EXPECT_FALSE(IsDisplayOnlyChange(id)) << id;
}

TEST_F(ObjectMessagesTest, ScannerModeAndResolutionRewriteTheScannerText) {
  BaseObject* op = NewCloud();
  Set(op, 1024, Int32{1061});
  // Mode 1061 builds a 360 by 180 grid: 64800 points show as 0.065 Mpts.
  EXPECT_EQ(Text(op, 1039), String("360 x 180 = 0.065 Mpts @ 0.175 [PtD cm/10m]"));
  Set(op, 1038, 2.0);
  // Resolution 2 doubles both axes to 720 by 360, 259200 points or 0.259 Mpts, and the spacing
  // halves from 0.175 to about 0.087.
  EXPECT_EQ(Text(op, 1039), String("720 x 360 = 0.259 Mpts @ 0.087 [PtD cm/10m]"));
  // An empty angle range builds no grid: the text says so at once, and after the next change too.
  Set(op, 1026, 0.0);
  EXPECT_EQ(Text(op, 1039), String("No scan: the horizontal angle range is empty"));
  Set(op, 1038, 3.0);
  EXPECT_EQ(Text(op, 1039), String("No scan: the horizontal angle range is empty"));
  // Recording casts no grid: its text stays.
  Set(op, 1024, Int32{1060});
  EXPECT_EQ(Text(op, 1039), String("No scan: the horizontal angle range is empty"));
}

// A first layer from 10 to 11 degrees east on the equator is about 111319.49 m wide.
TEST_F(ObjectMessagesTest, GeoTextsOfAGeographicCloud) {
  BaseObject* op = NewCloud();
  LayerBuildRecord build;
  FillBuild(build, 3, 0);
  // k is degrees per radian: the layer's bounds are held in radians and the texts give them back
  // in degrees.
  const Float k = 57.29577951308232;
  build.settings.minX = 10.0 / k;
  build.settings.maxX = 11.0 / k;
  build.settings.minY = -1.0 / k;
  build.settings.maxY = 0.0;
  ASSERT_TRUE(StoreCacheLayer(*RecordOf(op), Matrix(), build, 0));
  Set(op, 1601, String("6326"));
  EXPECT_NEAR(Text(op, 1608).ToFloat(), 111319.49, 0.01);
  EXPECT_EQ(Text(op, 1603), String::FloatToString(0.0, -1, 8));
  // 1605 and 1606 give minX and maxX in degrees (10 and 11), 1604 and 1603 minY and maxY (-1 and
  // 0), each with eight digits.
  EXPECT_EQ(Text(op, 1605), String::FloatToString(10.0 / k * k, -1, 8));
  EXPECT_EQ(Text(op, 1606), String::FloatToString(11.0 / k * k, -1, 8));
  EXPECT_EQ(Text(op, 1604), String::FloatToString(-1.0 / k * k, -1, 8));
  // 1607 is the centre: (10 + 11) / 2 = 10.5 and (-1 + 0) / 2 = -0.5.
  EXPECT_EQ(Text(op, 1607),
            "  " + String::FloatToString(10.5, -1, 8) + " , " + String::FloatToString(-0.5, -1, -3));

  // Switching to 4326 empties all six texts, which stay strings rather than being removed.
  Set(op, 1601, String("4326"));
  for (const Int32 id : {1603, 1604, 1605, 1606, 1607, 1608}) {
    EXPECT_EQ(op->GetDataInstance()->GetType(id), DA_STRING) << id;
    EXPECT_EQ(Text(op, id), String()) << id;
  }
}

TEST_F(ObjectMessagesTest, GeoCodeWithoutALayerClearsTheTexts) {
  BaseObject* op = NewCloud();
  // With no layer stored, 6326 clears an earlier text instead of computing one.
  op->GetDataInstance()->SetString(1608, "old");
  Set(op, 1601, String("6326"));
  EXPECT_EQ(Text(op, 1608), String());
}

// ---- fresh record, units ----

TEST_F(ObjectMessagesTest, FreshRecordGivesANewKeyAndAnEmptyRecord) {
  // The timer value at the moment of creation becomes the data key, also written to 1039909; the
  // timer is released right after so later objects do not share it.
  hostctl::SetTimer(777);
  BaseObject* op = NewCloud();
  hostctl::SetTimer(std::nullopt);
  EXPECT_EQ(PluginData(op).GetDataKey(), 777);
  EXPECT_EQ(op->GetDataInstance()->GetInt32(1039909), 777);
  ASSERT_NE(RecordOf(op), nullptr);
  EXPECT_EQ(CountCloudLayers(*RecordOf(op)), 0);
}

TEST_F(ObjectMessagesTest, DocumentUnitScaleTurnsMetresIntoTheDocumentsUnit) {
  // The scale is document units per metre: 100 for centimetres, 0.001 for kilometres; without the
  // unit entry or a document it is 1.
  EXPECT_DOUBLE_EQ(GetDocumentUnitScale(document_), 100.0);  // a new document counts in centimetres
  document_->GetSettingsInstance(DOCUMENTSETTINGS::DOCUMENT)
      ->SetData(2117, GeData(CUSTOMDATATYPE_UNITSCALE, UnitScaleData(1.0, DOCUMENT_UNIT::KM)));
  EXPECT_DOUBLE_EQ(GetDocumentUnitScale(document_), 0.001);
  document_->GetSettingsInstance(DOCUMENTSETTINGS::DOCUMENT)->RemoveData(2117);
  EXPECT_EQ(GetDocumentUnitScale(document_), 1.0);
  EXPECT_EQ(GetDocumentUnitScale(nullptr), 1.0);
}

// ---- scan results ----

class ScanResultTest : public ObjectMessagesTest {
 protected:
  void Broadcast(LayerBuildRecord& build) {
    // Broadcast sends the result to every object in the document, which is how one build reaches
    // several clouds in one call.
    document_->MultiMessage(MULTIMSG_ROUTE::BROADCAST, MSG_POINTCLOUD_SCANRESULT, &build);
  }
  static Int32 Layers(BaseObject* op) { return CountCloudLayers(*RecordOf(op)); }
};

// The first object takes an unclaimed result whatever its flags; every flagged object after it
// stores it as a result of state 1.
TEST_F(ScanResultTest, UnclaimedResultIsClaimedByTheFirstAndStoredByEveryFlaggedObject) {
  // InsertObject with no parent or predecessor puts each object at the top, so the one made last
  // is the document's first.
  BaseObject* flaggedByScan = NewCloud();
  BaseObject* unflagged = NewCloud();
  BaseObject* receiving = NewCloud();
  BaseObject* first = NewCloud();  // the document's first object
  flaggedByScan->GetDataInstance()->SetInt32(1021, 1);
  receiving->GetDataInstance()->SetInt32(1004, 1);
  first->GetDataInstance()->SetInt32(1261, 0);
  LayerBuildRecord build;
  FillBuild(build, 4, 0);
  build.key = 0;
  Broadcast(build);
  // Key 0 marks an unclaimed result: the first object claims it, turning the key into 1, sets its
  // 1261 to 5 and raises 1072.
  EXPECT_EQ(build.key, 1);
  EXPECT_EQ(Layers(first), 1);
  EXPECT_EQ(first->GetDataInstance()->GetInt32(1261), 5);
  EXPECT_TRUE(first->GetDataInstance()->GetBool(1072));
  EXPECT_EQ(Layers(receiving), 1);
  // Of the rest, the one with 1004 set and the one with scan flag 1 store the result; the
  // unflagged one stores nothing.
  EXPECT_EQ(Layers(unflagged), 0);
  EXPECT_EQ(Layers(flaggedByScan), 1);
  EXPECT_EQ(flaggedByScan->GetDataInstance()->GetInt32(1021), 0);  // a state-1 result clears the scan flag
  EXPECT_EQ(receiving->GetDataInstance()->GetInt32(1004), 1);
  // Each object places the same build positions by its own matrix.
  EXPECT_EQ(RecordOf(receiving)->sets[0].layers[0].positions[2], build.positions[2]);
}

TEST_F(ScanResultTest, ResultsAreStoredInTheObjectsOwnSpace) {
  BaseObject* op = NewCloud();
  op->SetMl(MatrixMove(Vector(10, 0, 0)));
  op->GetDataInstance()->SetInt32(1004, 1);
  LayerBuildRecord build;
  FillBuild(build, 2, 0);
  build.key = 2;
  Broadcast(build);
  ASSERT_EQ(Layers(op), 1);
  // The object sits 10 along x, so each stored position is the build position minus (10, 0, 0).
  EXPECT_EQ(RecordOf(op)->sets[0].layers[0].positions[1], build.positions[1] - Vector(10, 0, 0));
  EXPECT_EQ(op->GetDataInstance()->GetInt32(1004), 1);
  EXPECT_TRUE(PluginData(op).GetVertexBucketFlags().dirty);
}

TEST_F(ScanResultTest, PictureViewerResultKeepsTheScanFlagAndOtherStatesStoreNothing) {
  BaseObject* op = NewCloud();
  op->GetDataInstance()->SetInt32(1021, 1);
  LayerBuildRecord build;
  FillBuild(build, 2, 0);
  build.key = 2;
  Broadcast(build);
  // Key 2 stores a layer and leaves scan flag 1 in place, unlike key 1, which clears it.
  EXPECT_EQ(Layers(op), 1);
  EXPECT_EQ(op->GetDataInstance()->GetInt32(1021), 1);
  build.key = 7;
  Broadcast(build);
  // Key 7 is a state that adds no layer.
  EXPECT_EQ(Layers(op), 1);
  op->GetDataInstance()->SetInt32(1021, 2);  // a flag that is not 1 takes nothing
  build.key = 2;
  Broadcast(build);
  EXPECT_EQ(Layers(op), 1);
}

TEST_F(ScanResultTest, EditorResultAdoptsACopyOfTheScannedViewsNode) {
  BaseObject* op = NewCloud();
  op->GetDataInstance()->SetInt32(1021, 1);
  BaseObject* camera = BaseObject::Alloc(Ocamera);
  camera->SetName("Scan Camera");
  camera->SetDeformMode(false);
  LayerBuildRecord build;
  FillBuild(build, 2, 0);
  build.key = 1;
  build.scanFrame.sourceNode = camera;
  Broadcast(build);
  BaseObject* adopted = op->GetDown();
  ASSERT_NE(adopted, nullptr);
  // The object adopts a copy of the camera as its first child, not the camera itself, so the test
  // still owns and frees the original.
  EXPECT_NE(adopted, camera);
  EXPECT_EQ(adopted->GetName(), String("Scan Camera"));
  EXPECT_TRUE(adopted->GetDeformMode());
  // The copy is switched to deform mode, carries a protection tag, and is recorded as a NEWOBJ
  // undo.
  EXPECT_NE(adopted->GetTag(Tprotection), nullptr);
  EXPECT_EQ(document_->GetUndoHistory().back().front().type, UNDOTYPE::NEWOBJ);
  EXPECT_EQ(document_->GetUndoHistory().back().front().node, adopted);
  BaseObject::Free(camera);
}

TEST_F(ScanResultTest, ObjectWithoutARecordRefusesTheResult) {
  BaseObject* op = AddObject(document_, 31337);
  LayerBuildRecord build;
  FillBuild(build, 2, 0);
  build.key = 0;
  EXPECT_FALSE(op->Message(MSG_POINTCLOUD_SCANRESULT, &build));
  // An object with no record returns false and leaves the key at 0, so the result stays unclaimed.
  EXPECT_EQ(build.key, 0);
}

// ---- collecting, layer query, enabled state ----

TEST_F(ObjectMessagesTest, CollectingAddsTheObjectAndThePointObjectsBelowItsFirstChild) {
  BaseObject* op = NewCloud();
  BaseObject* holder = BaseObject::Alloc(Onull);
  BaseObject* held = BaseObject::Alloc(Opoint);
  BaseObject* second = BaseObject::Alloc(Opoint);
  holder->InsertUnder(op);
  held->InsertUnder(holder);
  second->InsertUnderLast(op);
  AtomArray* array = AtomArray::Alloc();
  op->Message(MSG_POINTCLOUD_COLLECT, array);
  // holder is op's first child, so held under it is collected; second is a direct child of op, not
  // below the first child, and is skipped.
  ASSERT_EQ(array->GetCount(), 2);
  EXPECT_EQ(array->GetIndex(0), op);
  EXPECT_EQ(array->GetIndex(1), held);
  AtomArray::Free(array);
}

// Where a node has a cache the cache is searched instead of the node itself; a deform cache wins.
TEST_F(ObjectMessagesTest, CollectingSearchesCachesInsteadOfTheirObjects) {
  BaseObject* top = BaseObject::Alloc(Onull);
  BaseObject* cached = BaseObject::Alloc(Opoint);
  BaseObject* deformed = BaseObject::Alloc(Onull);
  BaseObject* cache = BaseObject::Alloc(Opoint);
  BaseObject* deformCache = BaseObject::Alloc(Opoint);
  document_->InsertObject(top, nullptr, nullptr);
  cached->InsertUnder(top);
  deformed->InsertUnderLast(top);
  hostctl::SetCache(cached, cache);
  hostctl::SetCache(deformed, BaseObject::Alloc(Opoint));
  hostctl::SetDeformCache(deformed, deformCache);
  AtomArray* array = AtomArray::Alloc();
  CollectChildPointObjects(top, *array);
  // cached is replaced by its cache; deformed has both a cache and a deform cache, and only the
  // deform cache is collected. The null top itself is not added.
  ASSERT_EQ(array->GetCount(), 2);
  EXPECT_EQ(array->GetIndex(0), cache);
  EXPECT_EQ(array->GetIndex(1), deformCache);
  AtomArray::Free(array);
}

TEST_F(ObjectMessagesTest, LayerQueryAnswersTheFirstLayerAndTheSize) {
  BaseObject* op = NewCloud();
  ParentLayerReply reply;
  // With no layer the message is still answered true, and reply.layer stays null.
  EXPECT_TRUE(op->Message(MSG_POINTCLOUD_GETLAYERSETTINGS, &reply));  // no layer: the host's answer
  EXPECT_EQ(reply.layer, nullptr);
  LayerBuildRecord build;
  FillBuild(build, 2, 0);
  StoreCacheLayer(*RecordOf(op), Matrix(), build, 0);
  op->GetDataInstance()->SetFloat(1009, 123.0);
  EXPECT_TRUE(op->Message(MSG_POINTCLOUD_GETLAYERSETTINGS, &reply));
  EXPECT_EQ(reply.layer, GetCloudLayer(*RecordOf(op), 0));
  EXPECT_EQ(reply.size, 123.0);
  // An object whose key no store holds answers false.
  EXPECT_FALSE(AddObject(document_, 5555)->Message(MSG_POINTCLOUD_GETLAYERSETTINGS, &reply));
}

TEST_F(ObjectMessagesTest, EnabledStateSetsTheRenderStatesDirtyFlag) {
  BaseObject* op = NewCloud();
  op->SetDeformMode(false);
  op->Message(MSG_ENABLESTATE_CHANGED);
  // With deform mode off the message leaves the bucket clean; with it on, the bucket is marked
  // dirty.
  EXPECT_FALSE(PluginData(op).GetVertexBucketFlags().dirty);
  op->SetDeformMode(true);
  op->Message(MSG_ENABLESTATE_CHANGED);
  EXPECT_TRUE(PluginData(op).GetVertexBucketFlags().dirty);
}

// ---- button bitmaps ----

TEST_F(ObjectMessagesTest, PickButtonBitmapsAreTheTintedPickIcon) {
  BaseObject* op = NewCloud();
  IconData icon;
  ASSERT_TRUE(GetIcon(RESOURCEIMAGE_PICKSESSION, &icon));
  const Int32 strongChannel[] = {2, 1, 0};  // blue, green, red for 1274, 1275, 1276
  for (Int32 i = 0; i < 3; ++i) {
    DescriptionGetBitmap request{DescID(1274 + i), nullptr};
    op->Message(MSG_DESCRIPTION_GETBITMAP, &request);
    ASSERT_NE(request._bmp, nullptr);
    // The copy has the icon's width; pixel (x, y) of the copy is compared with pixel (icon.x + x,
    // icon.y + y) of the shared icon bitmap.
    ASSERT_EQ(request._bmp->GetBw(), icon.w);
    for (const auto& [x, y] : {std::pair{0, 0}, {16, 16}, {5, 20}}) {
      UInt16 r = 0, g = 0, b = 0;
      icon.bmp->GetPixel(icon.x + x, icon.y + y, &r, &g, &b);
      const Float32 grey = static_cast<Float32>(r + g + b) * 0.33333334f * 0.003921569f;
      UInt16 out[3];
      request._bmp->GetPixel(x, y, &out[0], &out[1], &out[2]);
      for (Int32 c = 0; c < 3; ++c) {
        const Float32 factor = c == strongChannel[i] ? 1.0f : 0.33f;
        // The strong channel gets the full grey and the others 0.33 of it, truncated: a white
        // pixel gives 255 in the strong channel and 84 in the others (0.33 x 255 = 84.15).
        EXPECT_EQ(out[c], static_cast<Int32>(static_cast<Float64>(factor * grey) * 255.0)) << i << " " << c;
      }
    }
    BaseBitmap::Free(request._bmp);
  }
}

TEST_F(ObjectMessagesTest, NoPickIconOrOtherButtonsGiveNoBitmap) {
  BaseObject* op = NewCloud();
  // 1277 is not a pick button, so no bitmap is made.
  DescriptionGetBitmap other{DescID(1277), nullptr};
  op->Message(MSG_DESCRIPTION_GETBITMAP, &other);
  EXPECT_EQ(other._bmp, nullptr);
  // With the pick icon missing, even a pick button gets no bitmap.
  hostctl::SetIconMissing(RESOURCEIMAGE_PICKSESSION, true);
  DescriptionGetBitmap pick{DescID(1274), nullptr};
  op->Message(MSG_DESCRIPTION_GETBITMAP, &pick);
  hostctl::SetIconMissing(RESOURCEIMAGE_PICKSESSION, false);
  EXPECT_EQ(pick._bmp, nullptr);
  // Without memory for the copy the button stays without a bitmap, and the next request gets one.
  hostctl::FailAllocations(0, 3);
  op->Message(MSG_DESCRIPTION_GETBITMAP, &pick);
  hostctl::ClearAllocationFailures();
  EXPECT_EQ(pick._bmp, nullptr);
  op->Message(MSG_DESCRIPTION_GETBITMAP, &pick);
  ASSERT_NE(pick._bmp, nullptr);
  BaseBitmap::Free(pick._bmp);
}

}  // namespace
