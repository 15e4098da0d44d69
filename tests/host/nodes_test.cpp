// Nodes, documents, messages, parameter routing, registry and resources of the stand-in host.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "test_paths.h"

namespace {

// Plug-in ids of the probe object and hook. SetUp registers both before each test and TearDown
// clears the registry, so the next SetUp is not a duplicate.
constexpr Int32 kProbeObject = 1999101;
constexpr Int32 kProbeHook = 1999102;
// A parameter the probe answers itself; it never reaches the node's container.
constexpr Int32 kHandledParameter = 77;

// Records the messages it receives and answers one parameter itself.
class ProbeObject : public ObjectData {
 public:
  static NodeData* Alloc() { return NewObjClear<ProbeObject>(); }
  // Shared by every ProbeObject. A test points it at a local vector around the messages it wants
  // to see and sets it back to null before that vector goes away.
  static inline std::vector<std::pair<const GeListNode*, Int32>>* log = nullptr;

  // Puts 0.5 under id 1, which the parameter test reads back through GetParameter as a plain
  // container value.
  Bool Init(GeListNode* node) override {
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetFloat(1, 0.5);
    return true;
  }
  Bool Message(GeListNode* node, Int32 type, void* data) override {
    if (log) log->emplace_back(node, type);
    // Keeps the first level of the id that was just set, so a test can see that the post-set
    // message came with it.
    if (type == MSG_DESCRIPTION_POSTSETPARAMETER)
      lastPostSet = static_cast<DescriptionPostSetValue*>(data)->descid->GetFirstId();
    return ObjectData::Message(node, type, data);
  }
  // For id 77 it answers 123 and marks the value as fetched. The container holds nothing under 77,
  // yet the test reads 123, so the base call leaves a value marked PARAM_GET as it is.
  Bool GetDParameter(GeListNode* node, const DescID& id, GeData& value, DESCFLAGS_GET& flags) override {
    if (id.GetFirstId() == kHandledParameter) {
      value = GeData(Int32(123));
      flags |= DESCFLAGS_GET::PARAM_GET;
    }
    return ObjectData::GetDParameter(node, id, value, flags);
  }
  // Keeps the value in handledValue and marks it as set. The test then finds DA_NIL under 77 in
  // the container, so the marked value is not stored there as well.
  Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_SET& flags) override {
    if (id.GetFirstId() == kHandledParameter) {
      handledValue = value.GetInt32();
      flags |= DESCFLAGS_SET::PARAM_SET;
    }
    return ObjectData::SetDParameter(node, id, value, flags);
  }
  // handledValue lives outside the container, so a clone gets it only through this copy; dest is
  // the clone's ProbeObject.
  Bool CopyTo(NodeData* dest, GeListNode* snode, GeListNode* dnode, COPYFLAGS flags,
              AliasTrans* trans) override {
    static_cast<ProbeObject*>(dest)->handledValue = handledValue;
    return ObjectData::CopyTo(dest, snode, dnode, flags, trans);
  }

  Int32 handledValue = 0;
  Int32 lastPostSet = 0;
};

// A scene hook with no behaviour of its own, registered hidden; each new document gets one, which
// FindSceneHook finds by its id.
class ProbeHook : public SceneHookData {
 public:
  static NodeData* Alloc() { return NewObjClear<ProbeHook>(); }
};

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterObjectPlugin(kProbeObject, "Probe", 0, ProbeObject::Alloc, "", nullptr, 0));
    ASSERT_TRUE(RegisterSceneHookPlugin(kProbeHook, "Probe Hook", PLUGINFLAG_HIDE, ProbeHook::Alloc, 0, 0));
  }
  // Resets all host state a test can change (documents, registrations, refusals and forced
  // allocation failures), so no test sees what another left behind.
  void TearDown() override {
    hostctl::CloseAllDocuments();
    hostctl::ClearRegistry();
    hostctl::ClearRefusedRegistrations();
    hostctl::ClearAllocationFailures();
  }
  static BaseObject* Probe(const String& name) {
    BaseObject* op = BaseObject::Alloc(kProbeObject);
    op->SetName(name);
    return op;
  }
};

