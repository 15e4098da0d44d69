#include "object/export_handoff.h"

// The export joins here as it is built; until then the export button only names itself in the
// render settings' scan channel.
void ExportObjectPoints(SparvoObject& /*object*/, BaseObject& /*op*/) {}
