// Saving and loading documents: the object tree with plug-in data, links, render settings, settings,
// scene-hook data, and loads of truncated or damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "test_paths.h"

namespace {

// Plug-in ids plus the levels given at registration; Read receives the registered level back on
// load, and the tests compare it with the readLevel each plug-in records.
constexpr Int32 kPayloadObject = 1999001;
constexpr Int32 kStoreHook = 1999002;
constexpr Int32 kGreedyHook = 1999003;
constexpr Int32 kObjectLevel = 3;
constexpr Int32 kHookLevel = 5;
// PayloadObject::Init sets this container id to 1.0 on every new object; SaveScene removes it from
// Cloud only, so after a load its absence on Cloud and presence on Grandchild show whose container
// won.
constexpr Int32 kInitParameter = 900;

// An object plug-in that keeps a key and a label of its own in the scene file.
class PayloadObject : public ObjectData {
 public:
  static NodeData* Alloc() { return NewObjClear<PayloadObject>(); }
  // Static switches shared by every PayloadObject; TearDown resets both so a test that sets one
  // cannot make a later test's save or load fail.
  static inline Bool failReads = false;
  static inline Bool failWrites = false;

  // Runs when the object is allocated, before any Read on load, so the value set here is only
  // still present if the stored container did not replace this one.
  Bool Init(GeListNode* node) override {
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetFloat(kInitParameter, 1.0);
    return true;
  }
  // Writes key and then label; the chain stops at the first failed write, and with failWrites set
  // it reports false at once, which SaveDocument turns into its "cannot write the data of object"
  // error.
  Bool Write(GeListNode*, HyperFile* hf) override {
    return !failWrites && hf->WriteInt32(key) && hf->WriteString(label);
  }
  // The level is recorded before anything can fail, so even a refused read leaves it behind;
  // fields are read in the order Write wrote them.
  Bool Read(GeListNode*, HyperFile* hf, Int32 level) override {
    readLevel = level;
    return !failReads && hf->ReadInt32(&key) && hf->ReadString(&label);
  }

  // -1 and an empty label until a test sets them or Read fills them; readLevel stays -1 if Read
  // never ran.
  Int32 key = -1;
  String label;
  Int32 readLevel = -1;
};

// A scene hook that stores an array of values, much like a point store.
class StoreHook : public SceneHookData {
 public:
  static NodeData* Alloc() { return NewObjClear<StoreHook>(); }

  // Writes a version word 2, the count, count 8-byte reals, the code and the matrix; Read consumes
  // the same items in the same order, and documentAtWrite keeps the document the stream reports so
  // SaveScene can compare it with the saved one.
  Bool Write(GeListNode*, HyperFile* hf) override {
    documentAtWrite = hf->GetDocument();
    const auto count = static_cast<Int32>(values.size());
    return hf->WriteInt32(2) && hf->WriteInt32(count) &&
           hf->WriteArray(values.data(), HYPERFILEARRAY::REAL, 8, count) && hf->WriteUInt16(code) &&
           hf->WriteMatrix(frame);
  }
  // objectsPresentAtRead notes whether the document already holds objects while the hook reads,
  // which is how a test shows hook data is read after the object tree.
  Bool Read(GeListNode*, HyperFile* hf, Int32 level) override {
    readLevel = level;
    const BaseDocument* doc = hf->GetDocument();
    objectsPresentAtRead = doc && doc->GetFirstObject();
    // The version word is read to keep the stream position in step with Write but its value is not
    // checked.
    Int32 version = 0;
    Int32 count = 0;
    if (!hf->ReadInt32(&version) || !hf->ReadInt32(&count)) return false;
    // A careful reader checks a count against the stream before it allocates for it.
    if (count < 0 || count > hf->GetRemaining() / 8) return false;
    // Reading into a local vector and moving it into values only after every read succeeded leaves
    // values as they were when the array, code or matrix read fails. With 24 bytes left, for
    // example, any count above 3 was already refused by the check above.
    std::vector<Float> read(static_cast<size_t>(count));
    if (!hf->ReadArray(read.data(), HYPERFILEARRAY::REAL, 8, count) || !hf->ReadUInt16(&code) ||
        !hf->ReadMatrix(&frame))
      return false;
    values = std::move(read);
    return true;
  }

