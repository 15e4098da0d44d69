#include "scanner/quellmark.h"

#include "module/registration.h"

NodeData* Quellmark::Alloc() {
  return NewObjClear<Quellmark>();
}

Bool RegisterQuellmark() {
  constexpr Int32 kInfo = 6;
  constexpr Int32 kDiskLevel = 10000;
  constexpr Int32 kPriority = 0;
  return RegisterVideoPostPlugin(kQuellmarkId, "Mirekta Quellmark", kInfo, Quellmark::Alloc, "", kDiskLevel,
                                 kPriority);
}
