// Hair objects and their guides.
#include "c4d_hair.h"
#include "host/hostgenerated.h"
#include "host_internal.h"

// Holds hair guides and the lock state of a hair object. HairGuides keeps count guides of segments
// + 1 points each, all in one array. A HairObject owns at most one HairGuides and frees it on
// SetGuides or when it is destroyed. Lock only sets a flag, so a second Lock fails until Unlock;
// hostctl's switch makes every Lock fail while it is on.
HairGuides* HairGuides::Alloc(Int32 count, Int32 segments) {
  if (count < 0 || segments < 1) return nullptr;
  HairGuides* guides = NewObjClear<HairGuides>();
  if (!guides) return nullptr;
  // The point count in 64 bits: many guides of many segments exceed 32 bits.
  const Int points = static_cast<Int>(count) * (static_cast<Int>(segments) + 1);
  if (!guides->points_.Resize(points)) {
    DeleteObj(guides);
    return nullptr;
  }
  guides->count_ = count;
  guides->segments_ = segments;
  return guides;
}

void HairGuides::Free(HairGuides*& guides) {
  DeleteObj(guides);
}

HairObject* HairObject::Alloc() {
  return static_cast<HairObject*>(BaseObject::Alloc(Ohair));
}

HairObject::~HairObject() {
  HairGuides::Free(guides_);
}

namespace {
Bool g_failHairLocks = false;
BaseThread* g_lastHairLockThread = nullptr;
}  // namespace

namespace hostctl {

void FailHairLocks(Bool fail) {
  g_failHairLocks = fail;
}

BaseThread* LastHairLockThread() {
  return g_lastHairLockThread;
}

}  // namespace hostctl

Bool HairObject::Lock(BaseDocument* /*doc*/, BaseThread* bt, Bool /*build*/, Int32 /*flags*/) {
  // The thread is recorded before the checks, so a refused Lock also shows in LastHairLockThread.
  g_lastHairLockThread = bt;
  if (locked_ || g_failHairLocks) return false;
  locked_ = true;
  return true;
}

void HairObject::Unlock() {
  locked_ = false;
}

Bool HairObject::SetGuides(HairGuides* guides, Bool clone) {
  if (!guides) {
    HairGuides::Free(guides_);
    return true;
  }
  if (!clone) {
    // Passing the guides already held keeps them, instead of freeing the object that is then kept.
    if (guides != guides_) HairGuides::Free(guides_);
    guides_ = guides;
    return true;
  }
  // The copy is complete before guides_ is freed, so a failed allocation leaves the current guides
  // in place.
  HairGuides* copy = HairGuides::Alloc(guides->GetCount(), guides->GetSegmentCount());
  if (!copy) return false;
  const Int points = static_cast<Int>(guides->GetCount()) * guides->GetGuidePointCount();
  for (Int i = 0; i < points; ++i)
    copy->GetPoints()[i] = guides->GetPoints()[i];
  HairGuides::Free(guides_);
  guides_ = copy;
  return true;
}

EXECUTIONRESULT HairObject::Execute(BaseDocument* /*doc*/, BaseThread* /*bt*/, Int32 /*priority*/,
                                    EXECUTIONFLAGS /*flags*/) {
  ++executes_;
  return EXECUTIONRESULT::OK;
}
