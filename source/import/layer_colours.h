// The colour transform of a layer in transit.
#pragma once

#include "c4d.h"
#include "store/layer_build_record.h"

// Layers with more colours than this are converted on the host's worker threads.
inline constexpr Int32 kParallelColourThreshold = 50000;
inline constexpr Int kParallelColourGranularity = 16;

// Converts the record's count colours in place with the host's TransformColor.
void TransformLayerColours(LayerBuildRecord& record, COLORSPACETRANSFORMATION transformation);
