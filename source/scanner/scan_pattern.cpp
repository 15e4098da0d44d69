/*
 * Turns grid angles and fractions into one scanner-space ray per call for the five patterns:
 * outward or inward through a sphere, a horizontal fan from a vertical line, inward from a
 * cylinder, or parallel rays from a plane. Jitter comes from the setup's two generators, so each
 * ray, made or skipped, must take the same number of draws for the rays after it to stay the same.
 */
#include "scanner/scan_pattern.h"

#include <cmath>

#include "object/object_parameters.h"
#include "scanner/scanner_setup.h"

namespace {

// Line origins of modes 1063 and 1064 are spread by a third of the row jitter.
constexpr Float kLineJitterShare = 0.318309886;

struct Jitter {
  Float j1 = 0.0, j2 = 0.0;
};

// Without jitter nothing is drawn and the generators stay put; otherwise each offset lies within
// plus or minus its step times the jitter, so column step 0.02 and jitter 0.5 give at most 0.01.
Jitter Draw(ScannerSetup& setup) {
  if (setup.jitter == 0.0) return {};
  const Float j1 = setup.jitterRandomH.Get11();
  const Float j2 = setup.jitterRandomV.Get11();
  return {j1 * setup.columnStep * setup.jitter, j2 * setup.rowStep * setup.jitter};
}

}  // namespace

Bool HasRayPattern(Int32 mode) {
  return mode >= static_cast<Int32>(ScannerMode::kRayPattern1) &&
         mode <= static_cast<Int32>(ScannerMode::kRayPattern5);
}

Vector ScanDirection(const ScannerSetup& /*setup*/, Float h, Float v) {
  const Float cosV = std::cos(v);
  // Of unit length by construction (sin² v + cos² v (sin² h + cos² h) = 1), never zero.
  return Vector(std::sin(h) * cosV, std::sin(v), std::cos(h) * cosV);
}

void MakeScanRay(ScannerSetup& setup, Float h, Float v, Float u, Float w, Vector& origin, Vector& direction) {
  const Jitter first = Draw(setup);
  h += first.j1;
  v += first.j2;
  const Float L = setup.lineHalfLength;
  switch (static_cast<ScannerMode>(setup.mode)) {
    case ScannerMode::kRayPattern1:
    case ScannerMode::kRayPattern2: {
      const Jitter second = Draw(setup);
      const Vector s = ScanDirection(setup, h + second.j1, v + second.j2);
      const Bool inward = setup.mode == static_cast<Int32>(ScannerMode::kRayPattern2);
      direction = inward ? -s : s;
      origin = inward ? setup.size * s : Vector();
      break;
    }
    case ScannerMode::kRayPattern3: {
      const Jitter second = Draw(setup);
      w += second.j2 * kLineJitterShare;
      direction = ScanDirection(setup, h + second.j1, 0.0);
      // With w = 0 the origin sits at -L on y, and as w nears 1 it nears +L.
      origin = Vector(0.0, 2.0 * L * w - L, 0.0);
      break;
    }
    case ScannerMode::kRayPattern4: {
      const Jitter second = Draw(setup);
      const Vector s = ScanDirection(setup, h + second.j1, 0.0);
      w += second.j2;
      direction = -s;
      origin = setup.size * s + Vector(0.0, 2.0 * L * w - L, 0.0);
      break;
    }
    case ScannerMode::kRayPattern5: {
      const Jitter second = Draw(setup);
      u += second.j1;
      w += second.j2;
      // This pattern ignores h and v, yet it still takes the first draw, so its draw count matches
      // the other patterns.
      direction = Vector(0.0, 0.0, 1.0);
      origin = Vector(2.0 * setup.gridHalfWidth * u - setup.gridHalfWidth,
                      2.0 * setup.gridHalfHeight * w - setup.gridHalfHeight, 0.0);
      break;
    }
    default:
      break;
  }
}

void SkipScanRay(ScannerSetup& setup) {
  // MakeScanRay draws once for every mode and once more for each ray pattern.
  Draw(setup);
  if (HasRayPattern(setup.mode)) Draw(setup);
}
