// One scanner ray in world space and the surface hits it collects.
#pragma once

#include "c4d.h"

struct ScanHit {
  Float64 distance = 0.0;  // from the ray's origin
  Vector normal;
  Vector32 colour;
};

struct ScanRay {
  Vector origin;
  Vector direction;
  ScanHit* hits = nullptr;  // none until the first stored hit
  Int32 hitCount = 0;
  Int32 hitCapacity = 0;
};
