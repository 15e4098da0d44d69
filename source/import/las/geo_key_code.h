// The geographic code of a LAS file, taken from its GeoTIFF GeoKey directory.
#pragma once

#include <span>

#include "c4d.h"

inline constexpr UInt16 kGeoKeyGeodeticDatum = 2050;
inline constexpr UInt16 kGeoKeyGeographicType = 2048;
inline constexpr UInt16 kGeoKeyProjectedType = 3072;

// The directory's numbers: a head of four (the fourth the number of keys), then the keys as groups of
// four (key id, location, count, value). The code is the value of the first datum key when it is not
// 0, else that of the first geographic-type key when not 0, else that of the first projected-type key,
// else 0. Key values are taken as they stand, whatever their location says; keys the directory
// announces but does not hold are not read.
UInt16 FindGeoCode(std::span<const UInt16> directory);
