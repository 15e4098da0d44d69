// The host services the point-cloud object relies on at work: caches built from generators while
// they are dirty, tags, the event loop with core messages and timers, host icons, views with cameras,
// and open and merge through the scene loaders.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

// Plugin ids for these tests: SetUp registers kGenerator for every test,
// SceneLoaderHostTest::SetUp registers kLoader, and the event-loop test registers its message
// plugin under kRelay.
constexpr Int32 kGenerator = 1999201;
constexpr Int32 kRelay = 1999202;
constexpr Int32 kLoader = 1999203;

// Answers a fresh null object with one point object below it on every call, unless asked to keep
// its cache.
class CountingGenerator : public ObjectData {
 public:
  // Allocation hook given to RegisterObjectPlugin in SetUp; the host calls it to make the node
  // data behind each object allocated with kGenerator.
  static NodeData* Alloc() { return NewObjClear<CountingGenerator>(); }
  // Number of GetVirtualObjects calls since SetUp set it to 0; the tests read it to tell whether a
  // pass rebuilt the cache.
  static inline Int32 calls = 0;
  // When true, GetVirtualObjects hands back the current cache instead of building a new one; SetUp
  // resets it to false.
  static inline Bool keep = false;
  // Counts the call before anything else, so a kept cache still counts as a call. Otherwise it
  // builds a null with one point object below it; the first test checks that the host marks both
  // nodes with op as their cache parent.
  BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override {
    ++calls;
    if (keep) return op->GetCache(hh);
    BaseObject* made = BaseObject::Alloc(Onull);
    if (made) BaseObject::Alloc(Opoint)->InsertUnder(made);
    return made;
  }
};

// Counts its core messages and asks for a timer once it saw a change.
class TimerProbe : public MessageData {
 public:
  // Points at the running test's vector; while it is nullptr, messages go unrecorded. TearDown
  // clears it so that a later test cannot write into a vector that no longer exists.
  static inline std::vector<Int32>* seen = nullptr;
  // The host reads this after each message. EVMSG_CHANGE sets it to 100, so the same pump also
  // sends MSG_TIMER_EVENT. That message sets it back to 0, so the next pump sends nothing (seen
  // stays at 2 entries).
  Int32 GetTimer() override { return timer_; }
  Bool CoreMessage(Int32 id, const BaseContainer&) override {
    if (seen) seen->push_back(id);
    timer_ = id == EVMSG_CHANGE ? 100 : 0;
    return true;
  }

 private:
  Int32 timer_ = 0;
};

// Takes files ending in .probe; puts one null object named after the file into the document it is
// given and answers NONE.
class ProbeLoader : public SceneLoaderData {
 public:
  static NodeData* Alloc() { return NewObjClear<ProbeLoader>(); }
  // Size that the last Identify call was given, or -1 if none came yet. The open test expects 1024
  // for a 3000-byte file.
  static inline Int32 probeSize = -1;
  // Accepts on the suffix alone and ignores the file's bytes; it records the size first, so
  // probeSize is set even for refused files.
  Bool Identify(BaseSceneLoader*, const Filename& name, UChar*, Int32 size) override {
    probeSize = size;
    return name.GetSuffix() == String("probe");
  }
  // Names the null after the file name with its suffix, e.g. "cloud.probe", which the open test
  // reads back as the document's first object.
  FILEERROR Load(BaseSceneLoader*, const Filename& name, BaseDocument* doc, SCENEFILTER, String*,
                 BaseThread*) override {
    BaseObject* op = BaseObject::Alloc(Onull);
    op->SetName(name.GetFile().GetString());
    doc->InsertObject(op, nullptr, nullptr);
    return FILEERROR::NONE;
  }
};

