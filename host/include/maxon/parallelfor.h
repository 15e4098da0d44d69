// The host's job system: parallel loops over an index range, run on the host's worker threads.
#pragma once

#include <type_traits>

#include "c4d_types.h"

namespace maxon {

inline constexpr Int PARALLELFOR_USEMAXIMUMTHREADS = 0;
inline constexpr Int PARALLELFOR_DEFAULTGRANULARITY = 0;

namespace parallelfor_detail {
// Runs run(context, begin, end) over pieces of [from, to) on the worker threads and returns when all
// pieces are done. dynamic: pieces of granularity indices are handed to threads as they become free;
// otherwise the range is split into one equal part per thread up front.
void Run(Int from, Int to, Int threadCount, Int granularity, Bool dynamic, void (*run)(void*, Int, Int),
         void* context);

template <typename LOOP>
void RunPiece(void* context, Int begin, Int end) {
  LOOP& body = *static_cast<LOOP*>(context);
  for (Int i = begin; i < end; ++i)
    body(i);
}
}  // namespace parallelfor_detail

class ParallelFor {
 public:
  // Calls body(i) for every i from `from` to `to` - 1, spread over the worker threads in equal parts.
  template <typename LOOP>
  static void Static(Int from, Int to, LOOP&& body, Int threadCount = PARALLELFOR_USEMAXIMUMTHREADS,
                     Int granularity = PARALLELFOR_DEFAULTGRANULARITY) {
    Dispatch(from, to, body, threadCount, granularity, false);
  }
  // Calls body(i) for every i from `from` to `to` - 1; free threads take the next granularity indices.
  template <typename LOOP>
  static void Dynamic(Int from, Int to, LOOP&& body, Int threadCount = PARALLELFOR_USEMAXIMUMTHREADS,
                      Int granularity = PARALLELFOR_DEFAULTGRANULARITY) {
    Dispatch(from, to, body, threadCount, granularity, true);
  }

 private:
  template <typename LOOP>
  static void Dispatch(Int from, Int to, LOOP& body, Int threadCount, Int granularity, Bool dynamic) {
    using Body = std::remove_reference_t<LOOP>;
    parallelfor_detail::Run(from, to, threadCount, granularity, dynamic, &parallelfor_detail::RunPiece<Body>,
                            const_cast<void*>(static_cast<const void*>(&body)));
  }
};

}  // namespace maxon
