// The scanner's information text (parameter 1039): the size and density of its ray grid.
#pragma once

#include "c4d.h"

struct ScannerSetup;

// "A x B = M Mpts @ S [PtD cm/10m]": the grid counts times the resolution, the points in millions
// and the angular step, each number with three digits after the point; empty without a grid.
String BuildScanDensityText(const ScannerSetup& setup);
// Sets parameter 1039 of the object to the text.
void SetScannerInfoText(const ScannerSetup& setup, BaseList2D& object);