// Gives each test a reset host with the counting generator registered and a fresh, active document
// in doc_.
class ObjectAtWorkHostTest : public ::testing::Test {
 protected:
  // ResetHost comes first so that the registration and the document below land in an empty host;
  // the static counters are reset because they outlive each test.
  void SetUp() override {
    testmodule::ResetHost();
    CountingGenerator::calls = 0;
    CountingGenerator::keep = false;
    ASSERT_TRUE(RegisterObjectPlugin(kGenerator, "Generator", OBJECT_GENERATOR, CountingGenerator::Alloc, "",
                                     nullptr, 0));
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    // The new active document asked for its evaluation; the tests start from a quiet event loop.
    hostctl::ClearPendingEvents();
  }
  // Clears the probe's pointer before the reset, so no message sent during teardown is pushed into
  // the test's vector.
  void TearDown() override {
    TimerProbe::seen = nullptr;
    testmodule::ResetHost();
  }
  BaseDocument* doc_ = nullptr;
};

// ---- caches ----

TEST_F(ObjectAtWorkHostTest, GeneratorBuildsItsCacheOnlyWhileDirty) {
  BaseObject* op = BaseObject::Alloc(kGenerator);
  doc_->InsertObject(op, nullptr, nullptr);
  // A freshly inserted generator has no cache yet, so CheckCache reports that one must be built.
  EXPECT_TRUE(op->CheckCache(nullptr));
  doc_->ExecutePasses(nullptr, true, true, true, 0);
  EXPECT_EQ(CountingGenerator::calls, 1);
  BaseObject* cache = op->GetCache();
  ASSERT_NE(cache, nullptr);
  // The host marks the returned null and its point child alike with the generator as their cache
  // parent.
  EXPECT_EQ(cache->GetCacheParent(), op);
  EXPECT_EQ(cache->GetDown()->GetCacheParent(), op);
  // Building the cache clears the dirty flags, and only the first pass calls the generator; the
  // second pass below finds nothing dirty.
  EXPECT_FALSE(op->IsDirty(DIRTYFLAGS::DATA | DIRTYFLAGS::MATRIX));
  EXPECT_FALSE(op->CheckCache(nullptr));

  doc_->ExecutePasses(nullptr, true, true, true, 0);
  EXPECT_EQ(CountingGenerator::calls, 1);

  // The move marks only MATRIX as dirty, yet the next pass still rebuilds: calls goes from 1 to 2.
  op->SetMl(MatrixMove(Vector(1, 0, 0)));
  EXPECT_TRUE(op->IsDirty(DIRTYFLAGS::MATRIX));
  EXPECT_FALSE(op->IsDirty(DIRTYFLAGS::DATA));
  // The count is taken while the old two-object cache is alive; the rebuild adds two objects, so
  // an unchanged count means the old pair was freed.
  const Int64 live = hostctl::LiveAllocationCount();
  doc_->ExecutePasses(nullptr, true, true, true, 0);
  EXPECT_EQ(CountingGenerator::calls, 2);
  EXPECT_NE(op->GetCache(), nullptr);
  EXPECT_EQ(hostctl::LiveAllocationCount(), live);  // the previous cache was freed

  // The generator returns the cache it already has, so the host must keep that same pointer and
  // must not free it.
  CountingGenerator::keep = true;
  op->SetDirty(DIRTYFLAGS::DATA);
  BaseObject* kept = op->GetCache();
  doc_->ExecutePasses(nullptr, true, true, true, 0);
  EXPECT_EQ(op->GetCache(), kept);
}

TEST_F(ObjectAtWorkHostTest, DisabledGeneratorsAndPlainObjectsBuildNoCache) {
  BaseObject* op = BaseObject::Alloc(kGenerator);
  BaseObject* plain = BaseObject::Alloc(Onull);
  doc_->InsertObject(op, nullptr, nullptr);
  doc_->InsertObject(plain, nullptr, nullptr);
  // With deform mode off, the pass skips the generator entirely: calls stays 0 and no cache is
  // made. The plain null never gets one because it is not a generator.
  op->SetDeformMode(false);
  doc_->ExecutePasses(nullptr, true, true, true, 0);
  EXPECT_EQ(CountingGenerator::calls, 0);
  EXPECT_EQ(plain->GetCache(), nullptr);
  EXPECT_EQ(op->GetCache(), nullptr);
}

