#include "scanner/scanner_setup.h"

#include <cmath>
#include <limits>
#include <utility>

#include "object/object_parameters.h"

namespace {

constexpr Float kDegreesPerRadian = 57.29577951308232;
constexpr UInt32 kJitterSeedH = 100;
constexpr UInt32 kJitterSeedV = 200;

Int32 MapPreviewStep(Int32 density) {
  switch (density) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 3;
    case 3:
      return 8;
    case 4:
      return 16;
    case 6:
      return -1;
    default:
      return density;
  }
}

// A whole number of grid steps as an Int32; values beyond its range (or not finite) give 0.
Int32 GridCount(Float value) {
  if (!std::isfinite(value) || value <= std::numeric_limits<Int32>::min() ||
      value >= std::numeric_limits<Int32>::max())
    return 0;
  return static_cast<Int32>(value);
}

// The ordered range of two angles; false when both ends are equal.
Bool ReadRange(const BaseContainer& data, Int32 lowId, Int32 highId, Float& low, Float& high) {
  low = data.GetFloat(lowId);
  high = data.GetFloat(highId);
  if (low == high) return false;
  if (low > high) std::swap(low, high);
  return true;
}

Int32 StepsOver(Float resolution, Float low, Float high) {
  return GridCount(std::ceil(resolution * high * kDegreesPerRadian) -
                   std::floor(resolution * low * kDegreesPerRadian));
}

}  // namespace

void InitScannerSetup(ScannerSetup& setup) {
  setup = ScannerSetup{};
  setup.jitterRandomH.Init(kJitterSeedH);
  setup.jitterRandomV.Init(kJitterSeedH);
}

Bool ReadScannerSettings(ScannerSetup& setup, const BaseContainer* data, const Matrix& placement) {
  if (!data) return false;
  setup.mode = data->GetInt32(objparam::kScannerMode);
  if (setup.mode == 0) return true;
  setup.jitterRandomH.Init(kJitterSeedH);
  setup.jitterRandomV.Init(kJitterSeedV);
  setup.jitterRandomH.Get01();
  setup.jitterRandomV.Get01();
  setup.previewStep = MapPreviewStep(data->GetInt32(objparam::kScanPreviewDensity, 1));
  setup.placement = placement;
  setup.resolution = data->GetInt32(objparam::kScanStepsPerDegree);
  setup.maxHits = data->GetInt32(objparam::kScanMaxHitsPerRay);
  setup.columnsFirst = data->GetInt32(objparam::kScanRayOrder) == 0;
  setup.jitter = data->GetFloat(objparam::kScanJitter);
  setup.size = std::ceil(data->GetFloat(objparam::kScanPatternSize));

  if (!ReadRange(*data, objparam::kScanHorizontalStart, objparam::kScanHorizontalEnd, setup.hMin, setup.hMax))
    return false;
  setup.columns = StepsOver(setup.resolution, setup.hMin, setup.hMax);
  if (!ReadRange(*data, objparam::kScanVerticalStart, objparam::kScanVerticalEnd, setup.vMin, setup.vMax))
    return false;
  setup.rows = StepsOver(setup.resolution, setup.vMin, setup.vMax);
  setup.angularStep = 62.83185307179586 / (setup.resolution * 360.0);

  if (setup.mode == static_cast<Int32>(ScannerMode::kRayPattern5)) {
    const Int32 n = GridCount(std::ceil(std::ceil(setup.size) / setup.angularStep));
    setup.columns = setup.rows = n;
    setup.gridHalfWidth = setup.size * 0.5;
    setup.gridHalfHeight = setup.size / (static_cast<Float>(n) / static_cast<Float>(n)) * 0.5;
  } else if (setup.mode == static_cast<Int32>(ScannerMode::kRayPattern3) ||
             setup.mode == static_cast<Int32>(ScannerMode::kRayPattern4)) {
    const Float spacing = setup.size * 6.283185307179586 / (setup.resolution * 360.0);
    setup.rows = GridCount(std::floor(setup.size / spacing));
    setup.lineHalfLength = spacing * 0.5 * setup.rows;
  }
  setup.columnStep = setup.columns > 0 ? 1.0 / setup.columns : 1.0;
  setup.rowStep = setup.rows > 0 ? 1.0 / setup.rows : 1.0;
  return setup.columns > 0 && setup.rows > 0;
}
