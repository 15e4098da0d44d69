// The plug-in's own messages to point-cloud objects.
#pragma once

#include "c4d.h"

// Sent by the scene loader with a Filename: loads that file into the object.
inline constexpr Int32 MSG_POINTCLOUD_LOADFILE = 1003;

// Broadcast with an AtomArray: every point-cloud object appends itself.
inline constexpr Int32 MSG_POINTCLOUD_COLLECT = 1039919;
