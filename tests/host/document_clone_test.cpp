// Copies of documents and objects as the host makes them: the render clone of a document and copy
// and paste of an object into another document.
#include <gtest/gtest.h>

#include <memory>

#include "c4d.h"
#include "host/hostctl.h"
#include "host/hostview.h"
#include "module_fixture.h"

namespace {

// Plug-in ids: SetUp registers the first two, and the refusing-hook test registers the third.
constexpr Int32 kKeyObject = 1999201;
constexpr Int32 kCountingHook = 1999202;
constexpr Int32 kRefusingHook = 1999203;

// An object plug-in whose copies keep its key.
class KeyObject : public ObjectData {
 public:
  static NodeData* Alloc() { return NewObjClear<KeyObject>(); }
  // The key is copied before the base copy, so clones and pasted copies carry it, and the tests
  // use it to tell copies apart.
  Bool CopyTo(NodeData* dest, GeListNode* snode, GeListNode* dnode, COPYFLAGS flags,
              AliasTrans* trans) override {
    static_cast<KeyObject*>(dest)->key = key;
    return ObjectData::CopyTo(dest, snode, dnode, flags, trans);
  }
  Int32 key = 0;
};

// A scene hook that hands a count of its own over to the hook it is copied to.
class CountingHook : public SceneHookData {
 public:
  static NodeData* Alloc() { return NewObjClear<CountingHook>(); }
  // The destination gets count + 100 rather than count, so the test can tell that this CopyTo
  // produced the copied value: 7 becomes 107.
  Bool CopyTo(NodeData* dest, GeListNode*, GeListNode*, COPYFLAGS, AliasTrans*) override {
    static_cast<CountingHook*>(dest)->count = count + 100;
    return true;
  }
  Int32 count = 0;
};

class RefusingHook : public SceneHookData {
 public:
  static NodeData* Alloc() { return NewObjClear<RefusingHook>(); }
  // Always refuses, so cloning any document that holds this hook has to fail.
  Bool CopyTo(NodeData*, GeListNode*, GeListNode*, COPYFLAGS, AliasTrans*) override { return false; }
};

// Frees documents the host never took over, such as clones, when they go out of scope.
struct DocumentFree {
  void operator()(BaseDocument* doc) const { BaseDocument::Free(doc); }
};
using DocumentPtr = std::unique_ptr<BaseDocument, DocumentFree>;

class DocumentCloneTest : public ::testing::Test {
 protected:
  // The host is reset first, so each test starts from the same registrations and one fresh
  // document that is both open and active.
  void SetUp() override {
    testmodule::ResetHost();
    ASSERT_TRUE(RegisterObjectPlugin(kKeyObject, "Key", 0, KeyObject::Alloc, "", nullptr, 0));
    ASSERT_TRUE(RegisterSceneHookPlugin(kCountingHook, "Counting", 0, CountingHook::Alloc, 0, 0));
    document_ = BaseDocument::Alloc();
    ASSERT_NE(document_, nullptr);
    InsertBaseDocument(document_);
    SetActiveDocument(document_);
  }
  void TearDown() override { testmodule::ResetHost(); }

  // Inserting with no parent and no predecessor puts the object first at top level. That is why
  // the clone test adds "second" before "first" and then finds "first" at the front. The result of
  // Alloc is used without a null check.
  BaseObject* AddKeyObject(BaseDocument* doc, Int32 key, const String& name) {
    BaseObject* op = BaseObject::Alloc(kKeyObject);
    op->GetNodeData<KeyObject>()->key = key;
    op->SetName(name);
    doc->InsertObject(op, nullptr, nullptr);
    return op;
  }

  static DocumentPtr Clone(const BaseDocument* doc) {
    // The generic clone is cast back to a document; a failed clone comes back as null.
    return DocumentPtr(static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS::NONE, nullptr)));
  }

  BaseDocument* document_ = nullptr;
};

