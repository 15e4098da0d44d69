// The scanner's ray patterns: the origin and direction of one ray in the scanner's own space.
#pragma once

#include "c4d.h"

struct ScannerSetup;

// Whether the mode is one of the ray patterns (1061-1065), that is, whether it scans.
Bool HasRayPattern(Int32 mode);

// The unit direction of horizontal angle h and vertical angle v: h = 0, v = 0 looks along +z,
// v = pi/2 along +y.
Vector ScanDirection(const ScannerSetup& setup, Float h, Float v);

// Origin and direction of the ray at angles h, v and grid fractions u (column) and w (row), both in
// [0, 1), for the setup's mode; with jitter the angles or fractions move by random draws of the
// setup's generators. Modes without a pattern leave origin and direction as they are.
void MakeScanRay(ScannerSetup& setup, Float h, Float v, Float u, Float w, Vector& origin, Vector& direction);

// Moves the setup's generators on as MakeScanRay does for one ray, without making the ray: for rays
// that are skipped but whose jitter draws must not be lost to the rays after them.
void SkipScanRay(ScannerSetup& setup);