TEST_F(HostFixture, TreeInsertionRemovalAndDocumentMembership) {
  // InsertObject with neither parent nor predecessor puts the object first at the top, so b ends
  // before a; c, with parent a, goes below a.
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* a = Probe("a");
  BaseObject* b = Probe("b");
  BaseObject* c = Probe("c");
  doc->InsertObject(a, nullptr, nullptr);
  doc->InsertObject(b, nullptr, nullptr);  // goes first
  doc->InsertObject(c, a, nullptr);
  EXPECT_EQ(doc->GetFirstObject(), b);
  EXPECT_EQ(b->GetNext(), a);
  EXPECT_EQ(a->GetPred(), b);
  EXPECT_EQ(a->GetDown(), c);
  EXPECT_EQ(c->GetUp(), a);
  EXPECT_EQ(c->GetDocument(), doc);

  // Remove takes a out with its subtree: c keeps a as its parent but, like a, no longer has a
  // document.
  a->Remove();
  EXPECT_EQ(doc->GetFirstObject(), b);
  EXPECT_EQ(b->GetNext(), nullptr);
  EXPECT_EQ(a->GetDocument(), nullptr);
  EXPECT_EQ(c->GetDocument(), nullptr);
  EXPECT_EQ(c->GetUp(), a);
  BaseObject::Free(a);  // frees c with it
  BaseDocument::Free(doc);
}

TEST_F(HostFixture, GlobalMatrixFollowsTheParents) {
  BaseObject* parent = Probe("p");
  BaseObject* child = Probe("c");
  child->InsertUnder(parent);
  // The parent moves by 10 and scales by 2, so the child's local offset 1 becomes 10 + 2 * 1 = 12
  // in global space. Setting the global offset to (0, 4, 0) then gives a local offset of ((0 - 10)
  // / 2, 4 / 2, 0) = (-5, 2, 0).
  parent->SetMl(MatrixMove(Vector(10, 0, 0)) * MatrixScale(Vector(2, 2, 2)));
  child->SetMl(MatrixMove(Vector(1, 0, 0)));
  EXPECT_EQ(child->GetMg().off, Vector(12, 0, 0));
  child->SetMg(MatrixMove(Vector(0, 4, 0)));
  EXPECT_EQ(child->GetMl().off, Vector(-5, 2, 0));
  EXPECT_EQ(child->GetMg().off, Vector(0, 4, 0));
  BaseObject::Free(parent);
}

// Broadcasts go depth first, each object before its children. One started at a reaches a and its
// children but not the sibling b after it.
TEST_F(HostFixture, BroadcastVisitsParentsBeforeChildrenInOrder) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* a = Probe("a");
  BaseObject* a1 = Probe("a1");
  BaseObject* a2 = Probe("a2");
  BaseObject* b = Probe("b");
  doc->InsertObject(a, nullptr, nullptr);
  doc->InsertObject(b, nullptr, a);
  a1->InsertUnderLast(a);
  a2->InsertUnderLast(a);
  std::vector<std::pair<const GeListNode*, Int32>> log;
  ProbeObject::log = &log;
  doc->MultiMessage(MULTIMSG_ROUTE::BROADCAST, 4711, nullptr);
  a->MultiMessage(MULTIMSG_ROUTE::BROADCAST, 4712, nullptr);
  ProbeObject::log = nullptr;
  const std::vector<std::pair<const GeListNode*, Int32>> expected{
      {a, 4711}, {a1, 4711}, {a2, 4711}, {b, 4711}, {a, 4712}, {a1, 4712}, {a2, 4712}};
  EXPECT_EQ(log, expected);
  BaseDocument::Free(doc);
}

