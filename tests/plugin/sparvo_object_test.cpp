// The point-cloud object's own data: its data key in copies and scene files, the clip-frame pick
// buttons, its defaults without host memory and its description.
#include <gtest/gtest.h>

#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "object/sparvo_object.h"
#include "registered_object.h"
#include "store/record_keys.h"
#include "test_paths.h"

namespace {

// Adds nothing to RegisteredObjectTest; object_ and document_ come from there.
class SparvoObjectDataTest : public RegisteredObjectTest {};

TEST_F(SparvoObjectDataTest, NewObjectHasNoDataKeyAndLeavesItsParameterUnset) {
  // -1 stands for no key. Its mirror, parameter 1039909, is absent until a key is set.
  EXPECT_EQ(PluginData(object_).GetDataKey(), -1);
  EXPECT_EQ(Data().GetType(1039909), DA_NIL);
}

TEST_F(SparvoObjectDataTest, SetDataKeyStoresTheKeyAndMirrorsItAsInt32) {
  // SetDataKey gets both the plugin data and the node, so it writes the key into the data and into
  // the node's container.
  SetDataKey(PluginData(object_), object_, 4711);
  EXPECT_EQ(PluginData(object_).GetDataKey(), 4711);
  EXPECT_EQ(Data().GetType(1039909), DA_LONG);
  EXPECT_EQ(Data().GetInt32(1039909), 4711);
}

TEST_F(SparvoObjectDataTest, CloneSharesTheDataKey) {
  SetDataKey(PluginData(object_), object_, 31);
  // Both the clone's plugin data and its container are checked, so neither copy path may drop the
  // key.
  BaseObject* clone = object_->GetClone(COPYFLAGS::NONE, nullptr);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(PluginData(clone).GetDataKey(), 31);
  EXPECT_EQ(clone->GetDataInstance()->GetType(1039909), DA_LONG);
  EXPECT_EQ(clone->GetDataInstance()->GetInt32(1039909), 31);
  BaseObject::Free(clone);
}

// The data key is the object's whole part of the stream: one Int32.
TEST_F(SparvoObjectDataTest, WriteAndReadCarryTheDataKey) {
  // A negative key shows that the sign survives the round trip.
  SetDataKey(PluginData(object_), object_, -123456);
  HyperFile out;
  // Opened without a buffer, the stream is written. The read below reopens its bytes for reading.
  ASSERT_TRUE(out.OpenMemory(1, nullptr));
  ASSERT_TRUE(PluginData(object_).Write(object_, &out));
  ASSERT_TRUE(out.Close());

  BaseObject* target = NewObject();
  ASSERT_NE(target, nullptr);
  HyperFile in;
  ASSERT_TRUE(in.OpenMemory(1, &out.GetMemory()));
  EXPECT_TRUE(PluginData(target).Read(target, &in, 0));
  // Nothing left over means Read takes exactly what Write wrote.
  EXPECT_EQ(in.GetRemaining(), 0);
  EXPECT_EQ(PluginData(target).GetDataKey(), -123456);
  EXPECT_EQ(target->GetDataInstance()->GetInt32(1039909), -123456);
  BaseObject::Free(target);
}

// Reading an empty stream must fail without clearing the key in either place. So Read may not
// reset the key before its read succeeds.
TEST_F(SparvoObjectDataTest, ReadFailureKeepsTheKey) {
  SetDataKey(PluginData(object_), object_, 8);
  HyperFile empty;
  ASSERT_TRUE(empty.OpenMemory(1, nullptr));
  ASSERT_TRUE(empty.Close());
  HyperFile in;
  // The closed stream's bytes are copied and read back through a second stream.
  const std::vector<UChar> bytes = empty.GetMemory();
  ASSERT_TRUE(in.OpenMemory(1, &bytes));

  EXPECT_FALSE(PluginData(object_).Read(object_, &in, 2));
  EXPECT_EQ(PluginData(object_).GetDataKey(), 8);
  EXPECT_EQ(Data().GetInt32(1039909), 8);
}

TEST_F(SparvoObjectDataTest, SavedSceneKeepsTheDataKeyOfEveryCopy) {
  SetDataKey(PluginData(object_), object_, 77);
  BaseObject* copy = object_->GetClone(COPYFLAGS::NONE, nullptr);
  ASSERT_NE(copy, nullptr);
  // The copy goes in after object_, so the scene holds two objects with key 77.
  document_->InsertObject(copy, nullptr, object_);
  const testpaths::ScratchDir folder;
  const Filename file((folder / "scene.spvscene").string());
  String error;
  ASSERT_TRUE(SaveDocument(document_, file, &error)) << error.GetStdString();

  BaseDocument* loaded = LoadDocument(file, SCENEFILTER::OBJECTS, &error);
  ASSERT_NE(loaded, nullptr) << error.GetStdString();
  InsertBaseDocument(loaded);
  Int32 objects = 0;
  // The count advances in the loop header. A count of 2 shows that both copies were saved and
  // loaded with their key.
  for (BaseObject* op = loaded->GetFirstObject(); op; op = op->GetNext(), ++objects) {
    ASSERT_EQ(op->GetType(), kSparvoObjectId);
    EXPECT_EQ(PluginData(op).GetDataKey(), 77);
    EXPECT_EQ(op->GetDataInstance()->GetInt32(1039909), 77);
  }
  EXPECT_EQ(objects, 2);
}

// ---- clip-frame pick buttons ----

TEST_F(SparvoObjectDataTest, PickButtonsAnswerBitmapButtonDataAndAreNotStored) {
  // Each button answers a struct naming the object and its own DescID. The refresh is -1 before
  // any press.
  for (const Int32 id : {1274, 1275, 1276}) {
    GeData value;
    ASSERT_TRUE(object_->GetParameter(DescID(id), value, DESCFLAGS_GET::NONE));
    const auto* button = value.GetCustomData<BitmapButtonStruct>(CUSTOMDATATYPE_BITMAPBUTTON);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_EQ(button->GetNode(), object_);
    EXPECT_EQ(button->GetDescId(), DescID(id));
    EXPECT_EQ(button->GetRefresh(), -1);
  }

  // Setting a button stores nothing in the container. Yet the refresh that button 1274 reports
  // becomes 0, so a press on one button shows in another.
  ASSERT_TRUE(object_->SetParameter(DescID(1275), GeData(Int32{1}), DESCFLAGS_SET::NONE));
  EXPECT_EQ(Data().GetType(1275), DA_NIL);
  GeData value;
  ASSERT_TRUE(object_->GetParameter(DescID(1274), value, DESCFLAGS_GET::NONE));
  EXPECT_EQ(value.GetCustomData<BitmapButtonStruct>(CUSTOMDATATYPE_BITMAPBUTTON)->GetRefresh(), 0);
}

TEST_F(SparvoObjectDataTest, OtherParametersGoThroughTheContainer) {
  // 1273 is no button, so its value round-trips through the container.
  ASSERT_TRUE(object_->SetParameter(DescID(1273), GeData(Vector(1, 2, 3)), DESCFLAGS_SET::NONE));
  GeData value;
  ASSERT_TRUE(object_->GetParameter(DescID(1273), value, DESCFLAGS_GET::NONE));
  EXPECT_EQ(value.GetVector(), Vector(1, 2, 3));
}

// ---- defaults without host memory ----

// The gradient is the first host allocation of Init, the curve the second.
TEST_F(SparvoObjectDataTest, InitWithoutMemoryForTheGradientLeavesItUnset) {
  BaseContainer& data = *object_->GetDataInstance();
  // Emptying the container first leaves only what Init writes.
  data.FlushAll();
  // Makes the gradient's allocation fail, as the note above describes.
  hostctl::FailAllocations(0, 1);
  const Bool initialised = PluginData(object_).Init(object_);
  // Cleared at once, so nothing after Init runs short of memory.
  hostctl::ClearAllocationFailures();

  // Init still succeeds. Only 1208 is missing while the spline and plain values are set, so a
  // failed allocation skips one default instead of aborting Init.
  EXPECT_TRUE(initialised);
  EXPECT_EQ(data.GetType(1208), DA_NIL);
  EXPECT_EQ(data.GetType(1164), CUSTOMDATATYPE_SPLINE);
  EXPECT_EQ(data.GetType(1023), DA_LONG);
  EXPECT_EQ(data.GetType(5131), DA_VECTOR);
}

TEST_F(SparvoObjectDataTest, AllocatorAnswersNullWithoutMemory) {
  // Alloc answers null rather than a partly built object.
  hostctl::FailAllocations(0, 1);
  NodeData* data = SparvoObject::Alloc();
  hostctl::ClearAllocationFailures();
  EXPECT_EQ(data, nullptr);
}

// ---- description ----

Description SplineGapDescription() {
  // Holds only the real parameter 1010, on which GetDDescription sets the hide flag.
  Description description;
  description.SetParameter(DescID(1010), BaseContainer(DA_REAL), DescID());
  return description;
}

TEST_F(SparvoObjectDataTest, DescriptionHidesTheSplineGapOutsideSplineOutput) {
  // Of modes 0, 6 and 7, only 6 shows 1010. The flags stay LOADED because the description already
  // holds the parameter.
  for (const auto& [mode, hidden] : std::vector<std::pair<Int32, Bool>>{{0, true}, {6, false}, {7, true}}) {
    Data().SetInt32(1007, mode);
    Description description = SplineGapDescription();
    DESCFLAGS_DESC flags = DESCFLAGS_DESC::LOADED;
    ASSERT_TRUE(PluginData(object_).GetDDescription(object_, &description, flags));
    EXPECT_EQ(description.GetParameter(DescID(1010))->GetBool(DESC_HIDE), hidden) << mode;
    EXPECT_EQ(flags, DESCFLAGS_DESC::LOADED);
  }
}

// An empty description without the resource still gets true, but the flags stay NONE and no
// element is added.
TEST_F(SparvoObjectDataTest, DescriptionStaysUnloadedWithoutTheResource) {
  Description description;
  DESCFLAGS_DESC flags = DESCFLAGS_DESC::NONE;
  EXPECT_TRUE(PluginData(object_).GetDDescription(object_, &description, flags));
  EXPECT_EQ(flags, DESCFLAGS_DESC::NONE);
  EXPECT_EQ(description.GetElementCount(), 0);
}

}  // namespace
