// The text point-file reader: reads an XYZ, ASC or PTS file line by line into import records with the
// parsers of the file's loader.
#pragma once

#include "c4d.h"
#include "import/import_point_record.h"
#include "import/read_outcome.h"
#include "import/text/text_loader.h"
#include "store/layer_build_record.h"
#include "store/layer_settings.h"

// Reads the file and returns its records in host memory (the caller frees them with DeleteMem), or
// nothing when no record was stored. The first line and then every nth line are considered (nth below
// 1: every line); a line whose z is -9999 or below holds no data; reading stops once more than
// maxPoints records are stored. The loader's box and formatState are reset and then describe the
// file; settings receive the extents (as written, without a factor), aspect, scale and geo code 1.
ImportPointRecord* LoadTextPointFile(TextLoader& loader, const Filename& name, Int32& pointCount,
                                     Float64 size, LayerSettings& settings, Int32 maxPoints, Int32 nth);
// The same read straight into the arrays of a layer in transit, as the loader stores it (see
// KeptPoints): build gets the stored points (count and arrays, none without a point) and the settings;
// outcome (where given) tells how the reading ended.
void LoadTextPointFileIntoLayer(TextLoader& loader, const Filename& name, Float64 size, Int32 maxPoints,
                                Int32 nth, LayerBuildRecord& build, ReadOutcome* outcome = nullptr);
