// Merging a scene file into an open document: the file's objects join the document's own, its
// scene-hook data goes to the document's hooks with the merge flag, and a failed merge leaves the
// document as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

// Plug-in ids, and the container id where links are stored; kLinkParameter + 1 holds a second
// link.
constexpr Int32 kMergeObject = 1999301;
constexpr Int32 kListHook = 1999302;
constexpr Int32 kLinkParameter = 10;

// An object that notes the filter flags of the stream it was read from.
class MergeObject : public ObjectData {
 public:
  static NodeData* Alloc() { return NewObjClear<MergeObject>(); }
  Bool Write(GeListNode*, HyperFile* hf) override { return hf->WriteInt32(value); }
  // Records the stream's filter flags, so the tests can tell a merge (MERGESCENE set) from a plain
  // load.
  Bool Read(GeListNode*, HyperFile* hf, Int32) override {
    readFlags = hf->GetFilterFlags();
    return hf->ReadInt32(&value);
  }
  Int32 value = 0;
  SCENEFILTER readFlags = SCENEFILTER::NONE;
};

// A hook that keeps a list of numbers and adds what it reads to what it holds.
class ListHook : public SceneHookData {
 public:
  static NodeData* Alloc() { return NewObjClear<ListHook>(); }
  Bool Write(GeListNode*, HyperFile* hf) override {
    if (!hf->WriteInt32(static_cast<Int32>(values.size()))) return false;
    for (const Int32 v : values) {
      if (!hf->WriteInt32(v)) return false;
    }
    return true;
  }
  // Read appends to values instead of replacing them, so a merge gives the document's own values
  // followed by the file's: {1} and {7, 8} become {1, 7, 8}.
  Bool Read(GeListNode*, HyperFile* hf, Int32) override {
    readFlags = hf->GetFilterFlags();
    documentAtRead = hf->GetDocument();
    // Counts only the top-level objects the document holds while the hook reads.
    objectsAtRead = 0;
    for (BaseObject* op = documentAtRead->GetFirstObject(); op; op = op->GetNext())
      ++objectsAtRead;
    Int32 count = 0;
    // Each value is expected to take at least 5 bytes of stream, so with 12 bytes left any count
    // above 2 is refused before the loop.
    if (!hf->ReadInt32(&count) || count < 0 || count > hf->GetRemaining() / 5) return false;
    for (Int32 i = 0; i < count; ++i) {
      Int32 v = 0;
      if (!hf->ReadInt32(&v)) return false;
      values.push_back(v);
    }
    return true;
  }
  std::vector<Int32> values;
  SCENEFILTER readFlags = SCENEFILTER::NONE;
  BaseDocument* documentAtRead = nullptr;
  Int32 objectsAtRead = 0;
};

class DocumentMergeTest : public ::testing::Test {
 protected:
  // The host is reset before and after each test; document_ is open and active before every test
  // body runs.
  void SetUp() override {
    testmodule::ResetHost();
    ASSERT_TRUE(RegisterObjectPlugin(kMergeObject, "Merge", 0, MergeObject::Alloc, "", nullptr, 0));
    ASSERT_TRUE(RegisterSceneHookPlugin(kListHook, "List", 0, ListHook::Alloc, 0, 0));
    document_ = NewOpenDocument();
    SetActiveDocument(document_);
  }
  void TearDown() override { testmodule::ResetHost(); }

  static BaseDocument* NewOpenDocument() {
    BaseDocument* doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    return doc;
  }

  // Sets the plug-in value before inserting, then inserts op at the top level after pred.
  static BaseObject* AddObject(BaseDocument* doc, const String& name, Int32 value, BaseObject* pred) {
    BaseObject* op = BaseObject::Alloc(kMergeObject);
    op->SetName(name);
    op->GetNodeData<MergeObject>()->value = value;
    doc->InsertObject(op, nullptr, pred);
    return op;
  }

  // Expects the list hook to exist in doc and returns its plug-in data.
  static ListHook& Hook(BaseDocument* doc) { return *doc->FindSceneHook(kListHook)->GetNodeData<ListHook>(); }

