// What reading a run of LAS points gathers, and how one point becomes an import record. Shared by the
// sequential read and the parallel chunked decode, which must give the same result.
#pragma once

#include <algorithm>
#include <numbers>

#include "c4d.h"
#include "geometry/bounding_box.h"
#include "import/import_point_record.h"
#include "import/kept_points.h"
#include "import/las/las_point_reader.h"
#include "module/release.h"

// LAS positions are stored in hundredths of the file's unit.
inline constexpr Float64 kLasPositionFactor = 0.01;
inline constexpr Float64 kEarthRadius = 6378137.0;

struct LasTally {
  Int64 kept = 0;
  UInt16 minClass = 65535;
  UInt16 maxClass = 0;
  BoundingBox box;      // of the positions after the 0.01 factor
  BoundingBox keptBox;  // the same of the kept points only
  UInt16 maxColour = 0;
  // Points without colour carry their intensity in the colour channels until the file is read and
  // its grey scale is known (SettleColours of the reader).
  Bool greyFromIntensity = false;

  // Adds a later run's tally to this one.
  void Merge(const LasTally& later) {
    kept += later.kept;
    minClass = std::min(minClass, later.minClass);
    maxClass = std::max(maxClass, later.maxClass);
    box.Grow(later.box);
    keptBox.Grow(later.keptBox);
    maxColour = std::max(maxColour, later.maxColour);
    greyFromIntensity = greyFromIntensity || later.greyFromIntensity;
  }
};

// Longitude and latitude in degrees and a height, on a sphere, as Earth-centred coordinates.
inline Vector EarthCentredFromGeographic(const Vector& lonLatHeight) {
  const Float64 toRadians = std::numbers::pi / 180.0;
  const Float64 lon = lonLatHeight.x * toRadians;
  const Float64 lat = lonLatHeight.y * toRadians;
  const Float64 r = lonLatHeight.z + kEarthRadius;
  return {r * std::cos(lat) * std::cos(lon), r * std::cos(lat) * std::sin(lon), r * std::sin(lat)};
}

// Considers one point: widens the class range and, unless the point is synthetic, puts it at index.
// (The library marks no point as deleted while it reads.) Answers whether it was kept.
inline Bool ConsiderLasPoint(const LasPoint& point, Bool earthCentred, KeptPoints& points, Int64 index,
                             LasTally& tally) {
  tally.minClass = std::min<UInt16>(tally.minClass, point.classification);
  tally.maxClass = std::max<UInt16>(tally.maxClass, point.classification);
  const UInt16 r = point.hasRgb ? point.r : point.intensity;
  const UInt16 g = point.hasRgb ? point.g : point.intensity;
  const UInt16 b = point.hasRgb ? point.b : point.intensity;
  tally.greyFromIntensity = tally.greyFromIntensity || !point.hasRgb;
  Vector position{point.x, point.y, point.z};
  if (earthCentred) position = EarthCentredFromGeographic(position);
  position *= kLasPositionFactor;
  const UInt16 brightest = std::max({r, g, b});
  if constexpr (release::kLasExtentsOfSkippedPoints) {
    tally.box.Grow(position);
    tally.maxColour = std::max(tally.maxColour, brightest);
  }
  if (point.synthetic) return false;
  ImportPointRecord record;  // with the fixed normal and no intensity
  record.classification = point.classification;
  record.flags = static_cast<UChar>(kImportHasColour | (point.scanDirection ? kImportScanDirection : 0));
  record.x = position.x;
  record.y = position.y;
  record.z = position.z;
  record.r = r;
  record.g = g;
  record.b = b;
  points.Put(index, record);
  tally.keptBox.Grow(position);
  if constexpr (!release::kLasExtentsOfSkippedPoints) {
    tally.box.Grow(position);
    tally.maxColour = std::max(tally.maxColour, brightest);
  }
  ++tally.kept;
  return true;
}
