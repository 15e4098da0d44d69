// The plug-in's own messages to point-cloud objects.
#pragma once

#include "c4d.h"

// Broadcast with an AtomArray: every point-cloud object appends itself.
inline constexpr Int32 MSG_POINTCLOUD_COLLECT = 1039919;
