// Caches: a generator's geometry, built from GetVirtualObjects while the object is dirty, and what
// deformers made of it.
#include <vector>

#include "c4d_plugins.h"
#include "host/hostctl.h"
#include "host_internal.h"
#include "object_attachments.h"

namespace {

// Every object of a cache (the root and everything below it) names its generator as cache parent.
void SetCacheParent(BaseObject* root, BaseObject* parent) {
  std::vector<BaseObject*> pending{root};
  while (!pending.empty()) {
    BaseObject* const op = pending.back();
    pending.pop_back();
    if (ObjectAttachments* const a = hostinternal::AttachmentsOf(*op)) a->cacheParent = parent;
    for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
      pending.push_back(child);
  }
}

void FreeOwned(BaseObject*& op) {
  if (op) BaseObject::Free(op);
}

// Frees the old cache in the slot (unless it is the fresh one) and takes the fresh one.
void ReplaceCache(BaseObject*& slot, BaseObject* owner, BaseObject* fresh) {
  if (fresh == slot) return;
  FreeOwned(slot);
  slot = fresh;
  if (slot) {
    slot->Remove();
    SetCacheParent(slot, owner);
  }
}

Bool IsGenerator(const BaseObject& op) {
  const BasePlugin* const plugin = FindPlugin(op.GetType(), PLUGINTYPE::OBJECT);
  return plugin && (plugin->info & OBJECT_GENERATOR) != 0 && dynamic_cast<ObjectData*>(op.GetNodeData());
}

// Lets a dirty generator build its cache again; the answer replaces the old cache unless it is it.
void BuildCache(BaseObject& op, HierarchyHelp& hh) {
  if (!op.GetDeformMode()) return;
  if (!op.IsDirty(DIRTYFLAGS::MATRIX | DIRTYFLAGS::DATA) && !op.CheckCache(&hh)) return;
  auto* const data = static_cast<ObjectData*>(op.GetNodeData());
  // The build answers for the object as it was when the build began: a change the build makes to
  // its own object asks for another build.
  const ObjectAttachments::DirtyStamp before = ObjectAttachments::StampOf(op);
  BaseObject* fresh = data->GetVirtualObjects(&op, &hh);
  ObjectAttachments* const attachments = hostinternal::AttachmentsOf(op);
  if (!attachments) {
    if (fresh != op.GetCache()) FreeOwned(fresh);
    return;
  }
  attachments->SetCache(&op, fresh);
  attachments->stamp = before;
}

}  // namespace

namespace hostinternal {

ObjectAttachments* AttachmentsOf(const BaseObject& op) {
  return HostNodeAccess::Attachments(op);
}

}  // namespace hostinternal

void ObjectAttachmentsDeleter::operator()(ObjectAttachments* attachments) const {
  DeleteObj(attachments);
}

ObjectAttachments::~ObjectAttachments() {
  FreeOwned(cache);
  FreeOwned(deformCache);
  tags.FreeAll();
}

void ObjectAttachments::SetCache(BaseObject* owner, BaseObject* fresh) {
  ReplaceCache(cache, owner, fresh);
  cacheBuilt = true;
}

void ObjectAttachments::SetDeformCache(BaseObject* owner, BaseObject* fresh) {
  ReplaceCache(deformCache, owner, fresh);
}

ObjectAttachments::DirtyStamp ObjectAttachments::StampOf(const BaseObject& owner) {
  return {owner.GetDirty(DIRTYFLAGS::MATRIX), owner.GetDirty(DIRTYFLAGS::DATA),
          owner.GetDirty(DIRTYFLAGS::CACHE)};
}

void ObjectAttachments::Stamp(const BaseObject& owner) {
  stamp = StampOf(owner);
}

ObjectAttachments* BaseObject::Attachments() const {
  if (!attachments_) attachments_.reset(NewObjClear<ObjectAttachments>());
  return attachments_.get();
}

BaseObject* BaseObject::GetCache(HierarchyHelp* /*hh*/) const {
  return attachments_ ? attachments_->cache : nullptr;
}

BaseObject* BaseObject::GetDeformCache() const {
  return attachments_ ? attachments_->deformCache : nullptr;
}

BaseObject* BaseObject::GetCacheParent() const {
  return attachments_ ? attachments_->cacheParent : nullptr;
}

Bool BaseObject::IsDirty(DIRTYFLAGS flags) const {
  const ObjectAttachments* const a = attachments_.get();
  const auto changed = [this](DIRTYFLAGS kind, UInt32 stamp) { return GetDirty(kind) != stamp; };
  if (HasFlag(flags, DIRTYFLAGS::MATRIX) && changed(DIRTYFLAGS::MATRIX, a ? a->stamp.matrix : 0)) return true;
  if (HasFlag(flags, DIRTYFLAGS::DATA) && changed(DIRTYFLAGS::DATA, a ? a->stamp.data : 0)) return true;
  if (HasFlag(flags, DIRTYFLAGS::CACHE) && changed(DIRTYFLAGS::CACHE, a ? a->stamp.cache : 0)) return true;
  return false;
}

Bool BaseObject::CheckCache(HierarchyHelp* /*hh*/) const {
  const ObjectAttachments* const a = attachments_.get();
  return !a || !a->cacheBuilt || !a->cache || GetDirty(DIRTYFLAGS::CACHE) != a->stamp.cache;
}

Bool BaseDocument::ExecutePasses(BaseThread* bt, Bool /*animation*/, Bool /*expressions*/, Bool caches,
                                 Int32 /*flags*/) {
  if (!caches) return true;
  HierarchyHelp hh(this, bt);
  for (BaseObject* const op : hostinternal::CollectObjects(this)) {
    if (IsGenerator(*op)) BuildCache(*op, hh);
  }
  return true;
}

namespace hostctl {

namespace {

// Hands the cache to the object's attachments (freed when the object has none to be had).
template <typename Setter>
void GiveCache(BaseObject* op, BaseObject* cache, Setter set) {
  ObjectAttachments* const attachments = op ? hostinternal::AttachmentsOf(*op) : nullptr;
  if (attachments) {
    set(*attachments, cache);
  } else if (cache) {
    BaseObject::Free(cache);
  }
}

}  // namespace

void SetCache(BaseObject* op, BaseObject* cache) {
  GiveCache(op, cache, [op](ObjectAttachments& a, BaseObject* c) {
    a.SetCache(op, c);
    a.Stamp(*op);
  });
}

void SetDeformCache(BaseObject* op, BaseObject* cache) {
  GiveCache(op, cache, [op](ObjectAttachments& a, BaseObject* c) { a.SetDeformCache(op, c); });
}

}  // namespace hostctl
