// The host's particle system: groups, particles, and the scene hook that keeps them with the
// document and its scene file.
#include <vector>

#include "c4d_particles.h"
#include "generated/particle_links.h"
#include "host/hostctl.h"
#include "host_internal.h"

namespace {
// Keeps a document's particle system in a scene hook. AddParticleSystemHook attaches a
// ParticleSystemHookData whose Init starts a system with a root group "All", GetParticleSystem
// finds it again, and Write and Read carry its groups and live particles through a scene file.
// Groups form a tree under the root. Particles sit in an array indexed by id, and freed ids are
// reused, the latest first. The hostinternal functions number groups in pre-order with the root at
// 0, the same order Write uses. kNoGroup is the index that names no group.
constexpr Int32 kNoGroup = -1;
}

namespace {

// The hook's data: the system, written as its groups (name and parent) and its particles.
class ParticleSystemHookData : public SceneHookData {
 public:
  static NodeData* Alloc() { return NewObjClear<ParticleSystemHookData>(); }
  ~ParticleSystemHookData() override { DeleteObj(system_); }

  Bool Init(GeListNode* node) override {
    system_ = NewObjClear<ParticleSystem>();
    if (system_ && !system_->Start(node->GetDocument())) DeleteObj(system_);
    return system_ != nullptr;
  }

  ParticleSystem* System() const { return system_; }

  // Writes the group count including the root, then each other group's name and parent index, then
  // the live count, then each live particle's group index, position and life in id order. For
  // example, a root with child A and grandchild B writes 3, "A", 0, "B", 1.
  Bool Write(GeListNode* /*node*/, HyperFile* hf) override {
    maxon::BaseArray<ParticleGroup*> groups;
    if (!system_->GetParticleGroups(groups, true)) return false;
    const auto indexOf = [&groups](const ParticleGroup* group) {
      // A particle without a group is written as kNoGroup.
      for (Int32 i = 0; i < static_cast<Int32>(groups.GetCount()); ++i)
        if (groups[i] == group) return i;
      return kNoGroup;
    };
    if (!hf->WriteInt32(static_cast<Int32>(groups.GetCount()))) return false;
    for (Int i = 1; i < groups.GetCount(); ++i) {  // the root group is always there
      if (!hf->WriteString(groups[i]->GetName()) || !hf->WriteInt32(indexOf(groups[i]->GetUp())))
        return false;
    }
    if (!hf->WriteInt32(system_->NumParticles())) return false;
    for (Int32 id = 0; id < system_->GetParticleIdBound(); ++id) {
      if (!system_->IsAlive(id)) continue;
      if (!hf->WriteInt32(indexOf(system_->GetGroup(id))) || !hf->WriteVector(system_->GetPosition(id)) ||
          !hf->WriteTime(system_->GetLife(id)))
        return false;
    }
    return true;
  }

  // Read adds to the freshly started system and gives particles new ids in file order. For
  // example, live ids 0, 5 and 7 return as 0, 1 and 2. A failure partway keeps whatever was read
  // before it.
  Bool Read(GeListNode* /*node*/, HyperFile* hf, Int32 /*level*/) override {
    Int32 groupCount = 0;
    if (!hf->ReadInt32(&groupCount) || groupCount < 1) return false;
    std::vector<ParticleGroup*> groups{system_->GetRootGroup()};
    for (Int32 i = 1; i < groupCount; ++i) {
      String name;
      Int32 parent = kNoGroup;
      // A parent must appear earlier in the file, as pre-order writing gives, so a forward or self
      // reference is refused.
      if (!hf->ReadString(&name) || !hf->ReadInt32(&parent) || parent < 0 || parent >= i) return false;
      ParticleGroup* group = system_->AllocParticleGroup();
      if (!group) return false;
      group->SetName(name);
      system_->InsertParticleGroup(group, groups[static_cast<size_t>(parent)]);
      groups.push_back(group);
    }
    Int32 particleCount = 0;
    if (!hf->ReadInt32(&particleCount) || particleCount < 0) return false;
    for (Int32 i = 0; i < particleCount; ++i) {
      Int32 group = kNoGroup;
      Vector position;
      BaseTime life;
      if (!hf->ReadInt32(&group) || !hf->ReadVector(&position) || !hf->ReadTime(&life)) return false;
      const Int32 id = system_->AllocParticle();
      if (id < 0) return false;
      // An out-of-range index, kNoGroup included, leaves the particle without a group.
      if (group >= 0 && group < groupCount) system_->SetGroup(id, groups[static_cast<size_t>(group)]);
      system_->SetPosition(id, position);
      system_->SetLife(id, life);
    }
    return true;
  }

