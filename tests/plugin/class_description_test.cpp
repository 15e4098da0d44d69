// The object's description shows the class entries of the classes its cloud record holds.
#include <gtest/gtest.h>

#include <vector>

#include "store_fixture.h"

namespace {

// A description with both entries of every class.
Description ClassDescription() {
  Description description;
  for (Int32 i = 0; i < 32; ++i) {
    description.SetParameter(DescID(5001 + i), BaseContainer(DA_BOOL), DescID());
    description.SetParameter(DescID(5100 + i), BaseContainer(DA_VECTOR), DescID());
  }
  return description;
}

std::vector<Int32> ShownClassEntries(BaseObject* op) {
  Description description = ClassDescription();
  DESCFLAGS_DESC flags = DESCFLAGS_DESC::LOADED;
  EXPECT_TRUE(op->GetNodeData<SparvoObject>()->GetDDescription(op, &description, flags));
  std::vector<Int32> shown;
  for (const Description::Element& element : description.GetElements()) {
    if (!element.properties.GetBool(DESC_HIDE)) shown.push_back(element.id.GetFirstId());
  }
  return shown;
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
  EXPECT_EQ(ShownClassEntries(op).size(), 64u);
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
