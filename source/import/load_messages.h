// The messages by which the point-cloud object loads files: its load and folder buttons, the fresh
// record a scene loader asks for, and the scene loader's load request.
#pragma once

#include "c4d.h"

class DataKeyHolder;

// data: what the store reads of the object (its data key).
void HandleLoadMessage(DataKeyHolder& data, BaseObject* object, Int32 type, void* message);
