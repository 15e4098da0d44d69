// Scale and offset of the integer coordinates of a LAS file, chosen from the box the file records.
#pragma once

#include <array>
#include <cmath>
#include <optional>

#include "c4d.h"

struct LasAxisScale {
  Float scale = 0.01;
  Float offset = 0.0;
};

using LasQuantization = std::array<LasAxisScale, 3>;

// The library's automatic choice for a box (file axes): within +-360 in x and y (geographic degrees)
// x and y get 0.0000001 and all offsets 0; otherwise 0.01 with offsets at the box centre cut to a
// multiple of 100000. z always gets 0.01. An axis whose box would not fit the file's 32-bit integers
// so gets its offset moved to the box centre and, if that is not enough, a coarser scale by powers of
// ten. None when no scale fits (a box that is no number or beyond every scale).
std::optional<LasQuantization> ChooseLasQuantization(const Vector& fileMin, const Vector& fileMax);

// The integer of a coordinate, rounded half away from the offset; none when it does not fit 32 bits
// (or is no number). Inline: every written point takes it three times.
inline std::optional<Int32> QuantizeLasCoordinate(Float value, const LasAxisScale& axis) {
  const Float steps = (value - axis.offset) / axis.scale;
  const Float rounded = std::trunc(value >= axis.offset ? steps + 0.5 : steps - 0.5);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return std::nullopt;
  return static_cast<Int32>(rounded);
}
