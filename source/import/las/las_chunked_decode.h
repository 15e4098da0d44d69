// A compressed LAS file is a sequence of independently compressed chunks, so several readers on the
// same file can decode runs of whole chunks at once. The records are placed in point order and the
// result is exactly that of a sequential read.
#pragma once

#include "c4d.h"
#include "import/kept_points.h"
#include "import/las/las_file_layout.h"
#include "import/las/las_point_import.h"
#include "import/las/las_progress.h"

// Whether the file lends itself to a decode in runs of chunks: chunked by a fixed size with a usable
// chunk table, more than one run long, a slot for every considered point and no record limit that
// could cut the file short.
Bool DecodesInChunks(const LasFileLayout& layout, UInt64 pointCount, Int32 nth, Int64 recordLimit,
                     Int64 capacity);

// Decodes the file's points on the host's worker threads into points (a slot for each) and sums up
// their tally. Answers false, and the caller reads sequentially, when the file does not lend itself to
// it or when a run cannot be opened, sought or read to its end (the sequential read then gives the
// exact outcome of a damaged file).
Bool DecodeChunksInParallel(const Char* path, const LasFileLayout& layout, UInt64 pointCount,
                            Bool earthCentred, Int32 nth, Int64 recordLimit, KeptPoints& points,
                            LasProgress& progress, LasTally& tally);
