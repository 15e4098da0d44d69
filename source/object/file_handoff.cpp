#include "object/file_handoff.h"

// The readers and the export join here as they are built; until then the buttons and the load
// request leave the record as it is.
void LoadFilesIntoObject(SparvoObject& /*object*/, BaseObject& /*op*/, Bool /*folder*/,
                         const Filename& /*name*/) {}

void ExportObjectPoints(SparvoObject& /*object*/, BaseObject& /*op*/) {}
