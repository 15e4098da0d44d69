/*
 * Writes the ASCII export: WriteAsciiPoints walks every step-th index, turns each shown point into
 * one text line with PointLine (AppendCoordinates puts x, z, y; the linear colour goes to sRGB
 * first) and streams it into a ReplacingFile that is committed at the end. Points left out make
 * BoxLine add the box corners with colour -1.
 */
#include "export/ascii_point_writer.h"

#include <algorithm>
#include <cstdio>

#include "export/replacing_file.h"
#include "export/saving_progress.h"
#include "geometry/finite.h"

namespace {

constexpr Int kProgressEvery = 20000;

void AppendCoordinates(std::string& line, const Vector& host) {
  line += AsciiCoordinate(host.x);
  line += ' ';
  line += AsciiCoordinate(host.z);
  line += ' ';
  line += AsciiCoordinate(host.y);
}

std::string PointLine(const Vector& position, const Vector32& linearColour) {
  const Vector srgb = TransformColor(Vector(linearColour), COLORSPACETRANSFORMATION::LINEAR_TO_SRGB);
  std::string line;
  AppendCoordinates(line, position);
  for (int channel = 0; channel < 3; ++channel) {
    line += ' ';
    line += AsciiColourChannel(srgb[channel]);
  }
  line += '\n';
  return line;
}

std::string BoxLine(const Vector& corner) {
  std::string line;
  AppendCoordinates(line, corner);
  line += " -1 -1 -1\n";
  return line;
}

}  // namespace

std::string AsciiCoordinate(Float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", static_cast<double>(ToSingle(value * 0.01)));
  return text;
}

std::string AsciiColourChannel(Float value) {
  // Negative values and NaN (for which the comparison fails) become 0; 0.5 gives 127.5, cut to
  // 127.
  const Float unit = value > 0.0 ? std::min(value, 1.0) : 0.0;
  return std::to_string(static_cast<Int32>(unit * 255.0));
}

Bool WriteAsciiPoints(const char* path, const Vector* positions, const Vector32* colours,
                      const Float32* sizes, Int count, Int step, const Vector& boxMin, const Vector& boxMax) {
  // Zero points with null arrays pass, and an empty file is written.
  if (!path || count < 0 || (count > 0 && (!positions || !colours))) return false;
  ReplacingFile file(path);
  if (!file.Open()) return false;
  std::ostream& out = file.Stream();
  Bool leftOut = false;
  // A step of 0 or below counts as 1; the loop stops once the file has failed.
  for (Int j = 0; j < count && !file.Failed(); j += std::max<Int>(step, 1)) {
    // A null sizes array shows every point; a NaN size fails the comparison and hides its point.
    if ((sizes && !(sizes[j] >= kAsciiHiddenSize)) || !IsFinite(positions[j])) {
      leftOut = true;
      continue;
    }
    out << PointLine(positions[j], colours[j]);
    // Progress shows only when the index itself is a multiple of 20000 and that point is written:
    // with step 3 that is every 60000 indices.
    if (j % kProgressEvery == 0) {
      StatusSetSpin();
      ShowSavingProgress(j, count);
    }
  }
  if (leftOut) out << BoxLine(boxMin) << BoxLine(boxMax);
  return file.Commit();
}