// A document keeps the list of its objects it walked last: every insertion, removal and move since,
// also one made below an object or in a tree outside the document, is in the next broadcast.
TEST_F(HostFixture, BroadcastFollowsEveryChangeOfTheTree) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* a = Probe("a");
  BaseObject* b = Probe("b");
  BaseObject* c = Probe("c");
  BaseObject* d = Probe("d");
  BaseObject* loose = Probe("loose");
  doc->InsertObject(a, nullptr, nullptr);
  doc->InsertObject(b, nullptr, a);
  // Runs one broadcast through the document and returns the objects it reached, in order.
  const auto broadcast = [&] {
    std::vector<std::pair<const GeListNode*, Int32>> log;
    ProbeObject::log = &log;
    doc->MultiMessage(MULTIMSG_ROUTE::BROADCAST, 4711, nullptr);
    ProbeObject::log = nullptr;
    std::vector<const GeListNode*> reached;
    for (const auto& [node, type] : log)
      reached.push_back(node);
    return reached;
  };
  using Nodes = std::vector<const GeListNode*>;
  EXPECT_EQ(broadcast(), (Nodes{a, b}));
  // A second broadcast of an unchanged tree must give the same list as the first.
  EXPECT_EQ(broadcast(), (Nodes{a, b}));
  c->InsertUnder(a);
  EXPECT_EQ(broadcast(), (Nodes{a, c, b}));
  d->InsertUnder(loose);  // a tree outside the document
  d->Remove();
  d->InsertBefore(a);
  EXPECT_EQ(broadcast(), (Nodes{d, a, c, b}));
  c->Remove();
  c->InsertUnderLast(b);
  EXPECT_EQ(broadcast(), (Nodes{d, a, b, c}));
  a->Remove();
  EXPECT_EQ(broadcast(), (Nodes{d, b, c}));
  // loose becomes the sibling after c, so it is reached right after c below b.
  loose->InsertAfter(c);
  EXPECT_EQ(broadcast(), (Nodes{d, b, c, loose}));
  // a was removed from the document, so it is freed on its own.
  BaseObject::Free(a);
  BaseDocument::Free(doc);
}

TEST_F(HostFixture, ParametersRouteThroughThePluginBeforeTheContainer) {
  BaseObject* op = Probe("op");
  GeData value;
  // The probe does not handle id 1, so the value comes from the container, with the 0.5 that Init
  // put there.
  ASSERT_TRUE(op->GetParameter(DescID(1), value, DESCFLAGS_GET::NONE));
  EXPECT_DOUBLE_EQ(value.GetFloat(), 0.5);

  ASSERT_TRUE(op->SetParameter(DescID(kHandledParameter), GeData(Int32(9)), DESCFLAGS_SET::NONE));
  EXPECT_EQ(op->GetNodeData<ProbeObject>()->handledValue, 9);
  EXPECT_EQ(op->GetDataInstance()->GetType(kHandledParameter), DA_NIL);
  ASSERT_TRUE(op->GetParameter(DescID(kHandledParameter), value, DESCFLAGS_GET::NONE));
  EXPECT_EQ(value.GetInt32(), 123);

  const UInt32 dirtyBefore = op->GetDirty(DIRTYFLAGS::DATA);
  // SetParameterLikeUser stores id 2 in the container, sends the post-set message with id 2 and
  // raises the data dirty count.
  ASSERT_TRUE(hostctl::SetParameterLikeUser(op, DescID(2), GeData(Vector(1, 2, 3))));
  EXPECT_EQ(op->GetDataInstance()->GetVector(2), Vector(1, 2, 3));
  EXPECT_EQ(op->GetNodeData<ProbeObject>()->lastPostSet, 2);
  EXPECT_GT(op->GetDirty(DIRTYFLAGS::DATA), dirtyBefore);

  // Vector components as a second level.
  ASSERT_TRUE(op->SetParameter(DescID(DescLevel(2), DescLevel(1001)), GeData(7.0), DESCFLAGS_SET::NONE));
  // The second level 1001 picks the vector's y, so (1, 2, 3) becomes (1, 7, 3).
  EXPECT_EQ(op->GetDataInstance()->GetVector(2), Vector(1, 7, 3));
  BaseObject::Free(op);
}

TEST_F(HostFixture, CloneCopiesStateChildrenAndPluginData) {
  BaseObject* op = Probe("original");
  op->SetMl(MatrixMove(Vector(1, 2, 3)));
  // Deform mode and handledValue are set here so the copy can show they were carried over.
  op->SetDeformMode(false);
  op->GetDataInstance()->SetInt32(5, 55);
  op->GetNodeData<ProbeObject>()->handledValue = 8;
  Probe("child")->InsertUnder(op);
  BaseObject* copy = op->GetClone(COPYFLAGS::NONE, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetName(), String("original"));
  EXPECT_EQ(copy->GetMl(), op->GetMl());
  EXPECT_FALSE(copy->GetDeformMode());
  EXPECT_EQ(copy->GetDataInstance()->GetInt32(5), 55);
  EXPECT_EQ(copy->GetNodeData<ProbeObject>()->handledValue, 8);
  ASSERT_NE(copy->GetDown(), nullptr);
  EXPECT_EQ(copy->GetDown()->GetName(), String("child"));
  BaseObject* flat = op->GetClone(COPYFLAGS::NO_HIERARCHY, nullptr);
  EXPECT_EQ(flat->GetDown(), nullptr);
  BaseObject::Free(flat);
  BaseObject::Free(copy);
  BaseObject::Free(op);
}

