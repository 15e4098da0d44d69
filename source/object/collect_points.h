// Collecting the point-cloud objects of a document (message 1039919) with the point objects below
// them.
#pragma once

#include "c4d.h"

// Appends the point objects of the node's hierarchy: where a node has a deform cache (else a cache)
// the cache is searched instead of the node; a point object without one is appended; then every
// child of the node is searched, in order.
void CollectChildPointObjects(BaseObject* node, AtomArray& array);