  std::vector<Float> values;
  UInt16 code = 0;
  Matrix frame;
  // Set by Write only; stays null if the hook was never written.
  const BaseDocument* documentAtWrite = nullptr;
  Int32 readLevel = -1;
  Bool objectsPresentAtRead = false;
};

// A scene hook whose reader runs past the end of its data and then answers false.
class GreedyHook : public SceneHookData {
 public:
  static NodeData* Alloc() { return NewObjClear<GreedyHook>(); }
  // Writes a single Int32, so the second read in Read has no data of this hook left to consume.
  Bool Write(GeListNode*, HyperFile* hf) override { return hf->WriteInt32(1); }
  // The second read asks for more than the one Int32 written and the chain answers false; the load
  // tests expect the loader to go on to the next hook's data regardless.
  Bool Read(GeListNode*, HyperFile* hf, Int32) override {
    readCalled = true;
    return hf->ReadInt32(nullptr) && hf->ReadInt32(nullptr);
  }
  Bool readCalled = false;
};

// A scene hook that keeps its data in nested blocks of its own and refuses it inside the inner one.
class NestingHook : public SceneHookData {
 public:
  static NodeData* Alloc() { return NewObjClear<NestingHook>(); }
  // Block 1 holds 1, then block 2 holding 2, then 3; the first EndWriteBlock closes the inner
  // block 2, so 3 lands in block 1 after it.
  Bool Write(GeListNode*, HyperFile* hf) override {
    return hf->BeginWriteBlock(1, 0) && hf->WriteInt32(1) && hf->BeginWriteBlock(2, 0) && hf->WriteInt32(2) &&
           hf->EndWriteBlock() && hf->WriteInt32(3) && hf->EndWriteBlock();
  }
  // Enters both blocks and answers false with both still open, so the loader has to move past the
  // remainder of the outer block to find the greedy and store hooks' data that follows.
  Bool Read(GeListNode*, HyperFile* hf, Int32) override {
    readCalled = true;
    return hf->BeginReadBlock(nullptr, nullptr) && hf->ReadInt32(nullptr) &&
           hf->BeginReadBlock(nullptr, nullptr) && false;
  }
  Bool readCalled = false;
};

// Deleter for documents that were loaded but never inserted into the open documents, so each one
// is released with BaseDocument::Free when its LoadedDocument goes out of scope.
struct DocumentFree {
  void operator()(BaseDocument* doc) const { BaseDocument::Free(doc); }
};
using LoadedDocument = std::unique_ptr<BaseDocument, DocumentFree>;

// ASSERT_TRUE here returns from this helper only; the calling test still records the failure but
// keeps running.
void RegisterHooks() {
  // The greedy hook has the higher priority, so its data comes first in the file.
  ASSERT_TRUE(RegisterSceneHookPlugin(kGreedyHook, "Greedy", 0, GreedyHook::Alloc, 10, 1));
  // kHookLevel is the level StoreHook::Read must see on load; its priority 0 places its data after
  // the greedy hook's.
  ASSERT_TRUE(RegisterSceneHookPlugin(kStoreHook, "Store", 0, StoreHook::Alloc, 0, kHookLevel));
}

// kObjectLevel is the level PayloadObject::Read receives, checked against readLevel after a load.
void RegisterPayloadObject() {
  ASSERT_TRUE(
      RegisterObjectPlugin(kPayloadObject, "Payload", 0, PayloadObject::Alloc, "", nullptr, kObjectLevel));
}

// Pre-order search of op, its children and every following sibling; returns the first object
// called name or null. Names are unique in these scenes, so the first match is the only one.
BaseObject* FindObject(BaseObject* op, const String& name) {
  for (; op; op = op->GetNext()) {
    if (op->GetName() == name) return op;
    if (BaseObject* below = FindObject(op->GetDown(), name)) return below;
  }
  return nullptr;
}

// Appends each object's name with its depth in pre-order, children before the next sibling; Cloud
// > Child > Grandchild gives (Cloud,0), (Child,1), (Grandchild,2).
void Outline(const BaseObject* op, int depth, std::vector<std::pair<std::string, int>>& out) {
  for (; op; op = op->GetNext()) {
    out.emplace_back(op->GetName().GetStdString(), depth);
    Outline(op->GetDown(), depth + 1, out);
  }
}

std::vector<std::pair<std::string, int>> Outline(const BaseDocument* doc) {
  std::vector<std::pair<std::string, int>> out;
  Outline(doc->GetFirstObject(), 0, out);
  return out;
}

// A null node gives null instead of a dereference, so a hook missing from a document shows up as a
// failed ASSERT_NE rather than a crash.
template <typename T>
T* DataOf(const GeListNode* node) {
  return node ? node->GetNodeData<T>() : nullptr;
}

// Every test starts with PayloadObject and both hooks registered; TearDown closes all documents
// before clearing the registry and resets the static failure switches, so no state carries into
// the next test.
class DocumentIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPayloadObject();
    RegisterHooks();
  }
  void TearDown() override {
    hostctl::CloseAllDocuments();
    hostctl::ClearRegistry();
    PayloadObject::failReads = false;
    PayloadObject::failWrites = false;
  }

  // Builds a path inside this test's scratch directory.
  Filename File(const std::string& name) const { return Filename(String((scratch_ / name).string())); }

  static std::vector<UChar> ReadBytes(const Filename& file) {
    std::ifstream in(file.GetString().GetStdString(), std::ios::binary);
    return std::vector<UChar>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Writes only the first count bytes and truncates whatever was there, which is how the
  // truncation test produces each shorter prefix of the same file.
  static void WriteBytes(const Filename& file, const std::vector<UChar>& bytes, size_t count) {
    std::ofstream out(file.GetString().GetStdString(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(count));
  }

  // Loads objects and materials; on failure the result is null and error carries the reason. The
  // document is not inserted into the open documents, and the returned owner frees it.
  static LoadedDocument Load(const Filename& file, String* error) {
    return LoadedDocument(LoadDocument(file, SCENEFILTER::OBJECTS | SCENEFILTER::MATERIALS, error));
  }

  // Appends op as the last child of parent, or as the last top-level object when parent is null,
  // by walking to the end of that list; this keeps creation order, which the Outline expectations
  // and the link test's names depend on.
  static BaseObject* Add(BaseDocument* doc, Int32 type, const char* name, BaseObject* parent = nullptr) {
    BaseObject* op = BaseObject::Alloc(type);
    EXPECT_NE(op, nullptr);
    if (!op) return nullptr;
    op->SetName(name);
    BaseObject* last = parent ? parent->GetDown() : doc->GetFirstObject();
    while (last && last->GetNext())
      last = last->GetNext();
    doc->InsertObject(op, parent, last);
    return op;
  }

  // An open document with a small object tree (links included), two render settings, changed settings
  // and hook data, saved to a file.
  Filename SaveScene() {
    // saved_ stays open after the save, and the link test and ExpectOpenDocumentsUnchanged rely on
    // that; TearDown's CloseAllDocuments releases it.
    saved_ = BaseDocument::Alloc();
    EXPECT_NE(saved_, nullptr);
    InsertBaseDocument(saved_);
    // A second open document supplies Stranger, the target of a link that crosses documents.
    BaseDocument* elsewhere = BaseDocument::Alloc();
    InsertBaseDocument(elsewhere);
    BaseObject* stranger = Add(elsewhere, Onull, "Stranger");

    // Resulting tree: Cloud (Child (Grandchild), Child 2), then Marker at the top level.
    BaseObject* cloud = Add(saved_, kPayloadObject, "Cloud");
    BaseObject* child = Add(saved_, Onull, "Child", cloud);
    BaseObject* grandchild = Add(saved_, kPayloadObject, "Grandchild", child);
    Add(saved_, Onull, "Child 2", cloud);
    BaseObject* marker = Add(saved_, Onull, "Marker");

    // Grandchild keeps its own matrix, so after a load its global matrix must be Cloud's move
    // times Child's scale.
    cloud->SetMl(MatrixMove(Vector(1, 2, 3)));
    child->SetMl(MatrixScale(Vector(2, 2, 2)));
    // Child's modes are moved away from their defaults; Cloud keeps its defaults, so the round
    // trip checks both set and unset modes.
    child->SetDeformMode(false);
    child->SetEditorMode(MODE_OFF);
    child->SetRenderMode(MODE_ON);
    DataOf<PayloadObject>(cloud)->key = 42;
    DataOf<PayloadObject>(cloud)->label = "alpha";
    DataOf<PayloadObject>(grandchild)->key = 7;

    BaseContainer* cloudData = cloud->GetDataInstance();
    // Removing Init's parameter from Cloud only is what lets a load show that the stored container
    // replaces the one Init made.
    cloudData->RemoveData(kInitParameter);
    cloudData->SetFloat(1000, 0.5);
    cloudData->SetLink(1005, marker);  // a link to an object that comes later in the file
    BaseContainer nested;
    // A link inside a sub-container, so links nested in containers must be resolved as well.
    nested.SetLink(1, grandchild);
    cloudData->SetContainer(2000, nested);
    // Custom data that holds its own link to Marker together with a refresh value of 4, both
    // checked after loading.
    cloudData->SetData(3000,
                       GeData(CUSTOMDATATYPE_BITMAPBUTTON, BitmapButtonStruct(marker, DescID(3000), 4)));
    // Marker links back to Cloud, which comes earlier in the file, and to Stranger in the other
    // document.
    marker->GetDataInstance()->SetLink(1, cloud);
    marker->GetDataInstance()->SetLink(2, stranger);

    // Inserted after the document's existing first render data and made active, so a load must
    // restore two render settings in that order with the second one active.
    RenderData* finalRender = RenderData::Alloc();
    finalRender->SetName("Final");
    finalRender->GetDataInstance()->SetInt32(RDATA_XRES, 1920);
    BaseContainer copied;
    copied.SetFloat(1006, 2.5);
    // A sub-container inside the render data; the loaded render data's whole container is compared
    // with this one.
    finalRender->GetDataInstance()->SetContainer(1039908, copied);
    saved_->InsertRenderData(finalRender, saved_->GetFirstRenderData());
    saved_->SetActiveRenderData(finalRender);

    // One changed value in each of three settings categories; the round-trip test compares every
    // category with saved_'s.
    saved_->GetSettingsInstance(DOCUMENTSETTINGS::GENERAL)->SetInt32(1, 5);
    saved_->GetSettingsInstance(DOCUMENTSETTINGS::MODELING)->SetBool(2, true);
    saved_->GetSettingsInstance(DOCUMENTSETTINGS::DOCUMENT)
        ->SetData(3, GeData(CUSTOMDATATYPE_UNITSCALE, UnitScaleData(1.0, DOCUMENT_UNIT::MM)));
    saved_->GetDataInstance()->SetString(1, "note");
    saved_->SetFps(25);
    saved_->SetTime(BaseTime(2.0));

    // Hook data the store hook writes: three reals including a large one, a UInt16 code and a
    // matrix.
    StoreHook* store = DataOf<StoreHook>(saved_->FindSceneHook(kStoreHook));
    EXPECT_NE(store, nullptr);
    store->values = {1.5, -2.0, 1e10};
    store->code = 32633;
    store->frame = MatrixMove(Vector(0, 0, 9));

    const Filename file = File("scene.scn");
    String error;
    // The save must succeed, and StoreHook::Write must have seen saved_ as the stream's document.
    EXPECT_TRUE(SaveDocument(saved_, file, &error)) << error.GetStdString();
    EXPECT_EQ(store->documentAtWrite, saved_);
    return file;
  }

  // A scene file whose document container holds a nil entry for each of ids, in that order: the file
  // of an empty document with the entries spliced into its (empty) document container.
  Filename SceneWithDocumentEntries(const std::vector<Int32>& ids) {
    // FlushAll leaves the document container empty, so the saved file holds a container with count
    // 0 at a known position.
    BaseDocument* doc = BaseDocument::Alloc();
    EXPECT_NE(doc, nullptr);
    doc->GetDataInstance()->FlushAll();
    const Filename file = File("entries.scn");
    // This document is never inserted, so it is freed right away and only the file remains.
    EXPECT_TRUE(SaveDocument(doc, file));
    BaseDocument::Free(doc);

    std::vector<UChar> bytes = ReadBytes(file);
    // Stream header and layout version, then the container's tag, id and count.
    constexpr size_t kContainerAt = 12 + 5;
    constexpr UChar kContainerTag = 19;
    constexpr UChar kGeDataTag = 20;
    // Confirms the layout assumption; a mismatch fails the test here, while bytes.at still throws
    // if the file is shorter than the offset.
    EXPECT_EQ(bytes.at(kContainerAt), kContainerTag);
    const auto count = static_cast<Int32>(ids.size());
    // The count follows the tag byte at 17 and the 4-byte id at 18 to 21, so it sits at bytes 22
    // to 25 and is overwritten in host byte order, like the ids below.
    std::memcpy(bytes.data() + kContainerAt + 5, &count, sizeof(count));
    std::vector<UChar> entries;
    // Each entry takes 9 bytes: the 4-byte id, the data tag and four zero bytes; {5, 9, 5} adds 27
    // bytes.
    for (const Int32 id : ids) {
      const auto* idBytes = reinterpret_cast<const UChar*>(&id);
      entries.insert(entries.end(), idBytes, idBytes + sizeof(id));
      entries.insert(entries.end(), {kGeDataTag, 0, 0, 0, 0});
    }
    // Inserted at byte 26, right after the count, where an empty container's entries would start.
    bytes.insert(bytes.begin() + kContainerAt + 9, entries.begin(), entries.end());
    WriteBytes(file, bytes, bytes.size());
    return file;
  }

  // The open documents are exactly the ones SaveScene opened.
  void ExpectOpenDocumentsUnchanged() const {
    ASSERT_EQ(GetFirstDocument(), saved_);
    ASSERT_NE(saved_->GetNext(), nullptr);
    EXPECT_EQ(saved_->GetNext()->GetNext(), nullptr);
  }

  // Per-test directory that every File() path points into.
  testpaths::ScratchDir scratch_;
  // Set by SaveScene; tests that close all documents set it back to null because it no longer
  // points at an open document.
  BaseDocument* saved_ = nullptr;
};

TEST_F(DocumentIoTest, TheObjectTreeRoundTrips) {
  const Filename file = SaveScene();
  String error;
  const LoadedDocument doc = Load(file, &error);
  ASSERT_NE(doc, nullptr) << error.GetStdString();

  const std::vector<std::pair<std::string, int>> expected{
      {"Cloud", 0}, {"Child", 1}, {"Grandchild", 2}, {"Child 2", 1}, {"Marker", 0}};
  EXPECT_EQ(Outline(doc.get()), expected);

  BaseObject* cloud = FindObject(doc->GetFirstObject(), "Cloud");
  BaseObject* child = FindObject(doc->GetFirstObject(), "Child");
  BaseObject* grandchild = FindObject(doc->GetFirstObject(), "Grandchild");
  ASSERT_TRUE(cloud && child && grandchild);
  EXPECT_EQ(cloud->GetType(), kPayloadObject);
  EXPECT_EQ(child->GetType(), Onull);
  EXPECT_EQ(cloud->GetMl(), MatrixMove(Vector(1, 2, 3)));
  // Grandchild's global matrix is Cloud's move times Child's scale, which holds only if both the
  // matrices and the nesting survived.
  EXPECT_EQ(grandchild->GetMg(), MatrixMove(Vector(1, 2, 3)) * MatrixScale(Vector(2, 2, 2)));
  EXPECT_FALSE(child->GetDeformMode());
  EXPECT_EQ(child->GetEditorMode(), MODE_OFF);
  EXPECT_EQ(child->GetRenderMode(), MODE_ON);
  // Cloud's modes were never set, so they must load as their defaults.
  EXPECT_TRUE(cloud->GetDeformMode());
  EXPECT_EQ(cloud->GetEditorMode(), MODE_UNDEF);

  // The stored container replaces the one Init made; the plug-in data comes from its own block.
  EXPECT_EQ(cloud->GetDataInstance()->GetType(kInitParameter), DA_NIL);
  EXPECT_EQ(cloud->GetDataInstance()->GetFloat(1000), 0.5);
  // Grandchild's container was not touched by SaveScene, so Init's value comes back through the
  // stored container.
  EXPECT_EQ(grandchild->GetDataInstance()->GetFloat(kInitParameter), 1.0);
  const PayloadObject* payload = DataOf<PayloadObject>(cloud);
  EXPECT_EQ(payload->key, 42);
  EXPECT_EQ(payload->label, String("alpha"));
  // Read got the level the object plug-in was registered with.
  EXPECT_EQ(payload->readLevel, kObjectLevel);
  EXPECT_EQ(DataOf<PayloadObject>(grandchild)->key, 7);
}

TEST_F(DocumentIoTest, LinksPointAtTheLoadedObjects) {
  const Filename file = SaveScene();
  String error;
  const LoadedDocument doc = Load(file, &error);
  ASSERT_NE(doc, nullptr) << error.GetStdString();
  BaseObject* cloud = FindObject(doc->GetFirstObject(), "Cloud");
  BaseObject* marker = FindObject(doc->GetFirstObject(), "Marker");
  BaseObject* grandchild = FindObject(doc->GetFirstObject(), "Grandchild");
  ASSERT_TRUE(cloud && marker && grandchild);

  // Links are resolved within the loaded document, including 1005, which points at Marker, an
  // object that comes after Cloud in the file.
  EXPECT_EQ(cloud->GetDataInstance()->GetLink(1005, doc.get()), marker);
  EXPECT_EQ(cloud->GetDataInstance()->GetContainer(2000).GetLink(1, doc.get()), grandchild);
  EXPECT_EQ(marker->GetDataInstance()->GetLink(1, doc.get()), cloud);
  // Links inside custom data: the bitmap button's node.
  const auto* button = static_cast<const BitmapButtonStruct*>(
      cloud->GetDataInstance()->GetCustomDataType(3000, CUSTOMDATATYPE_BITMAPBUTTON));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetNode(), marker);
  EXPECT_EQ(button->GetRefresh(), 4);
  // A link to an object of another document cannot be kept; it loads as an empty link.
  EXPECT_EQ(marker->GetDataInstance()->GetType(2), DA_ALIASLINK);
  EXPECT_EQ(marker->GetDataInstance()->GetLink(2), nullptr);
}

