// Whether a load brought points: the host application fails an open, merge or press whose file gave
// the point-cloud object no point (the plug-in's console line says why).
#pragma once

#include <cstddef>

#include "c4d.h"

// The layers the point-cloud object holds, as its layer count (1303) tells; a file that gives points
// adds at least one.
Int64 CloudLayerCount(BaseObject& cloud);

// False when a scene loader took a file since it had taken loaderCallsBefore and the point-cloud object
// it made (the first object of the active document) holds no layer.
bool LoaderObjectHoldsPoints(size_t loaderCallsBefore);

// Whether a file or folder dialog for loading was answered since dialogsBefore dialogs had opened.
bool LoadDialogAnswered(size_t dialogsBefore);
