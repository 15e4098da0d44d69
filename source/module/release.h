// What differs between the two modules built from this source tree: sparvo for host release 21 and
// sparvo2 for host release 20. The build sets SPARVO_HOST_RELEASE.
#pragma once

#include "c4d.h"

#ifndef SPARVO_HOST_RELEASE
#error "SPARVO_HOST_RELEASE must be set to the host release (20 or 21)"
#endif

static_assert(SPARVO_HOST_RELEASE == 20 || SPARVO_HOST_RELEASE == 21, "unsupported host release");

namespace release {

inline constexpr Int32 kHostRelease = SPARVO_HOST_RELEASE;
inline constexpr Bool kIsRelease21 = kHostRelease == 21;

// The product version shown on the console and on the preferences page.
inline constexpr const char* kVersionText = kIsRelease21 ? "2.55" : "2.51";

// Only the release-21 module reports that the renderer video post or the snap mode failed to register.
inline constexpr Bool kReportRendererRegistrationFailures = kIsRelease21;

// Console prefix of the host's GL messages.
inline constexpr const char* kGlErrorPrefix = kIsRelease21 ? "sparvo glerror " : "glerror";

// Only the release-21 module prints the point store's console lines while a scene is read.
inline constexpr Bool kPrintStoreReadLines = kIsRelease21;

// The release-20 module writes nothing of its own for a point store without records.
inline constexpr Bool kWriteEmptyStore = kIsRelease21;

// LAS import: release 21 keeps geographic codes (6326, 4326) below a geo-reference object and the
// coordinates as read; release 20 turns geographic coordinates into Earth-centred ones.
inline constexpr Bool kConvertGeographicToEarthCentred = !kIsRelease21;
// Release 20 looks for no geo-reference object when it loads a file: every LAS file gets geo code 1.
inline constexpr Bool kLasGeoCodeBelowGeoReference = kIsRelease21;
// Release 20 takes a LAS file's box and largest colour over every point it considered, the synthetic
// and deleted points it skipped included; release 21 over the points it kept.
inline constexpr Bool kLasExtentsOfSkippedPoints = !kIsRelease21;

}  // namespace release
