#include "snap/snapper.h"

#include "module/registration.h"

SnapData* Snapper::Alloc() {
  return NewObjClear<Snapper>();
}

Bool RegisterSparvoSnap() {
  constexpr Int32 kInfo = 0x2000000;
  constexpr Int32 kPriority = 5000;
  constexpr Int32 kNoParentMode = -1;
  return RegisterSnapPlugin(kSnapperId, "Sparvo SNAP", "Sparvo SNAP", kInfo, Snapper::Alloc,
                            AutoBitmap("Sparvo.tif", 1.0), kPriority, kNoParentMode);
}
