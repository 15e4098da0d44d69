// Point requests: filling an asker's array with the positions or colours of a cloud record over a
// range of the global point index, and the geo frame a point-cloud object takes from its parent.
#pragma once

#include "c4d.h"
#include "geometry/bounding_box.h"

struct CacheLayer;
struct CloudRecord;
struct LayerSettings;

// What FillPointRequest writes.
enum class PointRequestMode : Int32 {
  kPositions = 0,      // Vector per point
  kColours = 1,        // three Float32 per point; class colours where a class takes its colour
  kColourVectors = 4,  // Vector per point; always the points' own colours
  // Float32 per point: 0 for a point of a class that the view hides (in a record of several classes,
  // a class whose switch is off), else 1.
  kShownByClass = 5,
};

// The data of message 1039928: a parent point-cloud object answers with its first layer and its size.
struct ParentLayerReply {
  CacheLayer* layer = nullptr;
  Float64 size = 0.0;
};

// Writes one element for every point of the record whose global index g (counted over all layers of
// all sets) lies in [start, end) with g mod step = 0; elements needs room for end - start of them.
// Positions come in the object's space, placed by the parent's or the first geo-coded layer's frame
// and taken into the active clip frame; in position mode box becomes the bounds of what was written.
// Layers of a class that is neither shown in its class colour nor coloured itself are passed over
// but keep counting. Every layer reached gets its derived extents computed for size. Answers the
// number of elements written. A step below 1 counts as 1.
Int32 FillPointRequest(CloudRecord& record, BaseList2D& node, void* elements, Int32 start, Int32 end,
                       BoundingBox& box, Float64 size, PointRequestMode mode, Int32 step);

// The parent's first layer when the node's parent is a point-cloud object (of the node's own type)
// whose first layer has a geo code; else nullptr. With out, out becomes a copy of that layer's
// settings with its extents computed for the size the parent draws at (its size in the document's
// unit).
CacheLayer* QueryLayerSettings(const CloudRecord* record, GeListNode& node, LayerSettings* out);

// The settings that place the points of a child of parentLayer (none without a parent layer): the
// parent layer's own once its extents are computed, else the copy that QueryLayerSettings computed.
const LayerSettings* ParentPlacement(const CacheLayer* parentLayer, const LayerSettings& copy);
