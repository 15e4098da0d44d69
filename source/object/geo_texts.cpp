/*
 * Fills the object's six geographic text parameters from the bounding box of the record's first
 * layer, but only when the geo code is 6326. Otherwise every text is set to an empty string, which
 * clears earlier values.
 */
#include "object/geo_texts.h"

#include <cmath>

#include "object/object_parameters.h"
#include "store/cloud_record.h"

namespace {

constexpr Int32 kGeographicCode = 6326;
constexpr Float kDegreesPerUnit = 57.29577951308232;
constexpr Float kRadiansPerDegree = 0.017453292519943295;
constexpr Float kEarthRadiusKm = 6378.137;

String Degrees(Float value) {
  return String::FloatToString(value, -1, 8);
}

// The east-west distance in metres between two longitudes on one latitude (haversine).
Float WidthAlongParallel(Float latitude, Float west, Float east) {
  // With one latitude for both ends, the latitude difference is 0, and haversine reduces to a =
  // sin²(Δλ/2)·cos²φ.
  const Float phi = latitude * kRadiansPerDegree;
  const Float lambda1 = west * kRadiansPerDegree;
  const Float lambda2 = east * kRadiansPerDegree;
  const Float halfDLat = std::sin((phi - phi) / 2.0);
  const Float halfDLon = std::sin((lambda1 - lambda2) / 2.0);
  const Float a = halfDLat * halfDLat + halfDLon * halfDLon * std::cos(phi) * std::cos(phi);
  const Float c = 2.0 * std::atan2(std::sqrt(a), std::sqrt(1.0 - a));
  // The central angle times the earth radius in kilometres, times 1000, gives metres.
  return c * kEarthRadiusKm * 1000.0;
}

void SetText(BaseList2D& object, Int32 id, const String& text) {
  object.SetParameter(DescID(id), GeData(text), DESCFLAGS_SET::NONE);
}

}  // namespace

void WriteGeoTexts(BaseList2D& object, const CloudRecord& record) {
  const String code = object.GetDataInstance()->GetString(objparam::kGeoCode);
  const CacheLayer* const first = GetCloudLayer(record, 0);
  // ToInt32 is only consulted on a populated code, and a record without a layer 0 counts as not
  // geographic.
  const Bool geographic = code.IsPopulated() && code.ToInt32() == kGeographicCode && first;
  String north, south, west, east, centre, width;
  if (geographic) {
    const LayerSettings& s = first->settings;
    // Each box bound is scaled by kDegreesPerUnit before being shown as degrees.
    const Float maxY = s.maxY * kDegreesPerUnit;
    const Float minY = s.minY * kDegreesPerUnit;
    const Float minX = s.minX * kDegreesPerUnit;
    const Float maxX = s.maxX * kDegreesPerUnit;
    north = Degrees(maxY);
    south = Degrees(minY);
    west = Degrees(minX);
    east = Degrees(maxX);
    // (min − max) / 2 + max is the midpoint; for example, west 10 and east 20 give −5 + 20 = 15.
    centre = "  " + Degrees((minX - maxX) * 0.5 + maxX) + " , " +
             String::FloatToString((minY - maxY) * 0.5 + maxY, -1, -3);
    // The width is measured along the northern edge and formatted like the degree texts.
    width = Degrees(WidthAlongParallel(maxY, minX, maxX));
  }
  // These run in both branches, so a non-geographic object gets six empty texts.
  SetText(object, objparam::kGeoWidthText, width);
  SetText(object, objparam::kGeoNorthText, north);
  SetText(object, objparam::kGeoSouthText, south);
  SetText(object, objparam::kGeoEastText, east);
  SetText(object, objparam::kGeoWestText, west);
  SetText(object, objparam::kGeoCentreText, centre);
}