TEST_F(DocumentCloneTest, CloneCarriesObjectsSettingsAndRenderSettingsAndIsNotOpen) {
  AddKeyObject(document_, 2, "second");
  BaseObject* first = AddKeyObject(document_, 1, "first");
  BaseObject* child = BaseObject::Alloc(Onull);
  child->SetName("child");
  child->InsertUnder(first);
  first->SetMl(MatrixMove(Vector(1, 2, 3)));
  document_->SetFps(25);
  document_->SetTime(BaseTime(2.0));
  document_->GetSettingsInstance(DOCUMENTSETTINGS::GENERAL)->SetInt32(5, 55);
  RenderData* second = RenderData::Alloc();
  second->SetName("Second");
  second->GetDataInstance()->SetInt32(RDATA_XRES, 320);
  document_->InsertRenderData(second, nullptr);
  document_->SetActiveRenderData(second);

  const DocumentPtr clone = Clone(document_);
  ASSERT_NE(clone, nullptr);
  // The clone is not added to the open documents and does not become the active one.
  EXPECT_EQ(GetActiveDocument(), document_);
  for (BaseDocument* open = GetFirstDocument(); open; open = open->GetNext())
    EXPECT_NE(open, clone.get());

  BaseObject* copy = clone->GetFirstObject();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, first);
  EXPECT_EQ(copy->GetName(), "first");
  EXPECT_EQ(copy->GetNodeData<KeyObject>()->key, 1);
  EXPECT_EQ(copy->GetMl(), first->GetMl());
  ASSERT_NE(copy->GetDown(), nullptr);
  EXPECT_EQ(copy->GetDown()->GetName(), "child");
  ASSERT_NE(copy->GetNext(), nullptr);
  EXPECT_EQ(copy->GetNext()->GetName(), "second");
  EXPECT_EQ(copy->GetDocument(), clone.get());

  EXPECT_EQ(clone->GetFps(), 25);
  EXPECT_EQ(clone->GetTime(), BaseTime(2.0));
  EXPECT_EQ(clone->GetSettings(DOCUMENTSETTINGS::GENERAL).GetInt32(5), 55);
  ASSERT_NE(clone->GetActiveRenderData(), nullptr);
  EXPECT_EQ(clone->GetActiveRenderData()->GetName(), "Second");
  EXPECT_EQ(clone->GetActiveRenderData()->GetDataInstance()->GetInt32(RDATA_XRES), 320);
  // The clone holds two render settings: "Second" and the one the document already had.
  Int32 renderSettings = 0;
  for (RenderData* rd = clone->GetFirstRenderData(); rd; rd = rd->GetNext())
    ++renderSettings;
  EXPECT_EQ(renderSettings, 2);
}

TEST_F(DocumentCloneTest, CloneLooksThroughTheActiveViewsCameras) {
  // A document never looked through gives a clone with a new view.
  {
    const DocumentPtr clone = Clone(document_);
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->GetActiveBaseDraw(), nullptr);
    // The default view sits at (0, 0, -1000).
    EXPECT_EQ(clone->GetActiveBaseDraw()->GetMg().off, Vector(0, 0, -1000));
  }
  AddKeyObject(document_, 1, "first");
  BaseObject* camera = BaseObject::Alloc(Ocamera);
  camera->SetMl(MatrixMove(Vector(7, 8, 9)));
  document_->InsertObject(camera, nullptr, nullptr);
  AddKeyObject(document_, 2, "second");
  hostview::AddView(document_);
  document_->SetActiveBaseDraw(1);
  BaseDraw* view = document_->GetActiveBaseDraw();
  hostview::LookAt(view, Vector(100, 200, -300), Vector(0, 0, 0));
  view->GetEditorCamera()->GetDataInstance()->SetFloat(CAMERA_FOCUS, 50.0);
  // A frame from (0, 0) to (319, 239), which is 320 by 240 pixels.
  hostctl::SetViewFrame(view, 0, 0, 319, 239);
  hostview::SetClipRange(view, 2.0, 5000.0);

  // Each pass checks that the camera, frame and clip range are copied. A linked scene camera must
  // resolve to the clone's own copy of the camera, never to the original.
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "scene camera" : "editor camera");
    view->SetSceneCamera(linked ? camera : nullptr);
    const DocumentPtr clone = Clone(document_);
    ASSERT_NE(clone, nullptr);
    BaseDraw* copy = clone->GetActiveBaseDraw();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetEditorCamera()->GetMg(), view->GetEditorCamera()->GetMg());
    EXPECT_EQ(copy->GetEditorCamera()->GetDataInstance()->GetFloat(CAMERA_FOCUS), 50.0);
    EXPECT_EQ(copy->GetMg(), view->GetMg());
    Int32 left = 0, top = 0, right = 0, bottom = 0;
    copy->GetFrame(&left, &top, &right, &bottom);
    EXPECT_EQ(right, 319);
    EXPECT_EQ(bottom, 239);
    EXPECT_EQ(copy->GetNearClip(), 2.0);
    EXPECT_EQ(copy->GetFarClip(), 5000.0);
    BaseObject* const linkedCopy = copy->GetSceneCamera(clone.get());
    if (linked) {
      ASSERT_NE(linkedCopy, nullptr);
      EXPECT_NE(linkedCopy, camera);
      EXPECT_EQ(linkedCopy->GetDocument(), clone.get());
      EXPECT_EQ(linkedCopy->GetMg().off, Vector(7, 8, 9));
    } else {
      EXPECT_EQ(linkedCopy, nullptr);
    }
  }
}

