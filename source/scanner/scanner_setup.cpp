/*
 * Reads the scanner parameters into a ScannerSetup, checking each value in turn and stopping at
 * the first that gives no grid, with Refuse recording the cause in the setup. The angle ranges and
 * the resolution give the column and row counts, and three pattern modes replace these with counts
 * derived from the pattern size. SetGridCounts then bounds the counts by MaxScanRays, which is
 * derived from half of the machine's memory. DescribeScanGridProblem turns the recorded cause into
 * the sentence the user reads.
 */
#include "scanner/scanner_setup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "object/object_parameters.h"
#include "scanner/scan_pattern.h"
#include "scanner/scan_ray.h"

namespace {

constexpr Float kDegreesPerRadian = 57.29577951308232;
constexpr Float kTwoPi = 6.283185307179586;
constexpr UInt32 kJitterSeedH = 100;
constexpr UInt32 kJitterSeedV = 200;
constexpr Float kLargestCount = std::numeric_limits<Int32>::max();

// Density choices 0 to 4 give steps 1, 2, 3, 8 and 16, and choice 6 gives -1 for no preview. Any
// other value is used as its own step, so 5 gives 5.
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

// The ordered range of two angles; false when both ends are equal.
Bool ReadRange(const BaseContainer& data, Int32 lowId, Int32 highId, Float& low, Float& high) {
  low = data.GetFloat(lowId);
  high = data.GetFloat(highId);
  // Equal ends give no range, and reversed ends are swapped, so a range from 1 to -1 reads as -1
  // to 1.
  if (low == high) return false;
  if (low > high) std::swap(low, high);
  return true;
}

// Grid steps over an angle range, as a Float so that counts beyond Int32 are seen.
Float StepsOver(Float resolution, Float low, Float high) {
  // The angles are in radians: at 2 steps per degree, a range from 0 to 0.5 gives ceil(57.3) -
  // floor(0) = 58 steps.
  return std::ceil(resolution * high * kDegreesPerRadian) - std::floor(resolution * low * kDegreesPerRadian);
}

Bool UsesPatternSize(Int32 mode) {
  switch (static_cast<ScannerMode>(mode)) {
    case ScannerMode::kRayPattern3:
    case ScannerMode::kRayPattern4:
    case ScannerMode::kRayPattern5:
      return true;
    default:
      return false;
  }
}

// Distance between two origins on the line of modes 1063 and 1064: one angular step at the size.
Float LineSpacing(const ScannerSetup& setup) {
  return setup.size * (kTwoPi / (setup.resolution * 360.0));
}

Bool Refuse(ScannerSetup& setup, ScanGridProblem problem) {
  setup.problem = problem;
  // With zero columns and rows, CountScanRays gives 0, which BuildScanRayGrid treats as no grid.
  setup.columns = setup.rows = 0;
  setup.columnStep = setup.rowStep = 1.0;
  return false;
}

// Sets the grid counts, or names why they cannot be.
Bool SetGridCounts(ScannerSetup& setup, Float columns, Float rows) {
  // The test is written as !(x >= 1) so that a NaN count is refused as well.
  if (!(columns >= 1.0)) return Refuse(setup, ScanGridProblem::kEmptyHorizontalRange);
  if (!(rows >= 1.0)) return Refuse(setup, ScanGridProblem::kEmptyVerticalRange);
  // The counts are compared as Float before any cast to Int32, so a count or product beyond the
  // Int32 range is still caught.
  if (columns > kLargestCount || rows > kLargestCount || columns * rows > static_cast<Float>(MaxScanRays()))
    return Refuse(setup, ScanGridProblem::kTooManyRays);
  setup.columns = static_cast<Int32>(columns);
  setup.rows = static_cast<Int32>(rows);
  setup.columnStep = 1.0 / setup.columns;
  setup.rowStep = 1.0 / setup.rows;
  return true;
}

}  // namespace

void InitScannerSetup(ScannerSetup& setup) {
  setup = ScannerSetup{};
  setup.jitterRandomH.Init(kJitterSeedH);
  setup.jitterRandomV.Init(kJitterSeedH);
}

