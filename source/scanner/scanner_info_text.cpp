/*
 * Formats the ray grid of a scanner setup as one line and writes it to the object's parameter
 * 1039; without a grid, the line names the cause.
 */
#include "scanner/scanner_info_text.h"

#include "object/object_parameters.h"
#include "scanner/scanner_setup.h"

String BuildScanDensityText(const ScannerSetup& setup) {
  const Int64 rays = CountScanRays(setup);
  if (rays == 0) return DescribeScanGridProblem(setup);
  // For example, a 3600 by 1800 grid reads "3600 x 1800 = 6.480 Mpts".
  return String::IntToString(setup.columns) + " x " + String::IntToString(setup.rows) + " = " +
         String::FloatToString(static_cast<Float>(rays) / 1000000.0, -1, 3) + " Mpts" + " @ " +
         String::FloatToString(setup.angularStep, -1, 3) + " [PtD cm/10m]";
}

void SetScannerInfoText(const ScannerSetup& setup, BaseList2D& object) {
  object.SetParameter(DescID(objparam::kScannerInfoText), GeData(BuildScanDensityText(setup)),
                      DESCFLAGS_SET::NONE);
}