// Every object of a large tree links to another one (earlier, later, deeper, itself); the document, a
// render setting and a scene hook's container link into the tree too, and one object links to an
// object that was deleted before the save.
TEST_F(DocumentIoTest, ManyLinkedObjectsComeBackLinkedToTheirTargets) {
  constexpr int kObjects = 3000;
  BaseDocument* doc = BaseDocument::Alloc();
  ASSERT_NE(doc, nullptr);
  InsertBaseDocument(doc);
  const auto nameOf = [](int i) { return "Object " + std::to_string(i); };
  // Picks a target per object, e.g. object 0 links to 13 and object 1 to (7919 + 13) % 3000 =
  // 1932.
  const auto targetOf = [](int i) { return (i * 7919 + 13) % kObjects; };
  std::vector<BaseObject*> objects;
  for (int i = 0; i < kObjects; ++i) {
    // Runs of children under every tenth object, and a few deep chains.
    BaseObject* parent = i % 10 == 0 || objects.empty() ? nullptr : objects[static_cast<size_t>(i - i % 10)];
    // For i % 500 from 491 to 499 each object goes under the one before, giving chains such as 490
    // > 491 > ... > 499, nine levels below a top-level object.
    if (i % 500 > 490) parent = objects.back();
    objects.push_back(Add(doc, Onull, nameOf(i).c_str(), parent));
    ASSERT_NE(objects.back(), nullptr);
  }
  for (int i = 0; i < kObjects; ++i) {
    BaseContainer* data = objects[static_cast<size_t>(i)]->GetDataInstance();
    data->SetLink(1, objects[static_cast<size_t>(targetOf(i))]);
    BaseContainer nested;
    // The nested link mirrors the index: object 0 links to 2999, and object 2999 links to 0.
    nested.SetLink(1, objects[static_cast<size_t>(kObjects - 1 - i)]);
    data->SetContainer(2, nested);
  }
  objects[7]->GetDataInstance()->SetLink(4, objects[7]);
  // Gone is linked from object 0, then removed and freed before the save, so the loaded link must
  // be empty.
  BaseObject* gone = Add(doc, Onull, "Gone");
  objects.front()->GetDataInstance()->SetLink(3, gone);
  gone->Remove();
  BaseObject::Free(gone);
  // Links from outside the object tree: the document container, the active render data and the
  // store hook's own container.
  doc->GetDataInstance()->SetLink(10, objects.back());
  doc->GetActiveRenderData()->GetDataInstance()->SetLink(11, objects[1234]);
  doc->FindSceneHook(kStoreHook)->GetDataInstance()->SetLink(12, objects[42]);

  const Filename file = File("linked.scn");
  String error;
  ASSERT_TRUE(SaveDocument(doc, file, &error)) << error.GetStdString();
  const LoadedDocument loaded = Load(file, &error);
  ASSERT_NE(loaded, nullptr) << error.GetStdString();

  std::vector<BaseObject*> read;
  // Collects every loaded object; the count must match the created objects, so Gone is not among
  // them.
  for (BaseObject* op = loaded->GetFirstObject(); op; op = hostctl::NextInPreOrder(op, nullptr))
    read.push_back(op);
  ASSERT_EQ(read.size(), objects.size());
  std::map<std::string, BaseObject*> byName;
  for (BaseObject* op : read)
    byName[op->GetName().GetStdString()] = op;
  // Equal sizes show the names are distinct, so lookups by name reach exactly one object each.
  ASSERT_EQ(byName.size(), objects.size());
  // ASSERT_NE inside the lambda returns only from the lambda, so a missing link is reported and
  // the loop goes on to the next object.
  const auto expectLink = [&](const BaseContainer& bc, Int32 id, int target, const std::string& where) {
    const BaseList2D* link = bc.GetLink(id, loaded.get());
    ASSERT_NE(link, nullptr) << where;
    EXPECT_EQ(static_cast<const BaseObject*>(link)->GetName().GetStdString(), nameOf(target)) << where;
  };
  for (int i = 0; i < kObjects; ++i) {
    const BaseContainer& data = *byName.at(nameOf(i))->GetDataInstance();
    expectLink(data, 1, targetOf(i), nameOf(i));
    expectLink(data.GetContainer(2), 1, kObjects - 1 - i, nameOf(i) + " (nested)");
  }
  expectLink(*byName.at(nameOf(7))->GetDataInstance(), 4, 7, "itself");
  EXPECT_EQ(byName.at(nameOf(0))->GetDataInstance()->GetLink(3, loaded.get()), nullptr);
  expectLink(*loaded->GetDataInstance(), 10, kObjects - 1, "document");
  expectLink(*loaded->GetActiveRenderData()->GetDataInstance(), 11, 1234, "render settings");
  expectLink(*loaded->FindSceneHook(kStoreHook)->GetDataInstance(), 12, 42, "scene hook");
}

