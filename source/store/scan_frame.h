// The view a scanned layer was captured from. Layers read from files keep it as constructed.
#pragma once

#include <array>

#include "c4d.h"

struct ScanCornerRay {
  Vector first;
  Vector second;
};

struct ScanFrame {
  // A node the scanner takes from the view it scans; cloned under the object that takes the scan.
  // Never saved, and nothing reads it from a stored layer.
  BaseObject* sourceNode = nullptr;
  Matrix viewMatrix;
  // The scanner's two vectors for each corner of the view frame: (left, top), (right, top),
  // (left, bottom), (right, bottom).
  std::array<ScanCornerRay, 4> cornerRays{};
};