 private:
  ParticleSystem* system_ = nullptr;
};

}  // namespace

namespace hostinternal {

void AddParticleSystemHook(BaseDocument* doc) {
  BaseSceneHook* hook = HostNodeAccess::NewSceneHook(ID_PARTICLESYSTEM_HOOK);
  if (!hook) return;
  HostNodeAccess::Hooks(doc).InsertLast(hook);
  // When the data cannot be attached, the hook is taken out of the document again and destroyed.
  if (!HostNodeAccess::AttachNodeData(hook, ParticleSystemHookData::Alloc)) {
    hook->Remove();
    HostNodeAccess::DestroyNode(hook);
  }
}

namespace {

// An empty list stands both for a document without a system and for a failed gather, so
// ParticleGroupCount answers 0 in either case.
maxon::BaseArray<ParticleGroup*> GroupsOf(BaseDocument* doc) {
  maxon::BaseArray<ParticleGroup*> groups;
  ParticleSystem* const system = GetParticleSystem(doc);
  if (system && !system->GetParticleGroups(groups, true)) groups.Flush();
  return groups;
}

}  // namespace

Int32 ParticleGroupIndex(BaseDocument* doc, const BaseList2D* node) {
  const maxon::BaseArray<ParticleGroup*> groups = GroupsOf(doc);
  // Groups are matched by address, and a null node answers -1.
  for (Int i = 0; node && i < groups.GetCount(); ++i) {
    if (groups[i] == node) return static_cast<Int32>(i);
  }
  return -1;
}

ParticleGroup* ParticleGroupAt(BaseDocument* doc, Int32 index) {
  const maxon::BaseArray<ParticleGroup*> groups = GroupsOf(doc);
  return index >= 0 && index < groups.GetCount() ? groups[index] : nullptr;
}

Int32 ParticleGroupCount(BaseDocument* doc) {
  return static_cast<Int32>(GroupsOf(doc).GetCount());
}

}  // namespace hostinternal

ParticleSystem* GetParticleSystem(BaseDocument* doc) {
  BaseSceneHook* hook = doc ? doc->FindSceneHook(ID_PARTICLESYSTEM_HOOK) : nullptr;
  auto* data = hook ? dynamic_cast<ParticleSystemHookData*>(hook->GetNodeData()) : nullptr;
  return data ? data->System() : nullptr;
}

Bool ParticleSystem::Start(BaseDocument* doc) {
  root_ = HostNodeAccess::NewNode<ParticleGroup>();
  if (!root_) return false;
  root_->SetName("All");
  groups_.document = doc;
  groups_.InsertLast(root_);
  return true;
}

ParticleSystem::~ParticleSystem() {
  groups_.FreeAll();
}

Bool ParticleSystem::GetParticleGroups(maxon::BaseArray<ParticleGroup*>& groups, Bool subgroups) const {
  groups.Flush();
  if (!groups.Append(root_)) return false;
  // With subgroups the walk covers the whole tree under the root in pre-order; without it, only
  // the root's direct children. For example, with root, A, B under A, and C: true gives root, A,
  // B, C, and false gives root, A, C.
  for (ParticleGroup* group = root_->GetDown(); group;
       group = subgroups ? static_cast<ParticleGroup*>(hostctl::NextInPreOrder(group, root_))
                         : group->GetNext()) {
    if (!groups.Append(group)) return false;
  }
  return true;
}

