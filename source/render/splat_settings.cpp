/*
 * Reads a point-cloud object's splat parameters into a SplatSettings for the final render.
 * ReadSplatSettings takes the pixel-or-world size choice, the decimation step, the edge and fade
 * words and the keep flag. ReadDescriptor builds the object's ObjectRenderDescriptor and lays the
 * polygon's corners as unit directions, starting from StartAngle. ColourWord turns a value into
 * the 16-bit words that the splat records carry.
 */
#include "render/splat_settings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/effect_frame.h"
#include "object/color_transformers.h"
#include "object/object_parameters.h"

namespace {

constexpr Int32 kMaxCorners = 15;

// Beyond this many radians the corners' angles would run together in double precision.
constexpr Float kLargestPlainAngle = 1e6;

// The first corner's angle: no number takes the parameter's default 0, and an angle too large to step
// from corner to corner is taken within one turn.
Float StartAngle(const BaseContainer& data) {
  const Float angle = data.GetFloat(objparam::kSplatStartAngle);
  if (!std::isfinite(angle)) return 0.0;
  return std::abs(angle) > kLargestPlainAngle ? std::fmod(angle, 2.0 * std::numbers::pi) : angle;
}

ObjectRenderDescriptor ReadDescriptor(const BaseContainer& data) {
  ObjectRenderDescriptor descriptor;
  const Int32 corners = data.GetInt32(objparam::kSplatCorners);
  if (corners >= 3) {
    // Counts above 15 are cut to 15. Below 3, the corners stay zero and cornerCount stays 0, which
    // means a round splat.
    const Int32 n = std::min(corners, kMaxCorners);
    Float angle = StartAngle(data);
    for (Int32 k = 0; k < n; ++k) {
      descriptor.corners[static_cast<size_t>(k)] = Vector(std::cos(angle), std::sin(angle), 0.0);
      // Each corner steps by an equal share of one turn. For n = 4 and a start of 0, the
      // directions are (1,0), (0,1), (-1,0) and (0,-1), up to rounding.
      angle += 2.0 * std::numbers::pi / n;
    }
    descriptor.cornerCount = n;
  }
  descriptor.distanceRamp = data.GetFloat(objparam::kSplatDistanceRamp);
  descriptor.occlusion = data.GetBool(objparam::kSplatOcclusion);
  // The soft distance counts only when occlusion is on; otherwise it is 0.
  descriptor.softDistance = descriptor.occlusion ? data.GetFloat(objparam::kSplatSoftDistance) : 0.0;
  // Stores one minus the parameter, so a parameter of 0.2 gives 0.8.
  descriptor.outline = 1.0 - data.GetFloat(objparam::kSplatOutline);
  descriptor.shading = data.GetInt32(objparam::kSplatShading);
  return descriptor;
}

}  // namespace

UInt16 ColourWord(Float64 channel) {
  // Truncates rather than rounds, so 0.5 gives 32767, and only 1 or above reaches 65535.
  return static_cast<UInt16>(ClampUnit(channel) * 65535.0);
}

SplatSettings ReadSplatSettings(const BaseObject& object) {
  const BaseContainer& data = *object.GetDataInstance();
  SplatSettings settings;
  // A world-size parameter of 0 selects pixel diameters.
  settings.fixedPixelSize = data.GetInt32(objparam::kSplatWorldSize) == 0;
  settings.step =
      data.GetBool(objparam::kRenderAllPoints) ? 1 : ColorTransformers::GetDecimationStep(&object);
  settings.edgeWord = ColourWord(data.GetFloat(objparam::kSplatEdge));
  // The fade is stored inverted and floored at 0.0001, so a full fade still yields a nonzero word:
  // 0.0001 × 65535 truncates to 6.
  const Float fade = std::max(0.0001, 1.0 - ClampUnit(data.GetFloat(objparam::kSplatFade)));
  settings.fadeWord = static_cast<UInt16>(fade * 65535.0);
  settings.keep = data.GetBool(objparam::kKeepSplats);
  settings.descriptor = ReadDescriptor(data);
  return settings;
}
