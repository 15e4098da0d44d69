// The document's length unit as a factor on the cloud's size.
#pragma once

#include "c4d.h"

// 1.0 when the document's settings hold no unit scale (document key 2117); otherwise the factor that
// turns metres into the document's unit.
Float GetDocumentUnitScale(const BaseDocument* document);

// The size a point-cloud object's layers are placed for: its size 1009 in its document's units.
Float GetPlacementSize(const BaseObject& op);
