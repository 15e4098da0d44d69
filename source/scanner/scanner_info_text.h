// The scanner's information text (parameter 1039): the size and density of its ray grid.
#pragma once

#include "c4d.h"

struct ScannerSetup;

// "C x R = M Mpts @ S [PtD cm/10m]": the grid's columns and rows, its rays in millions and the
// angular step, each Float with three digits after the point. Without a grid: why there is none
// (empty for no scanner).
String BuildScanDensityText(const ScannerSetup& setup);
// Sets parameter 1039 of the object to the text.
void SetScannerInfoText(const ScannerSetup& setup, BaseList2D& object);
