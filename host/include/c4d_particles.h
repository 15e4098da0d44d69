// The host's own particle system: one per document (its scene hook), with named particle groups in
// a tree under the root group "All" and particles that each belong to one group.
#pragma once

#include "c4d_memory.h"
#include "c4d_nodes.h"

enum : Int32 {
  ID_PARTICLESYSTEM_HOOK = 1001428,  // the system's scene hook
  Tpgroup = 1001381,                 // node type of a particle group
};

class ParticleGroup : public BaseList2D {
 public:
  ParticleGroup* GetNext() const { return static_cast<ParticleGroup*>(next_); }
  ParticleGroup* GetDown() const { return static_cast<ParticleGroup*>(down_); }
  ParticleGroup* GetUp() const { return static_cast<ParticleGroup*>(up_); }

 protected:
  ParticleGroup() : BaseList2D(Tpgroup) {}
  ~ParticleGroup() override = default;
  friend struct HostNodeAccess;
};

class ParticleSystem {
 public:
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;

  // Every group in tree order, the root group "All" first; with subgroups also the groups below the
  // top level. False without memory.
  Bool GetParticleGroups(maxon::BaseArray<ParticleGroup*>& groups, Bool subgroups) const;
  ParticleGroup* GetRootGroup() const { return root_; }
  // A new group that lies in no system yet; nullptr without memory.
  ParticleGroup* AllocParticleGroup();
  // Inserts a group under parent (the root group for nullptr); the system owns it from then on.
  void InsertParticleGroup(ParticleGroup* group, ParticleGroup* parent = nullptr);
  // Takes a group (with the groups below it) out of the system and frees it; particles in it stay,
  // in no group. The root group stays.
  void FreeParticleGroup(ParticleGroup*& group);

  // A new particle (in no group, at the origin, with no life); -1 without memory.
  Int32 AllocParticle();
  void FreeParticle(Int32 id);
  Bool IsAlive(Int32 id) const;
  void SetGroup(Int32 id, ParticleGroup* group);
  ParticleGroup* GetGroup(Int32 id) const;
  void SetPosition(Int32 id, const Vector& position);
  Vector GetPosition(Int32 id) const;
  void SetLife(Int32 id, const BaseTime& life);
  BaseTime GetLife(Int32 id) const;
  // Particles that exist (in any group); the highest id plus one bounds the ids.
  Int32 NumParticles() const;
  Int32 GetParticleIdBound() const { return static_cast<Int32>(particles_.GetCount()); }
  // Particles of one group.
  Int32 CountParticles(const ParticleGroup* group) const;

  ParticleSystem() = default;
  ~ParticleSystem();
  // Makes the root group; the groups resolve as links within doc. False without memory.
  Bool Start(BaseDocument* doc);

 private:
  struct Particle {
    Bool alive = false;
    ParticleGroup* group = nullptr;
    Vector position;
    BaseTime life;
  };
  const Particle* Find(Int32 id) const;
  Particle* Find(Int32 id);

  GeListHead groups_;  // holds the root group
  ParticleGroup* root_ = nullptr;
  maxon::BaseArray<Particle> particles_;
  maxon::BaseArray<Int32> freeIds_;
};

// The particle system of a document; nullptr when the document has none.
ParticleSystem* GetParticleSystem(BaseDocument* doc);