TEST_F(DocumentIoTest, DocumentValuesRenderSettingsAndSettingsRoundTrip) {
  const Filename file = SaveScene();
  String error;
  const LoadedDocument doc = Load(file, &error);
  ASSERT_NE(doc, nullptr) << error.GetStdString();

  EXPECT_EQ(doc->GetFps(), 25);
  EXPECT_EQ(doc->GetTime(), BaseTime(2.0));
  EXPECT_EQ(doc->GetDataInstance()->GetString(1), String("note"));
  for (const DOCUMENTSETTINGS which :
       {DOCUMENTSETTINGS::GENERAL, DOCUMENTSETTINGS::MODELING, DOCUMENTSETTINGS::DOCUMENT}) {
    // saved_ is still open, so each loaded settings container is compared with the one that was
    // saved.
    EXPECT_EQ(doc->GetSettings(which), saved_->GetSettings(which)) << static_cast<Int32>(which);
  }

  // The document's own first render data followed by Final, which SaveScene inserted after it.
  const RenderData* first = doc->GetFirstRenderData();
  ASSERT_NE(first, nullptr);
  const RenderData* second = first->GetNext();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetNext(), nullptr);
  EXPECT_EQ(first->GetName(), saved_->GetFirstRenderData()->GetName());
  EXPECT_EQ(second->GetName(), String("Final"));
  EXPECT_EQ(*second->GetDataInstance(), *saved_->GetActiveRenderData()->GetDataInstance());
  EXPECT_EQ(doc->GetActiveRenderData(), second);
}

