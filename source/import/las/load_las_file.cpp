#include "import/las/load_las_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "import/every_nth.h"
#include "import/las/geo_key_code.h"
#include "import/las/las_chunked_decode.h"
#include "import/las/las_point_import.h"
#include "import/las/las_point_reader.h"
#include "import/las/las_progress.h"
#include "import/reader_extents.h"
#include "module/release.h"

namespace {

constexpr UInt16 kWgs84Datum = 6326;
constexpr UInt16 kWgs84 = 4326;
constexpr UInt16 kNoGeographicReference = 1;
constexpr Int64 kMostRecords = std::numeric_limits<Int32>::max();

// The most records the reader can keep: never more than the considered points, maxPoints + 1 (none
// for a negative maxPoints, which stops the read before the first point) or what the file's bytes can
// hold (a header count larger than the file must not size the array).
Int64 RecordLimit(UInt64 headerCount, Int32 maxPoints, Int32 nth) {
  const UInt64 considered =
      headerCount / static_cast<UInt64>(nth) + (headerCount % static_cast<UInt64>(nth) != 0);
  const UInt64 limit =
      std::min<UInt64>(considered, static_cast<UInt64>(std::max<Int64>(Int64{maxPoints} + 1, 0)));
  return static_cast<Int64>(std::min<UInt64>(limit, kMostRecords));
}

// Why point index (counted from 0) could not be read: an uncompressed file whose bytes end before it
// was cut short, any other file is damaged there.
ReadOutcome ReadFailure(const LasFileLayout& layout, UInt64 index) {
  const Bool cutShort = !layout.compressed && index >= PointsTheFileCanHold(layout);
  return {cutShort ? ReadEnd::kCutShort : ReadEnd::kDamaged, layout.headerPointCount, index + 1};
}

// Reads the points in file order, every nth one considered, until the file ends, a read fails, more
// than maxPoints records are kept or the array cannot take another one; outcome tells which.
LasTally ReadSequentially(LasPointReader& reader, Bool earthCentred, Int32 maxPoints, Int32 nth,
                          KeptPoints& points, LasProgress& progress, ReadOutcome& outcome) {
  LasTally tally;
  LasPoint point;
  const UInt64 count = reader.GetPointCount();
  EveryNth considered(static_cast<UInt64>(nth), 0);
  for (UInt64 i = 0; i < count; ++i) {
    if (!reader.ReadPoint(point)) {
      outcome = ReadFailure(reader.GetLayout(), i);
      break;
    }
    if (!considered.Next()) continue;
    if (tally.kept > maxPoints || !points.Reserve(tally.kept)) {
      outcome.end = tally.kept > maxPoints ? ReadEnd::kPointLimit : ReadEnd::kOutOfMemory;
      break;
    }
    if (!ConsiderLasPoint(point, earthCentred, points, tally.kept, tally)) continue;
    progress.Kept(tally.kept);
    if (tally.kept >= kMostRecords) {
      if (i + 1 < count) outcome.end = ReadEnd::kPointLimit;
      break;
    }
  }
  return tally;
}

ReadEnd OpenFailureEnd(const LasPointReader& reader) {
  switch (reader.GetOpenFailure()) {
    case LasPointReader::OpenFailure::kCannotOpen:
      return ReadEnd::kCannotOpen;
    case LasPointReader::OpenFailure::kNotLas:
      return ReadEnd::kNotAPointFile;
    case LasPointReader::OpenFailure::kDamaged:
    case LasPointReader::OpenFailure::kNone:
      break;
  }
  return ReadEnd::kDamaged;
}

// The outcome of a file the reader could not open; one that opened as LAS is damaged at its first point.
ReadOutcome OpenFailureOutcome(const LasPointReader& reader) {
  ReadOutcome outcome{OpenFailureEnd(reader)};
  if (outcome.end == ReadEnd::kDamaged) {
    outcome.total = reader.GetLayout().headerPointCount;
    outcome.failedAt = 1;
  }
  return outcome;
}

// The factor that turns a file's intensities into greys: 256 where they all lie in 0-255 (255 becomes
// 65280); where any is larger (16-bit intensities) the largest becomes white, which 256 would not
// keep apart from the rest.
Float64 GreyPerIntensity(UInt16 maxIntensity) {
  constexpr UInt16 kLargestEightBit = 255;
  if (maxIntensity <= kLargestEightBit) return 256.0;
  return 65535.0 / maxIntensity;
}

// Colours of points with colour as read: 8-bit colour files are widened by 255 (so 255 becomes
// 65025). Points without colour carry their intensities, which become greys.
void SettleColours(const LasTally& tally, KeptPoints& points) {
  if (tally.kept == 0 || tally.maxColour == 0) return;
  if (tally.greyFromIntensity) {
    points.ScaleColours(tally.kept, GreyPerIntensity(tally.maxColour));
  } else if (tally.maxColour <= 255) {
    points.ScaleColours(tally.kept, 255.0);
  }
}

UInt16 LayerGeoCode(const BaseObject* ancestor, UInt16 fileCode) {
  if constexpr (release::kLasGeoCodeBelowGeoReference) {
    if (ancestor && (fileCode == kWgs84Datum || fileCode == kWgs84)) return fileCode;
  }
  return kNoGeographicReference;
}

void WriteExtents(const LasTally& tally, Float64 size, LayerSettings& settings) {
  const Vector min = tally.box.valid ? tally.box.min : Vector(kMaxFloat) * kLasPositionFactor;
  const Vector max = tally.box.valid ? tally.box.max : Vector(-kMaxFloat) * kLasPositionFactor;
  WriteReaderExtents(settings, min, max, size);
}

// Reads the file into points; false where the file gives nothing (no array, no count). outcome tells
// how the reading ended.
Bool ReadLasFile(const BaseObject* ancestor, const Char* path, Float64 size, LayerSettings& settings,
                 Int32 maxPoints, Int32 nth, UInt16& minClass, UInt16& maxClass, Bool& hasColour,
                 LasDecode decode, KeptPoints& points, Int64& kept, BoundingBox& keptBox,
                 ReadOutcome& outcome) {
  outcome = {ReadEnd::kCannotOpen};
  if (!path) return false;
  auto reader = std::make_unique<LasPointReader>();
  if (!reader->Open(path)) {
    outcome = OpenFailureOutcome(*reader);
    return false;
  }
  const UInt16 fileCode = FindGeoCode(reader->GetGeoKeyDirectory());
  settings.geoCode = fileCode;
  const UInt64 headerCount = reader->GetPointCount();
  outcome = {ReadEnd::kWhole, headerCount};
  if (headerCount == 0) return false;
  settings.geoCode = LayerGeoCode(ancestor, fileCode);
  nth = std::max(nth, 1);
  const Bool earthCentred = release::kConvertGeographicToEarthCentred && fileCode == kWgs84Datum;
  const LasFileLayout layout = reader->GetLayout();

  const Int64 limit = RecordLimit(headerCount, maxPoints, nth);
  const auto backed = static_cast<Int64>(std::min<UInt64>(PointsTheFileCanHold(layout), kMostRecords));
  if (!points.Allocate(backed, limit)) {
    outcome.end = ReadEnd::kOutOfMemory;
    return false;
  }
  LasTally tally;
  LasProgress progress(headerCount, nth);
  Bool decoded = false;
  if (decode != LasDecode::kSequential &&
      DecodesInChunks(layout, headerCount, nth, limit, points.Capacity())) {
    // The threads decode with readers of their own; this one's decoder and buffer would only wait.
    reader.reset();
    decoded =
        DecodeChunksInParallel(path, layout, headerCount, earthCentred, nth, limit, points, progress, tally);
  }
  if (!decoded) {
    if (!reader) {
      reader = std::make_unique<LasPointReader>();
      // The file was read a moment ago: it changed or went away since.
      if (!reader->Open(path)) {
        outcome = OpenFailureOutcome(*reader);
        return false;
      }
    }
    tally = ReadSequentially(*reader, earthCentred, maxPoints, nth, points, progress, outcome);
  }

  kept = tally.kept;
  keptBox = tally.keptBox;
  if (tally.kept == 0 || tally.maxColour == 0) hasColour = false;
  SettleColours(tally, points);
  minClass = tally.minClass;
  maxClass = tally.maxClass;
  WriteExtents(tally, size, settings);
  StatusClear();
  return true;
}

}  // namespace

