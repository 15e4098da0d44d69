// Parameters whose change alters only how the cloud looks, not the geometry it generates.
#pragma once

#include "c4d.h"

Bool IsDisplayOnlyChange(Int32 id);

// Whether a change of `id` may keep the generated geometry of output mode `outputMode` (1007): a
// display parameter that this mode's generator does not read.
Bool KeepsGeneratedGeometry(Int32 id, Int32 outputMode);