TEST_F(DocumentIoTest, HooksReadAfterTheObjectsAndAGreedyHookDoesNotStopTheLoad) {
  const Filename file = SaveScene();
  String error;
  const LoadedDocument doc = Load(file, &error);
  ASSERT_NE(doc, nullptr) << error.GetStdString();

  const GreedyHook* greedy = DataOf<GreedyHook>(doc->FindSceneHook(kGreedyHook));
  ASSERT_NE(greedy, nullptr);
  // The greedy hook's read ran and failed, yet the load went on and returned a document.
  EXPECT_TRUE(greedy->readCalled);
  const StoreHook* store = DataOf<StoreHook>(doc->FindSceneHook(kStoreHook));
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->values, (std::vector<Float>{1.5, -2.0, 1e10}));
  EXPECT_EQ(store->code, 32633);
  EXPECT_EQ(store->frame, MatrixMove(Vector(0, 0, 9)));
  EXPECT_EQ(store->readLevel, kHookLevel);
  // The store hook found objects in the document when it read, so hook data is read after the
  // object tree.
  EXPECT_TRUE(store->objectsPresentAtRead);
}

TEST_F(DocumentIoTest, AHookThatRefusesInsideANestedBlockDoesNotStopTheLoad) {
  constexpr Int32 kNestingHook = 1999004;
  // The highest priority: its data comes first, before the greedy and the store hook's.
  ASSERT_TRUE(RegisterSceneHookPlugin(kNestingHook, "Nesting", 0, NestingHook::Alloc, 20, 1));
  const Filename file = SaveScene();
  String error;
  const LoadedDocument doc = Load(file, &error);
  ASSERT_NE(doc, nullptr) << error.GetStdString();

  EXPECT_TRUE(DataOf<NestingHook>(doc->FindSceneHook(kNestingHook))->readCalled);
  EXPECT_TRUE(DataOf<GreedyHook>(doc->FindSceneHook(kGreedyHook))->readCalled);
  const StoreHook* store = DataOf<StoreHook>(doc->FindSceneHook(kStoreHook));
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->values, (std::vector<Float>{1.5, -2.0, 1e10}));
  EXPECT_EQ(store->frame, MatrixMove(Vector(0, 0, 9)));
  // All five objects load even though the nesting hook refused its data.
  EXPECT_EQ(Outline(doc.get()).size(), 5u);
}

