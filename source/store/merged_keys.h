// Keys of the clouds of a scene file merged into a document that holds clouds of its own.
#pragma once

#include "c4d.h"

class SparvoDataHook;
class PointCloudCollection;

// The records from index firstRead on came from a merged file. One whose key an earlier record of the
// store holds gets the next free key, and the objects read from that file with the old key take the
// new one, so that neither document's clouds are lost or shared by accident. Clears the merged mark
// of every collected object.
void SettleMergedKeys(SparvoDataHook& hook, Int firstRead, const PointCloudCollection& objects);
