// Lists of node references.
#include "host_internal.h"

AtomArray* AtomArray::Alloc() {
  return NewObjClear<AtomArray>();
}

void AtomArray::Free(AtomArray*& arr) {
  DeleteObj(arr);
}
