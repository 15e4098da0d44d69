/*
 * Converts double or float colour arrays in place from linear to sRGB, each through a double
 * vector; larger arrays are split over the job system's threads.
 */
#include "outputs/srgb_colours.h"

#include "maxon/parallelfor.h"

namespace {

constexpr Int kGranularity = 16;

template <typename Colour>
void ConvertOne(Colour& colour) {
  colour = Colour(TransformColor(Vector(colour), COLORSPACETRANSFORMATION::LINEAR_TO_SRGB));
}

template <typename Colour>
void Convert(Colour* colours, Int count) {
  // A null array or a count of zero or less is left as it is.
  if (!colours || count <= 0) return;
  // Exactly 50000 colours still take the serial loop.
  if (count <= kParallelColourThreshold) {
    for (Int i = 0; i < count; ++i)
      ConvertOne(colours[i]);
    return;
  }
  maxon::ParallelFor::Dynamic(
      0, count, [colours](Int i) { ConvertOne(colours[i]); }, maxon::PARALLELFOR_USEMAXIMUMTHREADS,
      kGranularity);
}

}  // namespace

void ConvertToSrgb(Vector* colours, Int count) {
  Convert(colours, count);
}

void ConvertToSrgb(Vector32* colours, Int count) {
  Convert(colours, count);
}