// The names below root in pre-order, each with its depth below root.
std::vector<std::pair<std::string, int>> Outline(const BaseObject* root) {
  std::vector<std::pair<std::string, int>> out;
  // NextInPreOrder ends the walk with null once root's subtree is done. Depth counts the steps up
  // to root: 3 for a121, via a12 and a1.
  for (const BaseObject* op = root; op; op = hostctl::NextInPreOrder(op, root)) {
    int depth = 0;
    for (const BaseObject* up = op; up != root; up = up->GetUp())
      ++depth;
    out.emplace_back(op->GetName().GetStdString(), depth);
  }
  return out;
}

TEST_F(HostFixture, CloneKeepsTheShapeOfTheTree) {
  BaseObject* a = Probe("a");
  BaseObject* a1 = Probe("a1");
  BaseObject* a2 = Probe("a2");
  a1->InsertUnderLast(a);
  a2->InsertUnderLast(a);
  Probe("a11")->InsertUnderLast(a1);
  Probe("a12")->InsertUnderLast(a1);
  // a12 is a1's last child at this point, so a121 goes below a12.
  Probe("a121")->InsertUnderLast(a1->GetDownLast());
  Probe("a21")->InsertUnderLast(a2);
  BaseObject* copy = a->GetClone(COPYFLAGS::NONE, nullptr);
  ASSERT_NE(copy, nullptr);
  const std::vector<std::pair<std::string, int>> expected{{"a", 0},    {"a1", 1}, {"a11", 2}, {"a12", 2},
                                                          {"a121", 3}, {"a2", 1}, {"a21", 2}};
  // The original and the clone must give the same outline, names and depths alike.
  EXPECT_EQ(Outline(a), expected);
  EXPECT_EQ(Outline(copy), expected);
  BaseObject::Free(copy);
  BaseObject::Free(a);
}

// The last node of a list is kept as nodes come and go, so that appending never walks the list.
TEST_F(HostFixture, AppendingFollowsInsertionsAndRemovals) {
  BaseObject* parent = Probe("parent");
  std::vector<BaseObject*> made;
  // Every child is kept in made, in creation order, so removed ones can still be freed at the end.
  const auto child = [&made](const char* name) { return made.emplace_back(Probe(name)); };
  // Lists the children in order, then, after the bar, the name of the node the parent holds as
  // last; a stale last node shows up as a mismatch.
  const auto names = [parent] {
    std::string text;
    for (const BaseObject* op = parent->GetDown(); op; op = op->GetNext())
      text += op->GetName().GetStdString();
    const auto* last = static_cast<const BaseObject*>(parent->GetDownLast());
    return text + "|" + (last ? last->GetName().GetStdString() : "");
  };
  child("a")->InsertUnder(parent);
  EXPECT_EQ(names(), "a|a");
  child("b")->InsertUnderLast(parent);
  // InsertUnder puts c first and InsertUnderLast put b at the end, giving cab with b last.
  child("c")->InsertUnder(parent);
  EXPECT_EQ(names(), "cab|b");
  // made[1] is b, so d goes after b and becomes the last node.
  child("d")->InsertAfter(made[1]);
  EXPECT_EQ(names(), "cabd|d");
  child("e")->InsertBefore(made[3]);
  EXPECT_EQ(names(), "cabed|d");
  // Removing the last node d makes e, its predecessor, the last one.
  made[3]->Remove();
  EXPECT_EQ(names(), "cabe|e");
  made[2]->Remove();
  EXPECT_EQ(names(), "abe|e");
  child("f")->InsertUnderLast(parent);
  EXPECT_EQ(names(), "abef|f");
  // Removes a, b, e and f, at indices 0, 1, 4 and 5. c and d are already out, so the list and its
  // last node are empty.
  for (const size_t i : {0, 1, 4, 5})
    made[i]->Remove();
  EXPECT_EQ(names(), "|");
  child("g")->InsertUnderLast(parent);
  EXPECT_EQ(names(), "g|g");
  for (BaseObject* op : made) {
    op->Remove();
    BaseObject::Free(op);
  }
  BaseObject::Free(parent);

  // The same for a top-level list: the render settings of a document.
  BaseDocument* doc = BaseDocument::Alloc();
  RenderData* first = doc->GetFirstRenderData();
  RenderData* second = RenderData::Alloc();
  // A null predecessor puts the render data at the end, after first. Freeing second takes it out
  // again, so third must then follow first and be the last one.
  doc->InsertRenderData(second, nullptr);
  RenderData::Free(second);
  RenderData* third = RenderData::Alloc();
  doc->InsertRenderData(third, nullptr);
  EXPECT_EQ(first->GetNext(), third);
  EXPECT_EQ(third->GetNext(), nullptr);
  BaseDocument::Free(doc);
}

