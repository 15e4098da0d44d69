// From a point-cloud object to its cloud record, across the open documents.
#pragma once

#include "c4d.h"

class SparvoObject;
struct CloudRecord;

// The object's record: the one of its key in its own document's store; else the active document's
// (used as it is: the objects of a document cloned for rendering reach their points this way); else
// the first open document's that holds the key, which the object's own store then receives as a copy
// under a new key that the object takes (a copy pasted from another document). nullptr when no store
// holds the key.
CloudRecord* GetCloudRecord(SparvoObject& object, GeListNode* node);
