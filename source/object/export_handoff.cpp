#include "object/export_handoff.h"

#include "export/export_point_cloud.h"

void ExportObjectPoints(SparvoObject& /*object*/, BaseObject& op) {
  ExportPointCloud(&op, op.GetDocument());
}