// Freeing, message routing, cloning and the global matrix walk the tree without recursion, so a
// chain of objects far deeper than the stack allows still works.
TEST_F(HostFixture, ADeepChainIsWalkedWithoutRecursion) {
  // Each child sits 1 further along x than its parent, so the deepest is at kDepth - 1 = 299999 in
  // global space. Setting its global matrix to identity gives a local offset of -(kDepth - 2), the
  // negated offset of its parent.
  constexpr int kDepth = 300000;
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* top = Probe("top");
  doc->InsertObject(top, nullptr, nullptr);
  BaseObject* deepest = top;
  for (int i = 1; i < kDepth; ++i) {
    BaseObject* op = BaseObject::Alloc(kProbeObject);
    ASSERT_NE(op, nullptr);
    op->InsertUnder(deepest);
    op->SetMl(MatrixMove(Vector(1, 0, 0)));
    deepest = op;
  }
  EXPECT_EQ(deepest->GetMg().off, Vector(kDepth - 1, 0, 0));
  deepest->SetMg(Matrix());
  EXPECT_EQ(deepest->GetMl().off, Vector(-(kDepth - 2), 0, 0));
  EXPECT_EQ(deepest->GetDocument(), doc);

  std::vector<std::pair<const GeListNode*, Int32>> log;
  ProbeObject::log = &log;
  doc->MultiMessage(MULTIMSG_ROUTE::BROADCAST, 4711, nullptr);
  top->MultiMessage(MULTIMSG_ROUTE::DOWN, 4712, nullptr);
  deepest->MultiMessage(MULTIMSG_ROUTE::UP, 4713, nullptr);
  ProbeObject::log = nullptr;
  // The broadcast reaches all kDepth objects, top first and deepest last. The walk down from top
  // and the walk up from deepest, which ends at top, add the rest of the 3 * kDepth - 2 entries.
  ASSERT_EQ(log.size(), 3u * kDepth - 2);
  EXPECT_EQ(log.front(), std::make_pair(static_cast<const GeListNode*>(top), 4711));
  EXPECT_EQ(log[kDepth - 1], std::make_pair(static_cast<const GeListNode*>(deepest), 4711));
  EXPECT_EQ(log.back(), std::make_pair(static_cast<const GeListNode*>(top), 4713));

  BaseObject* copy = top->GetClone(COPYFLAGS::NONE, nullptr);
  ASSERT_NE(copy, nullptr);
  int copyDepth = 0;
  for (const BaseObject* op = copy; op; op = op->GetDown())
    ++copyDepth;
  EXPECT_EQ(copyDepth, kDepth);
  BaseObject::Free(copy);
  BaseDocument::Free(doc);
}

