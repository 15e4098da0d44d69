// The LAS and LAZ reader: turns a file's points into import records, decides which points are kept,
// which geo code the layer gets and which extents it reports.
#pragma once

#include "c4d.h"
#include "import/import_point_record.h"
#include "import/read_outcome.h"
#include "store/layer_build_record.h"
#include "store/layer_settings.h"

// Plug-in type of the geo-reference object below which geographic codes are kept.
inline constexpr Int32 kGeoReferenceObjectType = 1029865;

// Reads the file at path (text in the system's 8-bit code page) and returns its records in host memory
// (the caller frees them with DeleteMem), or nothing when the file cannot be read, holds no points or
// the records cannot be allocated. A file whose points were all skipped gives an array with no record.
//   ancestor: the geo-reference object above the loading object, or none (release 20 ignores it).
//   pointCount: the number of records returned. size: the object's size parameter before the load.
//   settings: receives the geo code, the extents, aspect and scale. maxPoints: reading stops once more
//   records than this are kept. nth: every nth point is considered (below 1: every point).
//   minClass, maxClass: the class range of the considered points. hasColour: set by the caller,
//   cleared when the file brings no usable colour.
// A compressed file is decoded by runs of chunks on the host's worker threads where it allows that;
// the result is the same as that of a sequential read, which decode can ask for.
enum class LasDecode { kChunksWherePossible, kSequential };
ImportPointRecord* LoadLasFile(const BaseObject* ancestor, const Char* path, Int32& pointCount, Float64 size,
                               LayerSettings& settings, Int32 maxPoints, Int32 nth, UInt16& minClass,
                               UInt16& maxClass, Bool& hasColour,
                               LasDecode decode = LasDecode::kChunksWherePossible);

// The same read straight into the arrays of a layer in transit, as the loader stores it (see
// KeptPoints): build gets the kept points (count and arrays, none when nothing was kept) and the
// settings; outcome (where given) tells how the reading ended. False where the reader above gives
// nothing.
Bool LoadLasFileIntoLayer(const BaseObject* ancestor, const Char* path, Float64 size, Int32 maxPoints,
                          Int32 nth, UInt16& minClass, UInt16& maxClass, Bool& hasColour,
                          LayerBuildRecord& build, ReadOutcome* outcome = nullptr);
