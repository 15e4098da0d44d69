#include "scanner/scanner_info_text.h"

#include "object/object_parameters.h"
#include "scanner/scanner_setup.h"

String BuildScanDensityText(const ScannerSetup& setup) {
  if (static_cast<Int64>(setup.columns) * setup.rows == 0) return String();
  const Float scaledColumns = setup.columns * setup.resolution;
  const Float scaledRows = setup.rows * setup.resolution;
  const auto a = static_cast<Int64>(scaledColumns);
  const auto b = static_cast<Int64>(scaledRows);
  const Float millions = scaledRows * scaledColumns / 1000000.0;
  return String::IntToString(a) + " x " + String::IntToString(b) + " = " +
         String::FloatToString(millions, -1, 3) + " Mpts" + " @ " +
         String::FloatToString(setup.angularStep, -1, 3) + " [PtD cm/10m]";
}

void SetScannerInfoText(const ScannerSetup& setup, BaseList2D& object) {
  object.SetParameter(DescID(objparam::kScannerInfoText), GeData(BuildScanDensityText(setup)),
                      DESCFLAGS_SET::NONE);
}
