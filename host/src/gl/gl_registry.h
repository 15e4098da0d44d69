// What the host keeps of the GL services: the key of a factory or vertex buffer, and the failure
// switches of tests.
#pragma once

#include <cstring>
#include <vector>

#include "c4d.h"

namespace hostgl {

// (node, index, identity bytes) names a factory or a vertex buffer.
struct ResourceKey {
  const C4DAtom* node = nullptr;
  Int32 index = 0;
  std::vector<unsigned char> identity;

  static ResourceKey Of(const C4DAtom* node, Int32 index, const void* identity, Int identityLength) {
    ResourceKey key{node, index, {}};
    if (identity && identityLength > 0) {
      const auto* bytes = static_cast<const unsigned char*>(identity);
      key.identity.assign(bytes, bytes + identityLength);
    }
    return key;
  }
  bool operator==(const ResourceKey&) const = default;
};

// Counts down the successes before the chosen failures of a kind of request.
class FailureCountdown {
 public:
  void Set(Int64 skip, Int64 count) {
    skip_ = skip;
    failures_ = count;
  }
  bool ShouldFail() {
    if (failures_ <= 0) return false;
    if (skip_ > 0) {
      --skip_;
      return false;
    }
    --failures_;
    return true;
  }

 private:
  Int64 skip_ = 0;
  Int64 failures_ = 0;
};

// Releases every vertex buffer of the node, whatever its index.
void RemoveVertexBuffersOf(const C4DAtom* node);

// Moves the vertices of every sub-buffer out of the driver's memory into files while the host
// renders (a render draws no view); each goes back into GL when it is next drawn. A sub-buffer whose
// vertices cannot be written stays in GL. Only where the context is current on the calling thread
// (the thread that draws the views); makes no context.
void ParkVertexBuffers();

}  // namespace hostgl
