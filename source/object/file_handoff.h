// Where the object hands its files over: loading point files into its record and exporting it.
#pragma once

#include "c4d.h"

class SparvoObject;

// Loads one file (or, with folder, every file of a folder) into the object's record; an empty name
// asks the user.
void LoadFilesIntoObject(SparvoObject& object, BaseObject& op, Bool folder, const Filename& name);
// Exports the object's points in the format of parameter 1023.
void ExportObjectPoints(SparvoObject& object, BaseObject& op);
