// When long work shows its progress on the status bar.
#pragma once

#include "c4d.h"
#include "import/layer_colours.h"

// Work over more points than this shows what it does and how far it is; smaller work is done before a
// user would look (the size from which colours are converted on several threads).
inline constexpr Int64 kPointsShowingProgress = kParallelColourThreshold;