  // Top-level names only, so children such as file-child never appear in the list.
  static std::vector<std::string> Names(BaseDocument* doc) {
    std::vector<std::string> names;
    for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext())
      names.push_back(op->GetName().GetStdString());
    return names;
  }

  // A scene file with two objects (the second linking the first, with a child) and hook values 7, 8.
  Filename SaveOtherScene() {
    BaseDocument* other = NewOpenDocument();
    BaseObject* first = AddObject(other, "file-a", 1, nullptr);
    BaseObject* second = AddObject(other, "file-b", 2, first);
    BaseObject* child = BaseObject::Alloc(Onull);
    child->SetName("file-child");
    child->InsertUnder(second);
    second->GetDataInstance()->SetLink(kLinkParameter, first);
    Hook(other).values = {7, 8};
    // 12 differs from the 30 the merge test gives document_, so the merge test can show the file's
    // frame rate is not taken over.
    other->SetFps(12);
    const Filename file((folder_ / "other.spvscene").string());
    EXPECT_TRUE(SaveDocument(other, file));
    KillDocument(other);
    return file;
  }

  testpaths::ScratchDir folder_;
  BaseDocument* document_ = nullptr;
};

TEST_F(DocumentMergeTest, FileObjectsFollowTheDocumentsOwnAndHooksAddWhatTheyRead) {
  const Filename file = SaveOtherScene();
  BaseObject* own = AddObject(document_, "own", 5, nullptr);
  Hook(document_).values = {1};
  // A value in the hook's own container that the merge must leave as it was.
  document_->FindSceneHook(kListHook)->GetDataInstance()->SetInt32(3, 33);
  document_->SetFps(30);

  String error;
  ASSERT_TRUE(MergeDocument(document_, file, SCENEFILTER::OBJECTS, &error)) << error.GetStdString();
  // The file's objects are appended after the document's own, and file-child stays under file-b.
  EXPECT_EQ(Names(document_), (std::vector<std::string>{"own", "file-a", "file-b"}));
  EXPECT_EQ(document_->GetFirstObject(), own);
  BaseObject* fileA = own->GetNext();
  BaseObject* fileB = fileA->GetNext();
  EXPECT_EQ(fileB->GetDocument(), document_);
  ASSERT_NE(fileB->GetDown(), nullptr);
  EXPECT_EQ(fileB->GetDown()->GetName(), "file-child");
  // The link is resolved against document_ and points at the merged file-a, not at any object of
  // the file's document.
  EXPECT_EQ(fileB->GetDataInstance()->GetLink(kLinkParameter, document_), fileA);
  EXPECT_EQ(fileA->GetNodeData<MergeObject>()->value, 1);
  EXPECT_TRUE(HasFlag(fileA->GetNodeData<MergeObject>()->readFlags, SCENEFILTER::MERGESCENE));
  EXPECT_TRUE(HasFlag(fileA->GetNodeData<MergeObject>()->readFlags, SCENEFILTER::OBJECTS));

  ListHook& hook = Hook(document_);
  EXPECT_EQ(hook.values, (std::vector<Int32>{1, 7, 8}));
  EXPECT_TRUE(HasFlag(hook.readFlags, SCENEFILTER::MERGESCENE));
  EXPECT_EQ(hook.documentAtRead, document_);
  EXPECT_EQ(hook.objectsAtRead, 3);  // the file's objects are in the document when the hooks read
  EXPECT_EQ(document_->FindSceneHook(kListHook)->GetDataInstance()->GetInt32(3), 33);
  // The merge leaves the document's frame rate at 30 instead of the file's 12.
  EXPECT_EQ(document_->GetFps(), 30);
}