TEST_F(HostFixture, AllocationAnswersNullForUnknownTypesAndWithoutMemory) {
  // No one registers 1999999, so Alloc answers null.
  EXPECT_EQ(BaseObject::Alloc(1999999), nullptr);
  hostctl::FailAllocations(0, 1);
  EXPECT_EQ(BaseObject::Alloc(kProbeObject), nullptr);
  hostctl::FailAllocations(1, 1);  // the node comes, its plug-in data does not
  EXPECT_EQ(BaseObject::Alloc(kProbeObject), nullptr);
  hostctl::ClearAllocationFailures();
  // A null object has no plug-in data and a zero radius.
  BaseObject* null = BaseObject::Alloc(Onull);
  ASSERT_NE(null, nullptr);
  EXPECT_EQ(null->GetNodeData(), nullptr);
  EXPECT_EQ(null->GetRad(), Vector());
  BaseObject::Free(null);
  // After this call the host allocates the id, though no plug-in is registered for it.
  EXPECT_TRUE(hostctl::RegisterHostObjectType(1029865, "geo reference"));
  BaseObject* other = BaseObject::Alloc(1029865);
  EXPECT_NE(other, nullptr);
  BaseObject::Free(other);
}

TEST_F(HostFixture, DocumentsHaveOneOfEveryHookRenderSettingsAndUnits) {
  BaseDocument* doc = BaseDocument::Alloc();
  // Every document gets the hook registered in SetUp, with the document set as its owner; ids that
  // name no hook give null.
  BaseSceneHook* hook = doc->FindSceneHook(kProbeHook);
  ASSERT_NE(hook, nullptr);
  EXPECT_NE(hook->GetNodeData<ProbeHook>(), nullptr);
  EXPECT_EQ(hook->GetDocument(), doc);
  EXPECT_EQ(doc->FindSceneHook(1), nullptr);
  RenderData* rd = doc->GetActiveRenderData();
  ASSERT_NE(rd, nullptr);
  // The default -1 would show a missing entry; the render engine is stored as 0.
  EXPECT_EQ(rd->GetDataInstance()->GetInt32(RDATA_RENDERENGINE, -1), 0);
  const auto* units =
      doc->GetSettingsInstance(DOCUMENTSETTINGS::DOCUMENT)->GetCustomDataType(2117, CUSTOMDATATYPE_UNITSCALE);
  ASSERT_NE(units, nullptr);
  RenderData::Free(rd);
  EXPECT_EQ(doc->GetActiveRenderData(), nullptr);
  BaseDocument::Free(doc);
}

TEST_F(HostFixture, OpenDocumentsAndTheActiveOne) {
  EXPECT_EQ(GetActiveDocument(), nullptr);
  BaseDocument* a = BaseDocument::Alloc();
  BaseDocument* b = BaseDocument::Alloc();
  InsertBaseDocument(a);
  InsertBaseDocument(b);
  // Documents are listed in insertion order, and the first one inserted becomes active.
  EXPECT_EQ(GetFirstDocument(), a);
  EXPECT_EQ(a->GetNext(), b);
  EXPECT_EQ(GetActiveDocument(), a);
  SetActiveDocument(b);
  EXPECT_EQ(GetActiveDocument(), b);
  // KillDocument sets b to null and makes a, the one left, active again.
  KillDocument(b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(GetActiveDocument(), a);
  EXPECT_EQ(a->GetNext(), nullptr);
}

TEST_F(HostFixture, UndoStepsAreRecordedOnlyBetweenStartAndEnd) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = Probe("op");
  doc->InsertObject(op, nullptr, nullptr);
  // Outside a StartUndo/EndUndo pair, both AddUndo and EndUndo fail and nothing is recorded.
  EXPECT_FALSE(doc->AddUndo(UNDOTYPE::CHANGE, op));
  EXPECT_FALSE(doc->EndUndo());
  ASSERT_TRUE(doc->StartUndo());
  EXPECT_TRUE(doc->AddUndo(UNDOTYPE::CHANGE, op));
  EXPECT_TRUE(doc->AddUndo(UNDOTYPE::NEWOBJ, op));
  EXPECT_TRUE(doc->EndUndo());
  ASSERT_TRUE(doc->StartUndo());
  EXPECT_TRUE(doc->EndUndo());  // an empty step leaves nothing
  const auto& history = doc->GetUndoHistory();
  // So the history holds one step, with its two entries in the order they were added.
  ASSERT_EQ(history.size(), 1u);
  ASSERT_EQ(history[0].size(), 2u);
  EXPECT_EQ(history[0][0].type, UNDOTYPE::CHANGE);
  EXPECT_EQ(history[0][1].type, UNDOTYPE::NEWOBJ);
  EXPECT_EQ(history[0][1].node, op);
  BaseDocument::Free(doc);
}

