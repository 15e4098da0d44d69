// Parameters whose change alters only how the cloud looks, not the geometry it generates.
#pragma once

#include "c4d.h"

Bool IsDisplayOnlyChange(Int32 id);
