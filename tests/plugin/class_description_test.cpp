// The object's description shows the class entries of the classes its cloud record holds.
#include <gtest/gtest.h>

#include <vector>

#include "class_description.h"
#include "store_fixture.h"

namespace {

std::vector<Int32> ShownClassEntries(BaseObject* op) {
  Description description = ClassDescription();
  DESCFLAGS_DESC flags = DESCFLAGS_DESC::LOADED;
  EXPECT_TRUE(op->GetNodeData<SparvoObject>()->GetDDescription(op, &description, flags));
  return ShownClassIds(description);
}

class ClassDescriptionTest : public StoreTest {};

TEST_F(ClassDescriptionTest, ClassesTwoAndFiveShowExactlyTheirFourEntries) {
  BaseObject* op = AddCloud(document_, 1, {2, 5, 2});
  EXPECT_EQ(ShownClassEntries(op), (std::vector<Int32>{5003, 5102, 5006, 5105}));
}

TEST_F(ClassDescriptionTest, ASingleClassOrNoLayersHidesEveryClassEntry) {
  for (const std::vector<Int32>& classes :
       {std::vector<Int32>{4, 4}, std::vector<Int32>{0}, std::vector<Int32>{}}) {
    hostctl::CloseAllDocuments();
    document_ = OpenDocument();
    SetActiveDocument(document_);
    BaseObject* op = AddCloud(document_, 1, classes);
    EXPECT_TRUE(ShownClassEntries(op).empty()) << classes.size();
  }
}

// Without a record the description keeps the class entries as the resource gives them.
TEST_F(ClassDescriptionTest, ObjectWithoutARecordLeavesTheEntriesAlone) {
  BaseObject* op = AddObject(document_, 77);
  Description description = ClassDescription();
  DESCFLAGS_DESC flags = DESCFLAGS_DESC::LOADED;
  ASSERT_TRUE(PluginData(op).GetDDescription(op, &description, flags));
  for (const Description::Element& element : description.GetElements())
    EXPECT_EQ(element.properties.GetType(DESC_HIDE), DA_NIL) << element.id.GetFirstId();
}

// The description is where an object pasted from another document first looks its record up.
TEST_F(ClassDescriptionTest, PastedCopyShowsTheClassesOfItsOwnCopyOfTheRecord) {
  BaseObject* original = AddCloud(document_, 1, {3, 9});
  BaseDocument* other = OpenDocument();
  SetActiveDocument(other);
  BaseObject* pasted = hostctl::CopyPasteObject(original, other);
  EXPECT_EQ(ShownClassEntries(pasted), (std::vector<Int32>{5004, 5103, 5010, 5109}));
  EXPECT_NE(PluginData(pasted).GetDataKey(), 1);
  EXPECT_NE(FindCloudRecord(Store(other), PluginData(pasted).GetDataKey()), nullptr);
}

}  // namespace
