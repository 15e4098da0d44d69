// Video-post nodes in render settings and the host's defaults of their plug-in data.
#include "c4d_plugins.h"
#include "host/hostrender.h"
#include "host_internal.h"

// These are the defaults for plug-ins that override nothing: no render-info flags, an OK result,
// no work per pixel or volume, and acceptance of every render engine.
VIDEOPOSTINFO VideoPostData::GetRenderInfo(BaseVideoPost* /*node*/) {
  return VIDEOPOSTINFO::NONE;
}

RENDERRESULT VideoPostData::Execute(BaseVideoPost* /*node*/, VideoPostStruct* /*vps*/) {
  return RENDERRESULT::OK;
}

void VideoPostData::ExecutePixel(BaseVideoPost* /*node*/, PixelPost* /*px*/, Int32 /*x*/, Int32 /*subx*/,
                                 Int32 /*suby*/) {}

void VideoPostData::CalcVolumetric(BaseVideoPost* /*node*/, VolumeData* /*vd*/) {}

Bool VideoPostData::RenderEngineCheck(BaseVideoPost* /*node*/, Int32 /*id*/) {
  return true;
}

// Returns null when no video-post plug-in is registered under type. A node whose plug-in data
// cannot be attached is destroyed before null is returned, so a returned node carries its plug-in
// data and the plug-in's name.
BaseVideoPost* BaseVideoPost::Alloc(Int32 type) {
  const BasePlugin* plugin = FindPlugin(type, PLUGINTYPE::VIDEOPOST);
  if (!plugin) return nullptr;
  BaseVideoPost* node = HostNodeAccess::NewVideoPost(type);
  if (!node) return nullptr;
  if (!HostNodeAccess::AttachNodeData(node, plugin->allocator)) {
    HostNodeAccess::DestroyNode(node);
    return nullptr;
  }
  node->SetName(plugin->name);
  return node;
}

// Unlinks the node before destroying it and nulls the caller's pointer, so a second Free does
// nothing.
void BaseVideoPost::Free(BaseVideoPost*& node) {
  if (!node) return;
  node->Remove();
  HostNodeAccess::DestroyNode(node);
  node = nullptr;
}

RenderData::~RenderData() {
  videoPosts_.FreeAll();
}

BaseVideoPost* RenderData::GetFirstVideoPost() const {
  return static_cast<BaseVideoPost*>(videoPosts_.first);
}

// Without pred the node is appended to this list; with pred it follows pred in pred's list. A null
// pvp is ignored.
void RenderData::InsertVideoPost(BaseVideoPost* pvp, BaseVideoPost* pred) {
  if (!pvp) return;
  if (pred) {
    pvp->InsertAfter(pred);
  } else {
    videoPosts_.InsertLast(pvp);
  }
}

namespace hostrender {

// Appends one node for each registered video-post type that rd lacks. For example, with A and B
// registered and A present, only B is added. The first failed allocation returns false and keeps
// the nodes added before it.
Bool AddRegisteredVideoPosts(RenderData* rd) {
  if (!rd) return false;
  for (const BasePlugin* plugin : hostinternal::PluginsOfType(PLUGINTYPE::VIDEOPOST)) {
    Bool present = false;
    for (const BaseVideoPost* node = rd->GetFirstVideoPost(); node && !present; node = node->GetNext())
      present = node->GetType() == plugin->id;
    if (present) continue;
    BaseVideoPost* node = BaseVideoPost::Alloc(plugin->id);
    if (!node) return false;
    rd->InsertVideoPost(node);
  }
  return true;
}

}  // namespace hostrender