// Links to groups of the particle system come back linked to the groups read, on a load and on a
// merge (which appends the file's groups to the document's own).
TEST_F(DocumentMergeTest, LinksToParticleGroupsComeBackOnLoadAndMerge) {
  BaseDocument* other = NewOpenDocument();
  ParticleSystem* system = GetParticleSystem(other);
  ASSERT_NE(system, nullptr);
  const auto newGroup = [](ParticleSystem& into, const char* name, ParticleGroup* parent) {
    ParticleGroup* group = into.AllocParticleGroup();
    group->SetName(name);
    into.InsertParticleGroup(group, parent);
    return group;
  };
  ParticleGroup* first = newGroup(*system, "first", nullptr);
  // first-sub goes under first, so second follows a nested group in the file.
  newGroup(*system, "first-sub", first);
  ParticleGroup* second = newGroup(*system, "second", nullptr);
  BaseObject* op = AddObject(other, "linking", 1, nullptr);
  op->GetDataInstance()->SetLink(kLinkParameter, second);
  // A second link points at the system's root group, which the checks below expect under the name
  // All.
  op->GetDataInstance()->SetLink(kLinkParameter + 1, system->GetRootGroup());
  const Filename file((folder_ / "groups.spvscene").string());
  ASSERT_TRUE(SaveDocument(other, file));
  KillDocument(other);

  const auto linkedName = [](BaseObject* linking, Int32 id, BaseDocument* doc) {
    const BaseList2D* linked = linking->GetDataInstance()->GetLink(id, doc);
    return linked ? linked->GetName().GetStdString() : std::string("(none)");
  };
  BaseDocument* loaded = LoadDocument(file, SCENEFILTER::OBJECTS, nullptr);
  ASSERT_NE(loaded, nullptr);
  InsertBaseDocument(loaded);
  EXPECT_EQ(linkedName(loaded->GetFirstObject(), kLinkParameter, loaded), "second");
  EXPECT_EQ(linkedName(loaded->GetFirstObject(), kLinkParameter + 1, loaded), "All");

  // document_ gets a group of its own before the merge, so the file's groups follow it and a link
  // resolved by position alone would point at the wrong group.
  newGroup(*GetParticleSystem(document_), "own", nullptr);
  String error;
  ASSERT_TRUE(MergeDocument(document_, file, SCENEFILTER::OBJECTS, &error)) << error.GetStdString();
  EXPECT_EQ(linkedName(document_->GetFirstObject(), kLinkParameter, document_), "second");
  EXPECT_EQ(linkedName(document_->GetFirstObject(), kLinkParameter + 1, document_), "All");
}

TEST_F(DocumentMergeTest, LoadingIsNoMerge) {
  const Filename file = SaveOtherScene();
  BaseDocument* loaded = LoadDocument(file, SCENEFILTER::OBJECTS, nullptr);
  ASSERT_NE(loaded, nullptr);
  InsertBaseDocument(loaded);
  // A plain load sets MERGESCENE for neither the hook nor the object.
  EXPECT_FALSE(HasFlag(Hook(loaded).readFlags, SCENEFILTER::MERGESCENE));
  EXPECT_FALSE(
      HasFlag(loaded->GetFirstObject()->GetNodeData<MergeObject>()->readFlags, SCENEFILTER::MERGESCENE));
  // A load takes the frame rate from the file.
  EXPECT_EQ(loaded->GetFps(), 12);
}

TEST_F(DocumentMergeTest, FailedMergeKeepsNoneOfTheFilesObjects) {
  const Filename file = SaveOtherScene();
  const auto size = std::filesystem::file_size(file.GetString().GetStdString());
  AddObject(document_, "own", 5, nullptr);
  Hook(document_).values = {1};
  // Cut inside the objects and inside the last hook's block.
  for (const auto cut : {size / 2, size - 2}) {
    // A fresh copy each round, cut to the chosen length.
    std::filesystem::copy_file(file.GetString().GetStdString(), (folder_ / "cut.spvscene").string(),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file((folder_ / "cut.spvscene").string(), cut);
    String error;
    EXPECT_FALSE(
        MergeDocument(document_, Filename((folder_ / "cut.spvscene").string()), SCENEFILTER::NONE, &error))
        << cut;
    EXPECT_FALSE(error.IsEmpty());
    // After either cut, only the document's own object is left at the top level.
    EXPECT_EQ(Names(document_), std::vector<std::string>{"own"}) << cut;
  }
}

TEST_F(DocumentMergeTest, MergeWithoutDocumentOrFileSaysWhy) {
  String error;
  // A null document fails before the file is looked at.
  EXPECT_FALSE(MergeDocument(nullptr, Filename("x"), SCENEFILTER::NONE, &error));
  EXPECT_EQ(error, "no document to merge into");
  const Filename missing((folder_ / "missing.spvscene").string());
  EXPECT_FALSE(MergeDocument(document_, missing, SCENEFILTER::NONE, &error));
  // error is overwritten by the second call, now naming the missing file.
  EXPECT_EQ(error, "cannot open " + missing.GetString());
}

}  // namespace