TEST_F(HostFixture, LinksDoNotOutliveTheirTarget) {
  BaseObject* target = Probe("target");
  BaseDocument* doc = BaseDocument::Alloc();
  doc->InsertObject(target, nullptr, nullptr);
  BaseContainer bc;
  bc.SetLink(1, target);
  // Without a document the link resolves; with one, it resolves only if the target is in that
  // document.
  EXPECT_EQ(bc.GetLink(1), target);
  EXPECT_EQ(bc.GetLink(1, doc), target);
  BaseDocument* other = BaseDocument::Alloc();
  EXPECT_EQ(bc.GetLink(1, other), nullptr);
  BaseObject::Free(target);
  EXPECT_EQ(bc.GetLink(1), nullptr);
  BaseDocument::Free(other);
  BaseDocument::Free(doc);
}

TEST_F(HostFixture, RegistryRefusesDuplicatesAndChosenIdsAndRecordsEveryCall) {
  EXPECT_FALSE(RegisterObjectPlugin(kProbeObject, "again", 0, ProbeObject::Alloc, "", nullptr, 0));
  hostctl::RefuseRegistration(1999103);
  EXPECT_FALSE(RegisterSceneHookPlugin(1999103, "refused", 0, ProbeHook::Alloc, 0, 0));
  EXPECT_EQ(FindPlugin(1999103, PLUGINTYPE::ANY), nullptr);
  EXPECT_NE(FindPlugin(kProbeObject, PLUGINTYPE::OBJECT), nullptr);
  EXPECT_EQ(FindPlugin(kProbeObject, PLUGINTYPE::PREFS), nullptr);
  // Every call is recorded, accepted or not: 0 and 1 are SetUp's object and hook, 2 the duplicate
  // of kProbeObject, and 3 the refused id.
  const auto& calls = hostctl::RegistrationCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_TRUE(calls[0].accepted);
  EXPECT_FALSE(calls[2].accepted);
  EXPECT_EQ(calls[3].id, 1999103);
  EXPECT_FALSE(calls[3].accepted);
}

// A message plug-in that counts core messages; the host owns and frees it.
class CountingMessage : public MessageData {
 public:
  // Keeps the last id in a static, since the host owns the instance and the test has no pointer to
  // it.
  Bool CoreMessage(Int32 id, const BaseContainer&) override {
    last = id;
    return true;
  }
  static inline Int32 last = 0;
};

TEST_F(HostFixture, CoreMessagesReachMessagePlugins) {
  ASSERT_TRUE(RegisterMessagePlugin(1999104, "", 0, NewObjClear<CountingMessage>()));
  hostctl::SendCoreMessage(604);
  EXPECT_EQ(CountingMessage::last, 604);
  hostctl::RefuseRegistration(1999105);
  EXPECT_FALSE(RegisterMessagePlugin(1999105, "", 0, NewObjClear<CountingMessage>()));  // freed, no leak
}

class ResourceTest : public HostFixture {
 protected:
  void WriteFile(const std::string& relative, const std::string& text) {
    // Creates the folders on the way first, then writes the text to the file below the scratch
    // folder.
    std::filesystem::create_directories((scratch_.Path() / relative).parent_path());
    std::ofstream(scratch_.Path() / relative) << text;
  }
  testpaths::ScratchDir scratch_;
};

