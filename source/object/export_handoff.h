// Where the object hands its points over to the export.
#pragma once

#include "c4d.h"

class SparvoObject;

// Exports the object's points in the format of parameter 1023.
void ExportObjectPoints(SparvoObject& object, BaseObject& op);
