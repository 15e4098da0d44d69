// The external particle plug-in's emitters and particles.
#include "c4d_memory.h"
#include "c4d_xparticles.h"

// Keeps the external plug-in's emitter particles and the free functions that reach them. An
// XpEmitter holds its particles in one host-memory block, chained through next in index order,
// which XpGetFirstParticle and XpGetNextParticle walk. The Xp functions taking a BaseObject act
// only on ID_XPEMITTER objects. XpSetParticleCount accepts no more than the count
// XpPrepareParticles last prepared.
XpEmitter* XpEmitter::Alloc() {
  return NewObjClear<XpEmitter>();
}

void XpEmitter::Free(XpEmitter*& emitter) {
  DeleteObj(emitter);
}

XpEmitter::~XpEmitter() {
  DeleteMem(particles_);
}

Bool XpEmitter::SetParticleCount(Int32 count) {
  DeleteMem(particles_);
  count_ = 0;
  // The old block is freed first, so a count of zero or less, and also a failed allocation, leaves
  // no particles.
  if (count <= 0) return true;
  particles_ = NewMemClear<XpParticle>(count);
  if (!particles_) return false;
  for (Int32 i = 0; i < count; ++i) {
    ::new (particles_ + i) XpParticle();
    // For example, count 3 links particle 0 to 1, 1 to 2, and 2 to nullptr.
    particles_[i].next = i + 1 < count ? particles_ + i + 1 : nullptr;
  }
  count_ = count;
  return true;
}

// Each setter ignores a null particle, so the nullptr at the end of a walk can be passed without a
// check.
void XpSetParticlePosition(XpParticle* particle, const Vector& position) {
  if (particle) particle->position = position;
}
void XpSetParticleColor(XpParticle* particle, const Vector& color) {
  if (particle) particle->color = color;
}
void XpSetParticleVelocity(XpParticle* particle, const Vector& velocity) {
  if (particle) particle->velocity = velocity;
}
void XpSetParticleLife(XpParticle* particle, Int32 life) {
  if (particle) particle->life = life;
}
void XpSetParticleValue(XpParticle* particle, Float value) {
  if (particle) particle->value = value;
}
void XpSetParticleRadius(XpParticle* particle, Float radius) {
  if (particle) particle->radius = radius;
}
XpParticle* XpGetNextParticle(XpParticle* particle) {
  return particle ? particle->next : nullptr;
}

namespace {
XpEmitterObject* AsEmitter(BaseObject* op) {
  return op && op->GetType() == ID_XPEMITTER ? dynamic_cast<XpEmitterObject*>(op) : nullptr;
}
}  // namespace

Bool XpPrepareParticles(BaseObject* emitter, Int32 count) {
  XpEmitterObject* const object = AsEmitter(emitter);
  // A negative count, or an object that is not an emitter, is refused without changing the
  // prepared count.
  if (!object || count < 0) return false;
  // Room is made by the count itself; preparing only checks that it can be had.
  object->SetPreparedCount(count);
  return true;
}

Bool XpSetParticleCount(BaseObject* emitter, Int32 count) {
  XpEmitterObject* const object = AsEmitter(emitter);
  if (!object || count < 0 || count > object->GetPreparedCount()) return false;
  return object->GetEmitter().SetParticleCount(count);
}

XpParticle* XpGetFirstParticle(BaseObject* emitter) {
  XpEmitterObject* const object = AsEmitter(emitter);
  return object ? object->GetEmitter().GetFirstParticle() : nullptr;
}

Int32 XpGetParticleCount(const BaseObject* emitter) {
  auto* const object = AsEmitter(const_cast<BaseObject*>(emitter));
  return object ? object->GetEmitter().GetParticleCount() : 0;
}
