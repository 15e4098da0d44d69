// The layout of a point-cloud object's point requests (messages 1039922-1039924), for tests that
// send them to a loaded module: a count, the step the asker sets, and the elements the object fills
// and the asker frees.
#pragma once

#include "c4d.h"

namespace testmodule {

template <typename Element>
struct RequestBuffer {
  Int32 count = 0;
  Int32 step = 1;
  Element* elements = nullptr;
  RequestBuffer() = default;
  RequestBuffer(const RequestBuffer&) = delete;
  RequestBuffer& operator=(const RequestBuffer&) = delete;
  ~RequestBuffer() { DeleteMem(elements); }
};

}  // namespace testmodule
