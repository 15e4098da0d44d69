// The data key names a point-cloud object's record in its document's point store.
#pragma once

#include "c4d.h"

class SparvoObject;

// Gives the object the key and mirrors it in the node's parameter 1039909 (as an Int32).
void SetDataKey(SparvoObject& object, GeListNode* node, Int32 key);
