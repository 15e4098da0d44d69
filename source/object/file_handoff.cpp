#include "object/file_handoff.h"

#include "export/export_point_cloud.h"
#include "import/load_point_files.h"

void LoadFilesIntoObject(SparvoObject& /*object*/, BaseObject& op, Bool folder, const Filename& name) {
  LoadPointFiles(&op, folder, name);
}

void ExportObjectPoints(SparvoObject& /*object*/, BaseObject& op) {
  ExportPointCloud(&op, op.GetDocument());
}
