// The limit that tests put on the job system's threads, shared by both runners of its parallel loops.
#pragma once

#include "c4d_types.h"

namespace maxon::parallelfor_detail {
// The threads a loop that asked for threadCount (0: as many as there are) may run on under the limit;
// 0 again for as many as there are when no limit is set.
Int LimitedThreadCount(Int threadCount);
}  // namespace maxon::parallelfor_detail
