// The colour transform of a layer in transit.
#pragma once

#include "c4d.h"
#include "store/layer_build_record.h"

// Layers with more colours than this are converted on the host's worker threads.
inline constexpr Int32 kParallelColourThreshold = 50000;
inline constexpr Int kParallelColourGranularity = 16;

// Converts the record's count colours in place with the host's TransformColor.
void TransformLayerColours(LayerBuildRecord& record, COLORSPACETRANSFORMATION transformation);
// The same conversion of any colour array (the export's colours before a LAS or LAZ file is written).
void TransformColours(Vector32* colours, Int count, COLORSPACETRANSFORMATION transformation);
// Colours as a reader gives them, each channel a whole number from 0 to kChannelValues - 1: channel
// times scale over 65535, then converted as above.
inline constexpr Int kChannelValues = 65536;
void TransformFileColours(Vector32* colours, Int count, Int32 scale, COLORSPACETRANSFORMATION transformation);
