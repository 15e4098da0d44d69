/*
 * Derives the height band, clip radius and falloff centre a point-cloud object is drawn with. The
 * settings object is found by walking up parents of the same type. Each object's figures come from
 * the box while a refresh is pending, else from its stored parameters. The band is then placed
 * between the narrowed bottom and top.
 */
#include "effects/display_limits.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "object/object_parameters.h"
#include "object/sparvo_object.h"

namespace {

// The parameters a draw refreshes, as they stand or as the pending refresh will write them.
BoxFigures RefreshedFigures(const BaseObject& node, const BoundingBox* box) {
  // The refresh flag defaults to true, so an object that never set it takes its figures from the
  // box.
  const BaseContainer& data = *node.GetDataInstance();
  if (box && data.GetBool(objparam::kRefreshRanges, true)) return FiguresOf(*box);
  return {data.GetFloat(objparam::kHeightRangeLow, 0.0), data.GetFloat(objparam::kHeightRangeHigh, 0.0),
          data.GetFloat(objparam::kClipRadius, 0.0), data.GetVector(objparam::kFalloffCentre, Vector())};
}

// The box the settings object's own draw refreshes from, when it is known.
const BoundingBox* SettingsBox(const BaseObject& settings, const BaseObject& drawn, const BoundingBox* box) {
  // The drawn object uses the box it was given; another settings object uses the box its
  // SparvoObject holds, but only when that box is valid.
  if (&settings == &drawn) return box;
  SparvoObject* const data = settings.GetNodeData<SparvoObject>();
  const BoundingBox* const own = data ? &data->GetBox() : nullptr;
  return own && own->valid ? own : nullptr;
}

}  // namespace

const BaseObject* FindSettingsObject(const BaseObject& drawn) {
  const BaseObject* settings = &drawn;
  // Stops at the first parent of another type, so a chain of nested same-type objects shares the
  // outermost one's settings.
  while (settings->GetUp() && settings->GetUp()->GetType() == drawn.GetType())
    settings = settings->GetUp();
  return settings;
}

BoxFigures FiguresOf(const BoundingBox& box) {
  if (!box.valid) return {};
  const Vector centre = (box.min + box.max) * 0.5;
  return {box.min.y, box.max.y, (box.max - centre).GetLength(), centre};
}

void PlaceHeightBand(Float low, Float high, Float halfDiagonal, const BaseContainer& settings,
                     DisplayLimits& limits) {
  // A flat range gets a band around its height. For example, half diagonal 0.2 and quantize size
  // 0.5 give a reach of max(0.2, 1) + 0.5 = 1.5, so a cloud at height 3 gets the band 1.5 to 4.5.
  if (low == high) {
    const Float reach =
        std::max(std::abs(halfDiagonal), 1.0) + std::abs(settings.GetFloat(objparam::kQuantizeSize, 0.0));
    limits.bandLow = low - reach;
    limits.bandHigh = low + reach;
    return;
  }
  // Otherwise the clip fractions place the band within the range: low 0, high 10 and fractions 0.1
  // and 0.9 give a band from 1 to 9.
  limits.bandLow = low + settings.GetFloat(objparam::kHeightClipLow, 0.0) * (high - low);
  limits.bandHigh = low + settings.GetFloat(objparam::kHeightClipHigh, 0.0) * (high - low);
}

DisplayLimits ReadDisplayLimits(const BaseObject& drawn, const BoundingBox* box) {
  const BaseObject& settingsObject = *FindSettingsObject(drawn);
  const BaseContainer& settings = *settingsObject.GetDataInstance();
  const BoxFigures own = RefreshedFigures(drawn, box);
  const BoxFigures shared = &settingsObject == &drawn
                                ? own
                                : RefreshedFigures(settingsObject, SettingsBox(settingsObject, drawn, box));
  constexpr Float kUnbounded = std::numeric_limits<Float>::infinity();
  // Without a box the range is unbounded, so the max and min below leave the object's own bottom
  // and top.
  const BoxFigures range = box ? FiguresOf(*box) : BoxFigures{-kUnbounded, kUnbounded, 0.0, Vector()};

  DisplayLimits limits;
  PlaceHeightBand(std::max(range.bottom, own.bottom), std::min(range.top, own.top), shared.radius, settings,
                  limits);
  limits.radius = std::abs(shared.radius) * settings.GetFloat(objparam::kClipRadiusFactor, 0.0);
  limits.centre = shared.centre;
  return limits;
}
