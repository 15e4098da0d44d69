#include "object/display_changes.h"

#include <algorithm>
#include <array>

#include "object/object_parameters.h"

namespace {

constexpr std::array<Int32, 22> kDisplayOnlyIds{1006, 1005, 1100, 1202, 1201, 1204, 1203, 1205,
                                                1501, 1502, 1504, 1505, 1601, 1141, 1146, 1150,
                                                1221, 1222, 1223, 1148, 1149, 1144};

// The display parameters a generator reads: the decimation step (every mode that asks the object for
// points), the point size (particle radius), the group link, and the colour and falloff settings the
// instance colours are computed with.
Bool ReadByGenerator(Int32 id, OutputMode mode) {
  switch (mode) {
    case OutputMode::kPointObject:
    case OutputMode::kHair:
      return id == objparam::kDecimation;
    case OutputMode::kHostParticles:
      return id == objparam::kDecimation || id == objparam::kParticleGroupLink;
    case OutputMode::kExternalParticles:
      return id == objparam::kDecimation || id == objparam::kPointSize;
    case OutputMode::kMultiInstance:
      return id == objparam::kDecimation || (id >= 1201 && id <= 1205) || (id >= 1501 && id <= 1505);
    default:
      return false;
  }
}

}  // namespace

Bool IsDisplayOnlyChange(Int32 id) {
  return std::find(kDisplayOnlyIds.begin(), kDisplayOnlyIds.end(), id) != kDisplayOnlyIds.end();
}

Bool KeepsGeneratedGeometry(Int32 id, Int32 outputMode) {
  return IsDisplayOnlyChange(id) && !ReadByGenerator(id, static_cast<OutputMode>(outputMode));
}