TEST_F(ResourceTest, DescriptionsLoadFromTheModuleFolder) {
  // Group 100 holds Size and On until END. Mode comes after END, so it belongs to no group and its
  // parent group is 0.
  WriteFile("res/description/Oprobe.res",
            "# probe\nDESCRIPTION Oprobe\nGROUP 100 \"Main\"\n  REAL 1 \"Size\"\n  BOOL 2 \"On\"\nEND\n"
            "LONG 3 \"Mode\"\n");
  GeResource resource;
  ASSERT_TRUE(resource.Init(Filename(String(scratch_.Path().string()))));
  // The description name given here, Oprobe, is what the host looks up among the loaded resources.
  ASSERT_TRUE(RegisterObjectPlugin(1999106, "described", 0, ProbeObject::Alloc, "Oprobe", nullptr, 0));
  Description description;
  ASSERT_TRUE(description.LoadDescription(1999106));
  // Four elements: the group counts as one, besides its three parameters.
  ASSERT_EQ(description.GetElementCount(), 4);
  const BaseContainer* size = description.GetParameter(DescID(1));
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->GetString(DESC_NAME), String("Size"));
  EXPECT_EQ(size->GetInt32(DESC_DTYPE), DA_REAL);
  EXPECT_EQ(size->GetInt32(DESC_PARENTGROUP), 100);
  EXPECT_EQ(description.GetParameter(DescID(3))->GetInt32(DESC_PARENTGROUP), 0);
  EXPECT_EQ(description.GetParameter(DescID(9)), nullptr);
  EXPECT_FALSE(description.LoadDescription(kProbeObject));  // registered without a description

  void* handle = description.BrowseInit();
  DescID id, group;
  const BaseContainer* properties = nullptr;
  std::vector<Int32> ids;
  while (description.GetNext(handle, &properties, id, group))
    ids.push_back(id.GetFirstId());
  description.BrowseFree(handle);
  // Browsing gives the group first, then the parameters in file order.
  EXPECT_EQ(ids, (std::vector<Int32>{100, 1, 2, 3}));
}

// A LONG element may list its choices; the description keeps them, as labels under their values.
TEST_F(ResourceTest, ACycleKeepsItsChoices) {
  WriteFile(
      "res/description/Oprobe.res",
      "DESCRIPTION Oprobe\nLONG 1 \"Format\" CYCLE 0 \"LAS\" 2 \"LAZ\" 10 \"ASCII\"\nLONG 2 \"Count\"\n");
  GeResource resource;
  ASSERT_TRUE(resource.Init(Filename(String(scratch_.Path().string()))));
  ASSERT_TRUE(RegisterObjectPlugin(1999106, "described", 0, ProbeObject::Alloc, "Oprobe", nullptr, 0));
  Description description;
  ASSERT_TRUE(description.LoadDescription(1999106));
  // The choices sit in a sub-container under kDescriptionCycle, keyed by their values 0, 2 and 10,
  // so 5 has no entry.
  const BaseContainer* cycle =
      description.GetParameter(DescID(1))->GetContainerInstance(hostctl::kDescriptionCycle);
  ASSERT_NE(cycle, nullptr);
  EXPECT_EQ(cycle->GetCount(), 3);
  EXPECT_EQ(cycle->GetString(10), String("ASCII"));
  EXPECT_EQ(cycle->GetType(5), DA_NIL);
  EXPECT_EQ(description.GetParameter(DescID(2))->GetContainerInstance(hostctl::kDescriptionCycle), nullptr);
}

// Each broken text is written to the same file in turn, replacing the last, and must make Init
// fail by itself.
TEST_F(ResourceTest, BrokenOrMissingResourcesFailToLoad) {
  GeResource resource;
  EXPECT_FALSE(resource.Init(Filename(String(scratch_.Path().string()))));  // no res folder
  const char* broken[] = {
      "DESCRIPTION Obroken\nGROUP 100 \"open\"\n",                  // group never closed
      "DESCRIPTION Obroken\nREAL x \"no id\"\n",                    // id is no number
      "DESCRIPTION Obroken\nWHAT 1 \"unknown kind\"\n",             // unknown kind
      "DESCRIPTION Oother\nREAL 1 \"name differs\"\n",              // name differs from the file
      "DESCRIPTION Obroken\nREAL 1 \"a\"\nREAL 1 \"twice\"\n",      // id twice
      "DESCRIPTION Obroken\nREAL 1 \"a\" CYCLE 0 \"x\"\n",          // choices of no whole number
      "DESCRIPTION Obroken\nLONG 1 \"a\" CYCLE\n",                  // no choice
      "DESCRIPTION Obroken\nLONG 1 \"a\" CYCLE 0 \"x\" 0 \"y\"\n",  // a value twice
      "DESCRIPTION Obroken\nLONG 1 \"a\" CYCLE 0 x\n",              // a label without quotes
  };
  for (const char* text : broken) {
    WriteFile("res/description/Obroken.res", text);
    EXPECT_FALSE(resource.Init(Filename(String(scratch_.Path().string())))) << text;
  }
}

}  // namespace