TEST_F(ObjectAtWorkHostTest, FreeingAnObjectFreesItsCachesAndTags) {
  // Taken before op exists, so a matching count after Free means that op, its generator cache, the
  // deform cache and both tags were all released.
  const Int64 live = hostctl::LiveAllocationCount();
  BaseObject* op = BaseObject::Alloc(kGenerator);
  doc_->InsertObject(op, nullptr, nullptr);
  doc_->ExecutePasses(nullptr, true, true, true, 0);
  hostctl::SetDeformCache(op, BaseObject::Alloc(Opoint));
  BaseTag* first = op->MakeTag(Tprotection);
  // Passing first as the predecessor places the new tag right after it in the tag list.
  BaseTag* second = op->MakeTag(Tvertexcolor, first);
  EXPECT_EQ(op->GetFirstTag(), first);
  EXPECT_EQ(first->GetNext(), second);
  EXPECT_EQ(op->GetTag(Tvertexcolor), second);
  EXPECT_EQ(second->GetObject(), op);
  // Index 1 asks for a second vertex-color tag, and op has only one.
  EXPECT_EQ(op->GetTag(Tvertexcolor, 1), nullptr);
  BaseObject::Free(op);
  EXPECT_EQ(hostctl::LiveAllocationCount(), live);
}

// ---- event loop ----

TEST_F(ObjectAtWorkHostTest, PumpSendsTheChangeAfterEventAddAndThenTheTimers) {
  std::vector<Int32> seen;
  TimerProbe::seen = &seen;
  ASSERT_TRUE(RegisterMessagePlugin(kRelay, "", 0, NewObjClear<TimerProbe>()));
  // With no EventAdd, a pump delivers nothing.
  hostctl::PumpCoreMessages();
  EXPECT_TRUE(seen.empty());
  EventAdd();
  EXPECT_EQ(hostctl::PendingEvents(), 1);
  hostctl::PumpCoreMessages();
  // One pump delivers the change and then the timer the probe asked for; afterwards the queue is
  // empty, and a third pump adds nothing.
  EXPECT_EQ(seen, (std::vector<Int32>{EVMSG_CHANGE, MSG_TIMER_EVENT}));
  EXPECT_EQ(hostctl::PendingEvents(), 0);
  hostctl::PumpCoreMessages();
  EXPECT_EQ(seen.size(), 2u);
}

// A document that becomes active (a loaded scene, another open document) gets its caches built by
// the next pass of the event loop, as after any change; staying active asks for nothing.
TEST_F(ObjectAtWorkHostTest, ADocumentThatBecomesActiveIsEvaluated) {
  BaseObject* op = BaseObject::Alloc(kGenerator);
  BaseDocument* other = BaseDocument::Alloc();
  other->InsertObject(op, nullptr, nullptr);
  InsertBaseDocument(other);
  // Inserting the document may already queue events; they are cleared so that only the request
  // made by SetActiveDocument is counted.
  hostctl::ClearPendingEvents();
  SetActiveDocument(other);
  EXPECT_EQ(hostctl::PendingEvents(), 1);
  hostctl::PumpCoreMessages();
  EXPECT_EQ(CountingGenerator::calls, 1);
  // Making the already active document active again queues nothing.
  SetActiveDocument(other);
  EXPECT_EQ(hostctl::PendingEvents(), 0);
  // With every document closed, inserting a new one queues one evaluation.
  hostctl::CloseAllDocuments();
  hostctl::ClearPendingEvents();
  InsertBaseDocument(BaseDocument::Alloc());
  EXPECT_EQ(hostctl::PendingEvents(), 1);
}