TEST_F(DocumentIoTest, TheLoadedDocumentIsNamedAfterTheFileAndNotOpened) {
  const Filename file = SaveScene();
  String error;
  const LoadedDocument doc = Load(file, &error);
  ASSERT_NE(doc, nullptr) << error.GetStdString();
  EXPECT_EQ(doc->GetDocumentName(), Filename("scene.scn"));
  EXPECT_EQ(doc->GetDocumentPath(), Filename(String(scratch_.Path().string())));
  // Loading neither inserted the loaded document into the open documents nor changed the ones
  // SaveScene opened.
  ExpectOpenDocumentsUnchanged();
}

TEST_F(DocumentIoTest, DataOfAHookThatIsNoLongerRegisteredIsSkipped) {
  const Filename file = SaveScene();
  hostctl::CloseAllDocuments();
  // CloseAllDocuments has freed saved_; the registry is then refilled without the greedy hook.
  saved_ = nullptr;
  hostctl::ClearRegistry();
  RegisterPayloadObject();
  ASSERT_TRUE(RegisterSceneHookPlugin(kStoreHook, "Store", 0, StoreHook::Alloc, 0, kHookLevel));

  String error;
  const LoadedDocument doc = Load(file, &error);
  ASSERT_NE(doc, nullptr) << error.GetStdString();
  // The greedy hook's data in the file is skipped, and the store hook's data after it still loads.
  EXPECT_EQ(doc->FindSceneHook(kGreedyHook), nullptr);
  EXPECT_EQ(DataOf<StoreHook>(doc->FindSceneHook(kStoreHook))->code, 32633);
}