TEST_F(DocumentCloneTest, SceneHooksHandOverWhatTheirCopyToGives) {
  BaseSceneHook* hook = document_->FindSceneHook(kCountingHook);
  ASSERT_NE(hook, nullptr);
  hook->GetNodeData<CountingHook>()->count = 7;
  // The container value is copied even though CountingHook's CopyTo never touches it, while count
  // comes only from that CopyTo.
  hook->GetDataInstance()->SetInt32(1, 11);
  const DocumentPtr clone = Clone(document_);
  ASSERT_NE(clone, nullptr);
  BaseSceneHook* cloneHook = clone->FindSceneHook(kCountingHook);
  ASSERT_NE(cloneHook, nullptr);
  EXPECT_NE(cloneHook, hook);
  EXPECT_EQ(cloneHook->GetNodeData<CountingHook>()->count, 107);
  EXPECT_EQ(cloneHook->GetDataInstance()->GetInt32(1), 11);
  EXPECT_EQ(hook->GetNodeData<CountingHook>()->count, 7);
}

TEST_F(DocumentCloneTest, HookThatRefusesItsCopyFailsTheCloneWithoutLeaks) {
  ASSERT_TRUE(RegisterSceneHookPlugin(kRefusingHook, "Refusing", 0, RefusingHook::Alloc, 0, 0));
  // The hook was registered after SetUp, and this document is allocated afterwards to carry it.
  BaseDocument* withRefusingHook = BaseDocument::Alloc();
  InsertBaseDocument(withRefusingHook);
  AddKeyObject(withRefusingHook, 1, "one");
  const Int64 liveBefore = hostctl::LiveAllocationCount();
  // The clone must fail, and whatever it had allocated must be freed again, so the live count
  // returns to where it was.
  EXPECT_EQ(Clone(withRefusingHook), nullptr);
  EXPECT_EQ(hostctl::LiveAllocationCount(), liveBefore);
}

TEST_F(DocumentCloneTest, CloneWithoutMemoryAnswersNull) {
  AddKeyObject(document_, 1, "one");
  const Int64 liveBefore = hostctl::LiveAllocationCount();
  // Each pass injects an allocation failure at a different point. A clone that survives it is
  // skipped, and one that fails must have released everything it made.
  for (Int64 skip = 0; skip < 6; ++skip) {
    hostctl::FailAllocations(skip);
    const DocumentPtr clone = Clone(document_);
    hostctl::ClearAllocationFailures();
    if (clone) continue;  // that allocation was one the clone can do without
    EXPECT_EQ(hostctl::LiveAllocationCount(), liveBefore) << skip;
  }
}

TEST_F(DocumentCloneTest, PastedCopyBecomesTheFirstObjectOfTheOtherDocument) {
  BaseObject* original = AddKeyObject(document_, 9, "original");
  BaseObject* child = BaseObject::Alloc(Onull);
  child->InsertUnder(original);
  BaseDocument* other = BaseDocument::Alloc();
  InsertBaseDocument(other);
  AddKeyObject(other, 1, "resident");

  // The pasted copy goes in front of "resident", keeps its key and child, and leaves the original
  // first in its own document.
  BaseObject* pasted = hostctl::CopyPasteObject(original, other);
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(other->GetFirstObject(), pasted);
  EXPECT_EQ(pasted->GetDocument(), other);
  EXPECT_EQ(pasted->GetNodeData<KeyObject>()->key, 9);
  EXPECT_NE(pasted->GetDown(), nullptr);
  EXPECT_EQ(document_->GetFirstObject(), original);
  // A null source or a null target document gives null.
  EXPECT_EQ(hostctl::CopyPasteObject(nullptr, other), nullptr);
  EXPECT_EQ(hostctl::CopyPasteObject(original, nullptr), nullptr);
}

}  // namespace
