// The plug-in's own messages to point-cloud objects. The collecting broadcast, by which the store finds
// the objects that hold its records, is the store's (store/point_cloud_collection.h).
#pragma once

#include "c4d.h"

// The scene loader asks the object to load a file; data: the Filename.
inline constexpr Int32 MSG_POINTCLOUD_LOADFILE = 1003;
// A scan result, broadcast through the document; data: a LayerBuildRecord whose key is its claim state.
inline constexpr Int32 MSG_POINTCLOUD_SCANRESULT = 1039908;
// Point requests; data: a PointBuffer whose step the asker set.
inline constexpr Int32 MSG_POINTCLOUD_GETCOLORVECTORS = 1039922;  // VectorBuffer of colours
inline constexpr Int32 MSG_POINTCLOUD_GETCOLORS = 1039923;        // ColorBuffer of colours
inline constexpr Int32 MSG_POINTCLOUD_GETPOSITIONS = 1039924;     // VectorBuffer of positions
// A point-cloud object below asks for the first layer and the size; data: a ParentLayerReply.
inline constexpr Int32 MSG_POINTCLOUD_GETLAYERSETTINGS = 1039928;

// Claim states of a scan result (the key of its build record).
inline constexpr Int32 kScanUnclaimed = 0;
inline constexpr Int32 kScanKindEditor = 1;
inline constexpr Int32 kScanKindPictureViewer = 2;