ParticleGroup* ParticleSystem::AllocParticleGroup() {
  return HostNodeAccess::NewNode<ParticleGroup>();
}

void ParticleSystem::InsertParticleGroup(ParticleGroup* group, ParticleGroup* parent) {
  if (group) group->InsertUnderLast(parent ? parent : root_);
}

// The root is never freed. Every particle in the group or in any group below it is set to no group
// before the group is removed and destroyed.
void ParticleSystem::FreeParticleGroup(ParticleGroup*& group) {
  if (!group || group == root_) return;
  maxon::BaseArray<ParticleGroup*> doomed;
  doomed.Append(group);
  for (GeListNode* below = group->GetDown(); below; below = hostctl::NextInPreOrder(below, group))
    doomed.Append(static_cast<ParticleGroup*>(below));
  for (Particle& p : particles_) {
    for (const ParticleGroup* gone : doomed)
      if (p.group == gone) p.group = nullptr;
  }
  group->Remove();
  HostNodeAccess::DestroyNode(group);
  group = nullptr;
}

// Dead and out-of-range ids find nothing, so every setter below ignores them and every getter
// answers a default.
const ParticleSystem::Particle* ParticleSystem::Find(Int32 id) const {
  return id >= 0 && id < particles_.GetCount() && particles_[id].alive ? &particles_[id] : nullptr;
}

ParticleSystem::Particle* ParticleSystem::Find(Int32 id) {
  return id >= 0 && id < particles_.GetCount() && particles_[id].alive ? &particles_[id] : nullptr;
}

// Reuses the id freed last, or else appends a slot, then resets the slot to a live particle with
// no group. Returns -1 when the array cannot grow or would pass the Int32 range.
Int32 ParticleSystem::AllocParticle() {
  Int32 id = -1;
  if (!freeIds_.IsEmpty()) {
    id = *freeIds_.GetLast();
    freeIds_.Resize(freeIds_.GetCount() - 1);
  } else {
    if (particles_.GetCount() >= 2147483647 || !particles_.Append()) return -1;
    id = static_cast<Int32>(particles_.GetCount() - 1);
  }
  particles_[id] = Particle{true, nullptr, Vector(), BaseTime()};
  return id;
}

void ParticleSystem::FreeParticle(Int32 id) {
  Particle* particle = Find(id);
  if (!particle) return;
  // Without room to remember the id, the slot simply stays unused.
  particle->alive = false;
  freeIds_.Append(id);
}

Bool ParticleSystem::IsAlive(Int32 id) const {
  return Find(id) != nullptr;
}
void ParticleSystem::SetGroup(Int32 id, ParticleGroup* group) {
  if (Particle* p = Find(id)) p->group = group;
}
ParticleGroup* ParticleSystem::GetGroup(Int32 id) const {
  const Particle* p = Find(id);
  return p ? p->group : nullptr;
}
void ParticleSystem::SetPosition(Int32 id, const Vector& position) {
  if (Particle* p = Find(id)) p->position = position;
}
Vector ParticleSystem::GetPosition(Int32 id) const {
  const Particle* p = Find(id);
  return p ? p->position : Vector();
}
void ParticleSystem::SetLife(Int32 id, const BaseTime& life) {
  if (Particle* p = Find(id)) p->life = life;
}
BaseTime ParticleSystem::GetLife(Int32 id) const {
  const Particle* p = Find(id);
  return p ? p->life : BaseTime();
}

// Scans every slot, dead ones included, so the cost follows the number of slots, not the live
// count.
Int32 ParticleSystem::NumParticles() const {
  Int32 count = 0;
  for (const Particle& p : particles_)
    count += p.alive ? 1 : 0;
  return count;
}

Int32 ParticleSystem::CountParticles(const ParticleGroup* group) const {
  Int32 count = 0;
  for (const Particle& p : particles_)
    count += p.alive && p.group == group ? 1 : 0;
  return count;
}
