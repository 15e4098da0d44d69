// The point-cloud objects of a document that take the next scan.
#pragma once

#include "c4d.h"

// Appends every object of the sibling list that starts at first, and of their subtrees (children
// before their parent), whose type is the given one and whose scan flag (1021, else 1004) is set.
void CollectFlaggedClouds(BaseObject* first, AtomArray& clouds, Int32 type);
// Whether an object of the sibling list that starts at first, or of their subtrees, has the given type
// and its scan flag (1021) set: a scan or record button started the render, which it waits for.
Bool AnyCloudAwaitsScan(BaseObject* first, Int32 type);