TEST_F(ObjectAtWorkHostTest, PumpBuildsTheActiveDocumentsCaches) {
  BaseObject* op = BaseObject::Alloc(kGenerator);
  doc_->InsertObject(op, nullptr, nullptr);
  // A parameter change made the way a user makes it queues an evaluation, and the next pump builds
  // the generator's cache.
  ASSERT_TRUE(hostctl::SetParameterLikeUser(op, DescID(5), GeData(1.0)));
  hostctl::PumpCoreMessages();
  EXPECT_EQ(CountingGenerator::calls, 1);
}

TEST_F(ObjectAtWorkHostTest, CalledCommandsAreRecorded) {
  // The host records the ids in the order they were called.
  CallCommand(12163);
  CallCommand(5);
  EXPECT_EQ(hostctl::CalledCommands(), (std::vector<Int32>{12163, 5}));
}

// ---- icons and bitmaps ----

TEST_F(ObjectAtWorkHostTest, PickIconIsABitmapAreaWithPixelAccess) {
  IconData icon;
  ASSERT_TRUE(GetIcon(RESOURCEIMAGE_PICKSESSION, &icon));
  ASSERT_NE(icon.bmp, nullptr);
  EXPECT_GT(icon.w, 0);
  // Icon coordinates are absolute in the shared bitmap. The part starts at (x+1, y+2), so its
  // pixel (2,1) is bitmap pixel (x+3, y+3), which the comparison below checks.
  BaseBitmap* part = icon.bmp->GetClonePart(icon.x + 1, icon.y + 2, 4, 3);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetBw(), 4);
  EXPECT_EQ(part->GetBh(), 3);
  UInt16 a[3], b[3];
  part->GetPixel(2, 1, &a[0], &a[1], &a[2]);
  icon.bmp->GetPixel(icon.x + 3, icon.y + 3, &b[0], &b[1], &b[2]);
  EXPECT_EQ(std::vector<UInt16>(a, a + 3), std::vector<UInt16>(b, b + 3));
  BaseBitmap::Free(part);
  EXPECT_EQ(icon.bmp->GetClonePart(icon.w, 0, 5, 5), nullptr);
  // An unknown id fails; SetIconMissing then makes a known icon fail too, until it is switched
  // back.
  EXPECT_FALSE(GetIcon(4711, &icon));
  hostctl::SetIconMissing(RESOURCEIMAGE_PICKSESSION, true);
  EXPECT_FALSE(GetIcon(RESOURCEIMAGE_PICKSESSION, &icon));
  hostctl::SetIconMissing(RESOURCEIMAGE_PICKSESSION, false);
}

// ---- views ----

TEST_F(ObjectAtWorkHostTest, ViewLooksThroughTheSceneCameraWhileItIsInTheDocument) {
  // A new document has exactly one view. It is both the active view and the render view, and with
  // no scene camera its matrix is the editor camera's.
  BaseDraw* view = doc_->GetActiveBaseDraw();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(doc_->GetRenderBaseDraw(), view);
  EXPECT_EQ(doc_->GetBaseDrawCount(), 1);
  ASSERT_NE(view->GetEditorCamera(), nullptr);
  EXPECT_EQ(view->GetSceneCamera(doc_), nullptr);
  EXPECT_EQ(view->GetMg(), view->GetEditorCamera()->GetMg());

  BaseObject* camera = BaseObject::Alloc(Ocamera);
  camera->SetMl(MatrixMove(Vector(0, 100, 0)));
  doc_->InsertObject(camera, nullptr, nullptr);
  // The camera sits at y = 100, so once it is set the view's matrix offset is (0, 100, 0).
  view->SetSceneCamera(camera);
  EXPECT_EQ(view->GetSceneCamera(doc_), camera);
  EXPECT_EQ(view->GetMg().off, Vector(0, 100, 0));
  // Freeing the camera removes it from the document; the view then reports no scene camera and
  // falls back to the editor camera.
  BaseObject::Free(camera);
  EXPECT_EQ(view->GetSceneCamera(doc_), nullptr);
  EXPECT_EQ(view->GetViewCamera(), view->GetEditorCamera());

  Int32 l = 0, t = 0, r = 0, b = 0;
  // GetFrame returns exactly the bounds the test set.
  hostctl::SetViewFrame(view, 0, 0, 319, 239);
  view->GetFrame(&l, &t, &r, &b);
  EXPECT_EQ(std::vector<Int32>({l, t, r, b}), (std::vector<Int32>{0, 0, 319, 239}));
}

