// The render camera of a scan, kept with the layer the scan becomes.
#pragma once

#include "c4d.h"
#include "store/scan_frame.h"

// Records the render's camera: its object, its matrix and the camera rays through the four corners
// of the render region. False, with the frame unchanged, without volume data, ray parameters or
// camera.
Bool CaptureScanFrame(ScanFrame& frame, const VolumeData* vd);
