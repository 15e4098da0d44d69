// The point-cloud object's load operation: reads point files into layers of the object's cloud record.
#pragma once

#include "c4d.h"

// Loads one file (folder false) or every file of a folder (folder true) into the object's record.
// With an empty name the user is asked for the file or folder; cancelling changes nothing. The first
// file that yields points makes an undo step that keeps the record as it was under a new key.
void LoadPointFiles(BaseObject* object, Bool folder, const Filename& name);

// The point limit of parameter 1181 (millions), never beyond what a 32-bit count holds (1181 above
// 2147 counts as 2147, below -2147 as -2147). A negative limit is passed on as it is: the LAS reader
// then stops before the first point, the text readers after the first line, and a folder load after
// the first file.
Int32 MaxPointsOfParameter(Int32 millions);