Bool ReadScannerSettings(ScannerSetup& setup, const BaseContainer* data, const Matrix& placement) {
  setup.problem = ScanGridProblem::kNone;
  if (!data) return Refuse(setup, ScanGridProblem::kNoSettings);
  setup.mode = data->GetInt32(objparam::kScannerMode);
  // Mode 0 means no scanner: the function returns true without reading further, and the grid is
  // left as the record already holds it.
  if (setup.mode == 0) return true;
  if (setup.mode != static_cast<Int32>(ScannerMode::kRecordHits) && !HasRayPattern(setup.mode))
    return Refuse(setup, ScanGridProblem::kUnknownMode);
  // Each read restarts both generators from their seeds and draws one value, so the jitter
  // sequence is the same on every read.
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
    return Refuse(setup, ScanGridProblem::kEmptyHorizontalRange);
  if (!ReadRange(*data, objparam::kScanVerticalStart, objparam::kScanVerticalEnd, setup.vMin, setup.vMax))
    return Refuse(setup, ScanGridProblem::kEmptyVerticalRange);
  const Bool sizeUsed = UsesPatternSize(setup.mode);
  // The size is checked only in the modes that use it; in other modes, 0.0 is checked in its
  // place.
  for (const Float value :
       {setup.hMin, setup.hMax, setup.vMin, setup.vMax, setup.jitter, sizeUsed ? setup.size : 0.0})
    if (!std::isfinite(value)) return Refuse(setup, ScanGridProblem::kNotANumber);
  if (setup.resolution < 1.0) return Refuse(setup, ScanGridProblem::kResolutionBelowOne);
  setup.angularStep = 62.83185307179586 / (setup.resolution * 360.0);
  if (sizeUsed && !(setup.size > 0.0)) return Refuse(setup, ScanGridProblem::kNoPatternSize);

  Float columns = StepsOver(setup.resolution, setup.hMin, setup.hMax);
  Float rows = StepsOver(setup.resolution, setup.vMin, setup.vMax);
  if (setup.mode == static_cast<Int32>(ScannerMode::kRayPattern5)) {
    // A square of n by n parallel rays, n the size in angular steps.
    columns = rows = std::ceil(setup.size / setup.angularStep);
    setup.gridHalfWidth = setup.size * 0.5;
    setup.gridHalfHeight = setup.size * 0.5;
  } else if (setup.mode == static_cast<Int32>(ScannerMode::kRayPattern3) ||
             setup.mode == static_cast<Int32>(ScannerMode::kRayPattern4)) {
    // The size cancels out here, so the row count depends on the resolution alone: at 1 step per
    // degree it is floor(360 / 2π) = 57.
    rows = std::floor(setup.size / LineSpacing(setup));
  }
  if (!SetGridCounts(setup, columns, rows)) return false;
  // This is computed after SetGridCounts because it needs the final row count: at 57 rows, the
  // half length is 28.5 line spacings.
  if (setup.mode == static_cast<Int32>(ScannerMode::kRayPattern3) ||
      setup.mode == static_cast<Int32>(ScannerMode::kRayPattern4))
    setup.lineHalfLength = LineSpacing(setup) * 0.5 * setup.rows;
  return true;
}

Int64 CountScanRays(const ScannerSetup& setup) {
  // The product is taken in Int64, because two counts near the Int32 limit would overflow an Int32
  // product.
  return static_cast<Int64>(setup.columns) * setup.rows;
}

namespace {

// The memory a scan may take: half of the machine's, or 4 GB where the figures are not known.
Int64 ScanMemoryBudget() {
  constexpr Int64 kWithoutFigures = Int64{4} << 30;
  BaseContainer stat;
  const Bool known = QueryMemoryStat(stat);
  // The total is read in kilobytes: 16777216 KB (16 GB) gives a budget of 8 GB, while an unknown
  // or zero total gives 4 GB.
  const Int64 totalBytes = known ? Int64{stat.GetInt32(MEMORYSTAT_TOTAL_KB)} * 1024 : 0;
  return totalBytes > 0 ? totalBytes / 2 : kWithoutFigures;
}

}  // namespace

// A 16 GB machine holds 8 GB / 2 / 64 = 67,108,864 rays; without memory figures the limit is
// 33,554,432.
Int64 MaxScanRays() {
  // The rays take at most half of the budget, so that the other half is left for their hits.
  return std::min<Int64>(ScanMemoryBudget() / 2 / kScanBytesPerRay, kMostLayerPoints);
}

Int64 ScanHitMemory(Int64 rays) {
  // A negative ray count is treated as 0, and the result is clamped at 0 when the rays alone
  // exceed the budget.
  return std::max<Int64>(ScanMemoryBudget() - std::max<Int64>(rays, 0) * kScanBytesPerRay, 0);
}

String DescribeScanGridProblem(const ScannerSetup& setup) {
  switch (setup.problem) {
    case ScanGridProblem::kNone:
    // Missing settings give an empty text, just as no scanner does.
    case ScanGridProblem::kNoSettings:
      return String();
    case ScanGridProblem::kEmptyHorizontalRange:
      return String("No scan: the horizontal angle range is empty");
    case ScanGridProblem::kEmptyVerticalRange:
      return String("No scan: the vertical angle range is empty");
    case ScanGridProblem::kResolutionBelowOne:
      return String("No scan: the resolution is below 1 step per degree");
    case ScanGridProblem::kNotANumber:
      return String("No scan: an angle, the size or the jitter is not a finite number");
    case ScanGridProblem::kNoPatternSize:
      return String("No scan: the size of the ray pattern is not above 0");
    case ScanGridProblem::kTooManyRays:
      return String("No scan: more rays than this machine can hold (at most ") +
             String::IntToString(MaxScanRays()) + ")";
    case ScanGridProblem::kNoMemory:
      return String("No scan: there is no memory for the rays");
    case ScanGridProblem::kUnknownMode:
      return String("No scan: ") + String::IntToString(setup.mode) +
             " is not a scanner mode (0 or 1060 to 1065)";
    case ScanGridProblem::kOutOfReach:
      return String("No scan: a ray starts too far out to be traced (beyond 1e18 or not a number)");
  }
  // This line is reached only for a value outside the listed causes.
  return String();
}
