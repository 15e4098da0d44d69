// Crafted large scene files: a chain of objects each under the one before, a parent with very many
// children and a container with very many entries load, save and close with what they hold.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "c4d.h"
#include "crafted_scene.h"
#include "host/hostctl.h"
#include "test_paths.h"

namespace {

struct DocumentFree {
  void operator()(BaseDocument* doc) const { BaseDocument::Free(doc); }
};
using LoadedDocument = std::unique_ptr<BaseDocument, DocumentFree>;

class CraftedSceneTest : public ::testing::Test {
 protected:
  void TearDown() override { hostctl::CloseAllDocuments(); }

  Filename File(const std::string& name) const { return Filename(String((scratch_ / name).string())); }

  // Writes the crafted file and loads it.
  LoadedDocument WriteAndLoad(craftedscene::Shape shape, Int32 count) {
    const Filename file = File("crafted.scn");
    EXPECT_TRUE(craftedscene::Write(file.GetString().GetStdString(), shape, count));
    return Load(file);
  }
  static LoadedDocument Load(const Filename& file) {
    String error;
    LoadedDocument doc(LoadDocument(file, SCENEFILTER::OBJECTS, &error));
    EXPECT_NE(doc, nullptr) << error.GetStdString();
    return doc;
  }
  // Saves the document and loads the saved file.
  LoadedDocument SaveAndLoad(BaseDocument* doc) {
    const Filename file = File("saved.scn");
    String error;
    EXPECT_TRUE(SaveDocument(doc, file, &error)) << error.GetStdString();
    return Load(file);
  }

  testpaths::ScratchDir scratch_;
};

// The length of the chain from the document's first object down, where no object has a sibling.
Int32 ChainLength(const BaseDocument& doc) {
  Int32 length = 0;
  for (const BaseObject* op = doc.GetFirstObject(); op; op = op->GetDown()) {
    if (op->GetNext()) return -1;
    ++length;
  }
  return length;
}

TEST_F(CraftedSceneTest, DeepChainLoadsSavesAndCloses) {
  constexpr Int32 kDepth = 300000;
  LoadedDocument doc = WriteAndLoad(craftedscene::Shape::Deep, kDepth);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(ChainLength(*doc), kDepth);

  LoadedDocument again = SaveAndLoad(doc.get());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ChainLength(*again), kDepth);
  // Closing goes through the open documents, as the host application does.
  InsertBaseDocument(again.release());
  hostctl::CloseAllDocuments();
}

TEST_F(CraftedSceneTest, WideParentKeepsItsChildrenInFileOrder) {
  constexpr Int32 kObjects = 200000;
  LoadedDocument doc = WriteAndLoad(craftedscene::Shape::Wide, kObjects);
  ASSERT_NE(doc, nullptr);
  LoadedDocument again = SaveAndLoad(doc.get());
  ASSERT_NE(again, nullptr);
  for (const BaseDocument* loaded : {doc.get(), again.get()}) {
    const BaseObject* parent = loaded->GetFirstObject();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->GetNext(), nullptr);
    Int32 index = 1;
    Bool inOrder = true;
    for (const BaseObject* child = parent->GetDown(); child; child = child->GetNext(), ++index) {
      inOrder = inOrder && child->GetName() == String::IntToString(index) && !child->GetDown();
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(index, kObjects);
    EXPECT_EQ(static_cast<const BaseObject*>(parent->GetDownLast())->GetName(),
              String::IntToString(kObjects - 1));
  }
}

TEST_F(CraftedSceneTest, ContainerWithManyEntriesKeepsThemAll) {
  constexpr Int32 kEntries = 20000;
  LoadedDocument doc = WriteAndLoad(craftedscene::Shape::Entries, kEntries);
  ASSERT_NE(doc, nullptr);
  const BaseObject* op = doc->GetFirstObject();
  ASSERT_NE(op, nullptr);
  const BaseContainer& data = *op->GetDataInstance();
  ASSERT_EQ(data.GetCount(), kEntries);
  EXPECT_EQ(data.GetIndexId(0), 0);
  EXPECT_EQ(data.GetIndexId(kEntries - 1), kEntries - 1);
}

}  // namespace
