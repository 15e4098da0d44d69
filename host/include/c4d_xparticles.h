// The external particle plug-in (reached through host library 1029633) as far as its callers use it:
// an emitter holds a list of particles, and each particle takes a position, colour, velocity,
// lifetime, a scalar value and a radius.
#pragma once

#include "c4d_nodes.h"
#include "c4d_types.h"

inline constexpr Int32 LIBRARY_XPARTICLES = 1029633;
inline constexpr Int32 ID_XPEMITTER = 1027133;

struct XpParticle {
  Vector position;
  Vector color;
  Vector velocity;
  Int32 life = 0;
  Float value = 0.0;
  Float radius = 0.0;
  XpParticle* next = nullptr;
};

class XpEmitter {
 public:
  static XpEmitter* Alloc();
  static void Free(XpEmitter*& emitter);

  XpEmitter() = default;
  XpEmitter(const XpEmitter&) = delete;
  XpEmitter& operator=(const XpEmitter&) = delete;
  ~XpEmitter();

  // Replaces the particles by count fresh ones; false (and no particles) without memory.
  Bool SetParticleCount(Int32 count);
  Int32 GetParticleCount() const { return count_; }
  XpParticle* GetFirstParticle() const { return count_ > 0 ? particles_ : nullptr; }

 private:
  XpParticle* particles_ = nullptr;
  Int32 count_ = 0;
};

// The emitter object (type ID_XPEMITTER) that the plug-in puts into a scene: it holds an XpEmitter.
class XpEmitterObject : public BaseObject {
 public:
  XpEmitter& GetEmitter() { return emitter_; }
  // Particles made room for by XpPrepareParticles.
  Int32 GetPreparedCount() const { return prepared_; }
  void SetPreparedCount(Int32 count) { prepared_ = count; }

 protected:
  explicit XpEmitterObject(Int32 type) : BaseObject(type) {}
  ~XpEmitterObject() override = default;
  friend struct HostNodeAccess;

  XpEmitter emitter_;
  Int32 prepared_ = 0;
};

// The library's count operations on an emitter object: first make room for count particles, then
// set the count (at most what was prepared). False for an object that is no emitter, a negative
// count or without memory.
Bool XpPrepareParticles(BaseObject* emitter, Int32 count);
Bool XpSetParticleCount(BaseObject* emitter, Int32 count);
// The emitter's first particle; nullptr for none or an object that is no emitter.
XpParticle* XpGetFirstParticle(BaseObject* emitter);
// The particles of an emitter object (0 for an object that is no emitter).
Int32 XpGetParticleCount(const BaseObject* emitter);

void XpSetParticlePosition(XpParticle* particle, const Vector& position);
void XpSetParticleColor(XpParticle* particle, const Vector& color);
void XpSetParticleVelocity(XpParticle* particle, const Vector& velocity);
void XpSetParticleLife(XpParticle* particle, Int32 life);
void XpSetParticleValue(XpParticle* particle, Float value);
void XpSetParticleRadius(XpParticle* particle, Float radius);
// The particle after this one in its emitter, nullptr at the end.
XpParticle* XpGetNextParticle(XpParticle* particle);
