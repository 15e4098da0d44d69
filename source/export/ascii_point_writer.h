// Writing points as ASCII text: one line "x z y r g b" per point (host axes, so file x, y, z as the
// text import reads them), coordinates times 0.01 in single precision with six significant digits,
// colours as sRGB whole numbers 0 to 255.
#pragma once

#include <string>

#include "c4d.h"

// Points whose size factor lies below this are hidden and left out.
inline constexpr Float32 kAsciiHiddenSize = 0.00001f;

// The text of one coordinate: value times 0.01 narrowed to single precision, printed in general
// notation with six significant digits (1.23457e+06, 0.01, 3).
std::string AsciiCoordinate(Float value);
// The text of one colour channel (sRGB, 0 to 1): the channel times 255 cut to a whole number.
std::string AsciiColourChannel(Float value);

// Writes every step-th point (by index) of the arrays to `path` with the linear colours converted to
// sRGB; hidden points (and positions that are no numbers) are left out, and when any was, the box minimum and
// maximum follow as two lines ending in -1 -1 -1. Reports progress every 20000 indices. True only when the
// whole file was written: it is made beside the target and moved over it at the end, so a failure leaves no
// partial file.
Bool WriteAsciiPoints(const char* path, const Vector* positions, const Vector32* colours,
                      const Float32* sizes, Int count, Int step, const Vector& boxMin, const Vector& boxMax);
