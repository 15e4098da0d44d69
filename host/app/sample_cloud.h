// A point cloud the host application makes itself for its demo: a small landscape of hills and
// water as an XYZ text file.
#pragma once

#include <string>

// Writes the landscape to path (lines "x y z r g b", 8-bit colours); false when it cannot.
bool WriteSampleCloud(const std::string& path);
