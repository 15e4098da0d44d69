/*
 * Picks a scale and offset per file axis for the integer coordinates of a LAS file.
 * ChooseLasQuantization starts from the library's default for the box. For each axis whose box
 * minimum or maximum would not quantize to 32 bits, it hands that axis to FittingScale, which
 * re-centres and coarsens the scale until both ends fit.
 */
#include "export/las_quantization.h"

#include <cmath>

namespace {

constexpr Float kGeographicLimit = 360.0;
constexpr Float kGeographicScale = 0.0000001;
constexpr Float kProjectedScale = 0.01;
// Offsets are whole multiples of this many scale steps (100000 at a scale of 0.01).
constexpr Float kOffsetStepsPerUnit = 1e7;
constexpr int kCoarsestScaleExponent = 300;

Bool IsGeographic(const Vector& fileMin, const Vector& fileMax) {
  return -kGeographicLimit < fileMin.x && -kGeographicLimit < fileMin.y && fileMax.x < kGeographicLimit &&
         fileMax.y < kGeographicLimit;
}

Float ProjectedOffset(Float low, Float high) {
  // Half the sum of the ends, cut toward zero to a multiple of 100000: low 150000 and high 350000
  // give trunc(2.5) * 100000 = 200000.
  return std::trunc((low + high) / 200000.0) * 100000.0;
}

Bool Fits(Float low, Float high, const LasAxisScale& axis) {
  return QuantizeLasCoordinate(low, axis) && QuantizeLasCoordinate(high, axis);
}

// Re-centres the offset and coarsens the scale by powers of ten until the range fits.
std::optional<LasAxisScale> FittingScale(Float low, Float high, Float startScale) {
  const Float centre = (low + high) * 0.5;
  // Starts at the exponent of the given scale, so 0.01 starts at -2. Each step tries ten times
  // coarser, up to 1e300, with the offset at the centre rounded to a whole number of offset steps
  // (100000 at 0.01).
  for (int exponent = static_cast<int>(std::lround(std::log10(startScale)));
       exponent <= kCoarsestScaleExponent; ++exponent) {
    const Float scale = std::pow(10.0, exponent);
    const Float offsetStep = scale * kOffsetStepsPerUnit;
    const LasAxisScale axis{scale, std::round(centre / offsetStep) * offsetStep};
    if (Fits(low, high, axis)) return axis;
  }
  return std::nullopt;
}

}  // namespace

std::optional<LasQuantization> ChooseLasQuantization(const Vector& fileMin, const Vector& fileMax) {
  LasQuantization chosen;
  if (IsGeographic(fileMin, fileMax)) {
    chosen = {LasAxisScale{kGeographicScale, 0.0}, LasAxisScale{kGeographicScale, 0.0},
              LasAxisScale{kProjectedScale, 0.0}};
  } else {
    for (int axis = 0; axis < 3; ++axis)
      chosen[axis] = {kProjectedScale, ProjectedOffset(fileMin[axis], fileMax[axis])};
  }
  for (int axis = 0; axis < 3; ++axis) {
    // Testing both ends is enough: rounding is monotone in the value, so every value between them
    // fits too.
    if (Fits(fileMin[axis], fileMax[axis], chosen[axis])) continue;
    const std::optional<LasAxisScale> fitting =
        FittingScale(fileMin[axis], fileMax[axis], chosen[axis].scale);
    // An end that is no number fails at every scale, as does a range too wide even at 1e300; the
    // whole choice then fails.
    if (!fitting) return std::nullopt;
    chosen[axis] = *fitting;
  }
  return chosen;
}
