/*
 * Default behaviour for every plug-in data class, which plug-ins override as needed. NodeData
 * hooks succeed without doing anything. ObjectData has zero size, draws nothing, has no handles
 * and no generated objects. The scene loader recognises no file and fails to load, and SnapData
 * finds no snap point or intersection. These defaults decide the host's fallbacks, such as reading
 * a parameter from the node's own container.
 */
#include "c4d_nodedata.h"

// Returning true keeps the data attached in HostNodeAccess::AttachNodeData.
Bool NodeData::Init(GeListNode*) {
  return true;
}
void NodeData::Free(GeListNode*) {}
Bool NodeData::Read(GeListNode*, HyperFile*, Int32) {
  return true;
}
Bool NodeData::Write(GeListNode*, HyperFile*) {
  return true;
}
Bool NodeData::CopyTo(NodeData*, GeListNode*, GeListNode*, COPYFLAGS, AliasTrans*) {
  return true;
}
Bool NodeData::Message(GeListNode*, Int32, void*) {
  return true;
}
// Leaves LOADED unset, so C4DAtom::GetDescription loads the registered description.
Bool NodeData::GetDDescription(GeListNode*, Description*, DESCFLAGS_DESC&) {
  return true;
}
// Succeeding without setting PARAM_GET lets BaseList2D::GetParameter read the value from the
// node's container.
Bool NodeData::GetDParameter(GeListNode*, const DescID&, GeData&, DESCFLAGS_GET&) {
  return true;
}
Bool NodeData::SetDParameter(GeListNode*, const DescID&, const GeData&, DESCFLAGS_SET&) {
  // Likewise, leaving PARAM_SET unset makes BaseList2D::SetParameter store the value itself.
  return true;
}
Bool NodeData::GetDEnabling(GeListNode*, const DescID&, const GeData&, DESCFLAGS_ENABLE,
                            const BaseContainer*) {
  return true;
}

void ObjectData::GetDimension(BaseObject*, Vector* mp, Vector* rad) {
  if (mp) *mp = Vector();
  if (rad) *rad = Vector();
}

DRAWRESULT ObjectData::Draw(BaseObject*, DRAWPASS, BaseDraw*, BaseDrawHelp*) {
  // SKIP reports that nothing was drawn.
  return DRAWRESULT::SKIP;
}
Int32 ObjectData::DetectHandle(BaseObject*, BaseDraw*, Int32, Int32, QUALIFIER) {
  // NOTOK means that no handle was hit.
  return NOTOK;
}
Int32 ObjectData::GetHandleCount(BaseObject*) {
  return 0;
}
void ObjectData::GetHandle(BaseObject*, Int32, HandleInfo&) {}
void ObjectData::SetHandle(BaseObject*, Int32, Vector, const HandleInfo&) {}

BaseObject* ObjectData::GetVirtualObjects(BaseObject*, HierarchyHelp*) {
  return nullptr;
}

Bool SceneLoaderData::Identify(BaseSceneLoader*, const Filename&, UChar*, Int32) {
  return false;
}
FILEERROR SceneLoaderData::Load(BaseSceneLoader*, const Filename&, BaseDocument*, SCENEFILTER, String*,
                                BaseThread*) {
  // Reports an open failure for any file.
  return FILEERROR::OPEN;
}

Int32 MessageData::GetTimer() {
  return 0;
}
Bool MessageData::CoreMessage(Int32, const BaseContainer&) {
  return true;
}

Bool SnapData::Init() {
  return true;
}
void SnapData::Free() {}
Bool SnapData::InitSnap(const SnapStruct&) {
  return true;
}
Bool SnapData::Snap(const Vector&, const SnapStruct&, SnapResult&) {
  return false;
}
Bool SnapData::Intersect(const Vector&, const Vector&, const SnapStruct&, SnapResult&) {
  return false;
}
void SnapData::FreeSnap(const SnapStruct&) {}
Bool SnapData::Draw(const SnapStruct&, BaseDocument*, BaseDraw*, BaseDrawHelp*, BaseThread*) {
  return true;
}
Bool SnapData::GetCursorInfo(const SnapStruct&, BaseDocument*, BaseDraw*, Float, Float, BaseContainer&) {
  return false;
}
Bool SnapData::MouseInput(const SnapStruct&, BaseDocument*, BaseDraw*, const BaseContainer&) {
  return false;
}
Bool SnapData::KeyboardInput(const SnapStruct&, BaseDocument*, BaseDraw*, const BaseContainer&) {
  return false;
}