// ---- open and merge ----

class SceneLoaderHostTest : public ObjectAtWorkHostTest {
 protected:
  void SetUp() override {
    // The base SetUp resets the host and registers the generator first, so the loader is added to
    // that fresh host.
    ObjectAtWorkHostTest::SetUp();
    ASSERT_TRUE(RegisterSceneLoaderPlugin(kLoader, "Probe Loader", 0, ProbeLoader::Alloc, ""));
  }
  // Writes the content to a file in the scratch directory and returns its full path, giving the
  // loaders a real file to inspect.
  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = (scratch_ / name).string();
    std::ofstream(path) << content;
    return path;
  }
  testpaths::ScratchDir scratch_;
};

TEST_F(SceneLoaderHostTest, OpenOffersTheFileToTheLoadersAndOpensTheirDocument) {
  const std::string path = Write("cloud.probe", std::string(3000, 'x'));
  String error;
  // Opening creates a new document and makes it active; doc_ stays where it was.
  ASSERT_TRUE(LoadFile(Filename(String(path)), &error)) << error.GetStdString();
  // Identify is offered 1024 bytes for this 3000-byte file.
  EXPECT_EQ(ProbeLoader::probeSize, 1024);
  BaseDocument* opened = GetActiveDocument();
  ASSERT_NE(opened, doc_);
  ASSERT_NE(opened->GetFirstObject(), nullptr);
  EXPECT_EQ(opened->GetFirstObject()->GetName(), String("cloud.probe"));
}

TEST_F(SceneLoaderHostTest, MergeLoadsIntoTheOpenDocument) {
  const std::string path = Write("more.probe", "x");
  // Merging inserts the loader's null into doc_ and leaves doc_ as the active document.
  ASSERT_TRUE(MergeFile(doc_, Filename(String(path)), SCENEFILTER::OBJECTS));
  ASSERT_NE(doc_->GetFirstObject(), nullptr);
  EXPECT_EQ(GetActiveDocument(), doc_);
}

TEST_F(SceneLoaderHostTest, FilesNoLoaderTakesAreRefused) {
  String error;
  // The .e57 suffix is refused by ProbeLoader, and the error names the full path. A .probe path
  // with no file behind it is refused as well, and so is a merge into a null document.
  EXPECT_FALSE(LoadFile(Filename(String(Write("cloud.e57", "x"))), &error));
  EXPECT_EQ(error, "no scene loader takes " + String((scratch_ / "cloud.e57").string()));
  EXPECT_FALSE(LoadFile(Filename(String((scratch_ / "missing.probe").string())), &error));
  EXPECT_FALSE(MergeFile(nullptr, Filename("x.probe"), SCENEFILTER::OBJECTS, &error));
  // None of the refused calls changed the active document.
  EXPECT_EQ(GetActiveDocument(), doc_);
}

TEST_F(SceneLoaderHostTest, OpenReadsTheHostsOwnSceneFiles) {
  BaseObject* op = BaseObject::Alloc(Onull);
  op->SetName("saved");
  doc_->InsertObject(op, nullptr, nullptr);
  const std::string path = (scratch_ / "scene.scn").string();
  // The .scn suffix is refused by ProbeLoader, so the file comes back through the host's own scene
  // format, and the object keeps its name "saved".
  ASSERT_TRUE(SaveDocument(doc_, Filename(String(path))));
  ASSERT_TRUE(LoadFile(Filename(String(path))));
  ASSERT_NE(GetActiveDocument(), doc_);
  EXPECT_EQ(GetActiveDocument()->GetFirstObject()->GetName(), String("saved"));
}

}  // namespace
