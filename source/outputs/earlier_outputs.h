// What an output mode left in the document, removed when the object hands out another mode.
#pragma once

#include "c4d.h"
#include "object/object_parameters.h"

// Removes what modes other than `mode` keep in the document for the object: its particle group
// with its particles (4), its emitter child (5), its instance object with the material made for it
// (7). Nothing of the current mode is touched.
void RemoveEarlierOutputs(BaseObject& object, BaseDocument* doc, OutputMode mode);