ImportPointRecord* LoadLasFile(const BaseObject* ancestor, const Char* path, Int32& pointCount, Float64 size,
                               LayerSettings& settings, Int32 maxPoints, Int32 nth, UInt16& minClass,
                               UInt16& maxClass, Bool& hasColour, LasDecode decode) {
  KeptPoints points(KeptPoints::Form::kRecords);
  Int64 kept = 0;
  BoundingBox keptBox;
  ReadOutcome outcome;
  if (!ReadLasFile(ancestor, path, size, settings, maxPoints, nth, minClass, maxClass, hasColour, decode,
                   points, kept, keptBox, outcome))
    return nullptr;
  pointCount = static_cast<Int32>(kept);
  return points.ReleaseRecords();
}

Bool LoadLasFileIntoLayer(const BaseObject* ancestor, const Char* path, Float64 size, Int32 maxPoints,
                          Int32 nth, UInt16& minClass, UInt16& maxClass, Bool& hasColour,
                          LayerBuildRecord& build, ReadOutcome* outcome) {
  KeptPoints points(KeptPoints::Form::kLayer);
  Int64 kept = 0;
  BoundingBox keptBox;
  ReadOutcome ended;
  const Bool read = ReadLasFile(ancestor, path, size, build.settings, maxPoints, nth, minClass, maxClass,
                                hasColour, LasDecode::kChunksWherePossible, points, kept, keptBox, ended);
  if (outcome) *outcome = ended;
  if (!read) return false;
  points.ReleaseInto(build, static_cast<Int32>(kept), keptBox);
  return true;
}