TEST_F(DocumentIoTest, AnObjectTypeThatIsNotRegisteredFailsTheLoad) {
  const Filename file = SaveScene();
  hostctl::CloseAllDocuments();
  saved_ = nullptr;
  hostctl::ClearRegistry();
  // Only the hooks are registered again, so the payload type in the file is unknown.
  RegisterHooks();

  String error;
  EXPECT_EQ(Load(file, &error), nullptr);
  EXPECT_EQ(error.GetStdString(), "unknown object type 1999001");
  // All documents were closed above, and the failed load did not insert one.
  EXPECT_EQ(GetFirstDocument(), nullptr);
}

TEST_F(DocumentIoTest, AnObjectThatCannotReadItsDataFailsTheLoad) {
  const Filename file = SaveScene();
  PayloadObject::failReads = true;
  String error;
  EXPECT_EQ(Load(file, &error), nullptr);
  // The error names the first payload object in the file, Cloud, and its type.
  EXPECT_EQ(error.GetStdString(), "cannot read the data of object \"Cloud\" (type 1999001)");
  ExpectOpenDocumentsUnchanged();
}

TEST_F(DocumentIoTest, AFailedSaveReportsWhyAndLeavesTheFileAlone) {
  const Filename file = SaveScene();
  const std::vector<UChar> before = ReadBytes(file);
  PayloadObject::failWrites = true;
  String error;
  EXPECT_FALSE(SaveDocument(saved_, file, &error));
  EXPECT_EQ(error.GetStdString(), "cannot write the data of object \"Cloud\" (type 1999001)");
  // The failed save left the earlier file byte for byte as it was.
  EXPECT_EQ(ReadBytes(file), before);

  PayloadObject::failWrites = false;
  // A path inside a folder that does not exist, so the file cannot be opened for writing.
  const Filename unwritable = File("no-such-folder/scene.scn");
  EXPECT_FALSE(SaveDocument(saved_, unwritable, &error));
  EXPECT_EQ(error.GetStdString(), "cannot write " + unwritable.GetString().GetStdString());
}

TEST_F(DocumentIoTest, AContainerWithManyEntriesLoadsInItsOrder) {
  constexpr Int32 kEntries = 200000;
  std::vector<Int32> ids;
  for (Int32 i = 0; i < kEntries; ++i)
    ids.push_back(static_cast<Int32>((Int64(i) * 7919) % 1000003));
  String error;
  const LoadedDocument doc = Load(SceneWithDocumentEntries(ids), &error);
  ASSERT_NE(doc, nullptr) << error.GetStdString();
  const BaseContainer& data = *doc->GetDataInstance();
  ASSERT_EQ(data.GetCount(), kEntries);
  for (Int32 i = 0; i < kEntries; ++i) {
    // GetIndexId returns the id at position i, which must match the order written into the file.
    ASSERT_EQ(data.GetIndexId(i), ids[static_cast<size_t>(i)]) << i;
    ASSERT_NE(data.GetDataPointer(ids[static_cast<size_t>(i)]), nullptr) << i;
  }
}

TEST_F(DocumentIoTest, AContainerThatRepeatsAnIdIsRefused) {
  String error;
  // Id 5 appears twice, and the load refuses the whole file.
  EXPECT_EQ(Load(SceneWithDocumentEntries({5, 9, 5}), &error), nullptr);
  EXPECT_EQ(error.GetStdString(), "scene file is damaged");
  // The same entries without the repetition load.
  EXPECT_NE(Load(SceneWithDocumentEntries({5, 9, 6}), &error), nullptr) << error.GetStdString();
}

