// The records of the final render's splats: one SplatRecord per rendered point and one
// ObjectRenderDescriptor per object whose points became splats.
#pragma once

#include <array>

#include "c4d.h"

// The splat's size is a diameter in pixels from the start instead of a world size.
inline constexpr UChar kSplatFixedPixelSize = 0x10;
// Set by the projection pass when the splat's place on the screen lies beyond the pixels that single
// precision holds exactly: the samples then project it again in double precision.
inline constexpr UChar kSplatScreenInDouble = 0x20;
// Whole pixels up to this far from the screen's origin are exact in single precision.
inline constexpr Float64 kExactSinglePixels = 16777216.0;

// Descriptor indices are 16 bits wide: one frame holds at most this many objects' settings.
inline constexpr Int kMaxSplatDescriptors = 65536;

// Aligned to 16 bytes, it takes 64: a record of an array that starts on a cache line never straddles
// two lines.
struct alignas(16) SplatRecord {
  // As built: the point's weight from the size effect. After the projection pass: the splat's
  // diameter in pixels. builtSize keeps the first, so that splats kept for the next frame are
  // projected from what was built and not from last frame's pixels.
  Float32 size = 0.0f;
  Float32 builtSize = 0.0f;
  Vector position;    // world position after quantizing
  Float64 depth = 0;  // camera depth, set when the pixel lists are filled
  UInt16 red = 0;
  UInt16 green = 0;
  UInt16 blue = 0;
  UInt16 edge = 0;
  UInt16 fade = 0;
  UChar flags = 0;  // kSplatFixedPixelSize, kSplatScreenInDouble
  UInt16 descriptor = 0;
  // Where the projection pass put the splat on the screen this frame, in pixels: beside the rest of the
  // record, so that testing whether a splat covers a sample fetches the line its compositing reads.
  Float32 screenX = 0.0f, screenY = 0.0f;
};
static_assert(sizeof(SplatRecord) == 64, "a splat is one cache line");

struct ObjectRenderDescriptor {
  std::array<Vector, 16> corners{};  // (cos a, sin a, 0) of each corner; zero past the corner count
  Int32 cornerCount = 0;             // 0: round splats, else 3 to 15
  Float64 distanceRamp = 0.0;        // 0 switches the ramp off
  Float64 softDistance = 0.0;
  Float64 outline = 1.0;  // fraction of the radius from which the splat is drawn black
  Bool occlusion = false;
  Int32 shading = 0;  // 0 flat, 1 host illumination, 2 facing ratio
};

using SplatArray = maxon::BaseArray<SplatRecord>;
using DescriptorArray = maxon::BaseArray<ObjectRenderDescriptor>;