TEST_F(DocumentIoTest, HostValuesThatAreNotFiniteOrOutOfRangeAreRefused) {
  constexpr Float kNaN = std::numeric_limits<Float>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void(BaseDocument*)> damage;
    std::string expected;
  };
  const auto object = [](BaseDocument* doc, const char* name) {
    return FindObject(doc->GetFirstObject(), name);
  };
  const Case cases[] = {
      {"frame rate -5", [](BaseDocument* doc) { doc->SetFps(-5); },
       "scene file holds an invalid frame rate (-5)"},
      {"frame rate 0", [](BaseDocument* doc) { doc->SetFps(0); },
       "scene file holds an invalid frame rate (0)"},
      {"NaN time", [](BaseDocument* doc) { doc->SetTime(BaseTime(kNaN)); },
       "scene file holds an invalid document time"},
      {"infinite time",
       [](BaseDocument* doc) { doc->SetTime(BaseTime(std::numeric_limits<Float>::infinity())); },
       "scene file holds an invalid document time"},
      {"NaN matrix", [&](BaseDocument* doc) { object(doc, "Child")->SetMl(MatrixMove(Vector(0, kNaN, 0))); },
       "object \"Child\" (type 5140) holds an invalid matrix"},
      {"infinite axis",
       [&](BaseDocument* doc) {
         // Only the z component of v3 is set to infinity.
         Matrix m;
         m.v3.z = std::numeric_limits<Float>::infinity();
         object(doc, "Grandchild")->SetMl(m);
       },
       "object \"Grandchild\" (type 1999001) holds an invalid matrix"},
      {"editor mode 7", [&](BaseDocument* doc) { object(doc, "Marker")->SetEditorMode(7); },
       "object \"Marker\" (type 5140) holds an invalid editor mode (7)"},
      {"render mode -1", [&](BaseDocument* doc) { object(doc, "Cloud")->SetRenderMode(-1); },
       "object \"Cloud\" (type 1999001) holds an invalid render mode (-1)"},
  };
  const Filename file = File("damaged.scn");
  // Each case starts from fresh documents: CloseAllDocuments, then SaveScene opens saved_ and
  // Stranger's document again before the damage is applied.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hostctl::CloseAllDocuments();
    SaveScene();
    c.damage(saved_);
    String error;
    // The save accepts the damaged values; only the load refuses them, with a reason naming the
    // value and, for objects, the object and its type.
    ASSERT_TRUE(SaveDocument(saved_, file, &error)) << error.GetStdString();
    EXPECT_EQ(Load(file, &error), nullptr);
    EXPECT_EQ(error.GetStdString(), c.expected);
    ExpectOpenDocumentsUnchanged();
  }
}

TEST_F(DocumentIoTest, FilesThatAreNoSceneFilesAreRefused) {
  const Filename text = File("notes.txt");
  WriteBytes(text, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, 13);
  const Filename otherStream = File("other.bin");
  {
    // Output of HyperFile itself, opened with 1234, so well-formed stream data must still be told
    // apart from a scene file.
    HyperFile hf;
    ASSERT_TRUE(hf.Open(1234, otherStream, FILEOPEN::WRITE) && hf.WriteInt32(1) && hf.Close());
  }
  const Filename missing = File("missing.scn");

  const std::pair<Filename, String> cases[] = {
      {text, "not a scene file"},
      {otherStream, "not a scene file"},
      {missing, "cannot open " + missing.GetString()},
  };
  for (const auto& [file, expected] : cases) {
    String error;
    EXPECT_EQ(Load(file, &error), nullptr) << file.GetString().GetStdString();
    EXPECT_EQ(error.GetStdString(), expected.GetStdString());
  }
  // SaveScene is not called here, so no failed load may leave a document open.
  EXPECT_EQ(GetFirstDocument(), nullptr);
}

TEST_F(DocumentIoTest, EveryTruncationOfASceneFileFailsCleanly) {
  const Filename file = SaveScene();
  const std::vector<UChar> bytes = ReadBytes(file);
  // Guards that the saved scene is large enough for the prefixes to reach past the header into the
  // object and hook data.
  ASSERT_GT(bytes.size(), 100u);
  const Filename cut = File("cut.scn");
  // Every prefix from 0 bytes up to one byte short of the full file, including the empty file,
  // must fail with the same truncation message; ASSERT stops at the first length that does not.
  for (size_t size = 0; size < bytes.size(); ++size) {
    WriteBytes(cut, bytes, size);
    String error;
    LoadedDocument doc = Load(cut, &error);
    ASSERT_EQ(doc, nullptr) << "loaded with " << size << " of " << bytes.size() << " bytes";
    ASSERT_EQ(error.GetStdString(), "scene file is truncated") << size;
  }
  ExpectOpenDocumentsUnchanged();
}

TEST_F(DocumentIoTest, DamagedBytesNeverBreakTheLoad) {
  const Filename file = SaveScene();
  const std::vector<UChar> bytes = ReadBytes(file);
  const Filename damaged = File("damaged.scn");
  size_t failures = 0;
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::vector<UChar> copy = bytes;
    // A different, deterministic damage at every position: flipped bits, zeros and all-ones.
    const UChar patterns[] = {0xFF, 0x00, 0x80, 0x01};
    // The damage depends only on the position: at 0 the byte becomes 0xFF, at 1 0x00, at 6 0x80
    // and at 4 or 9 bit 0x10 is flipped. A pattern can match the original byte, and such a load
    // may succeed.
    copy[at] = at % 5 == 4 ? static_cast<UChar>(copy[at] ^ 0x10) : static_cast<UChar>(patterns[at % 4]);
    WriteBytes(damaged, copy, copy.size());
    String error;
    LoadedDocument doc = Load(damaged, &error);
    if (!doc) {
      ++failures;
      // A load may succeed on harmless damage, but every failed load must come with a reason.
      ASSERT_TRUE(error.IsPopulated()) << "no reason given for the failure at byte " << at;
    }
  }
  // Most damage lands on tags, lengths, counts and indices and must be noticed.
  EXPECT_GT(failures, bytes.size() / 4);
  ExpectOpenDocumentsUnchanged();
}

}  // namespace
