/*
 * Decides which parameters the attribute manager shows enabled. GetParameterEnabling first applies
 * two blanket rules: under a foreign render engine every id from 1020 to 1066 is disabled, and
 * while the clip frame is switched off ids 1271 to 1278 are. After that, single ids depend on the
 * scanner mode or on a sibling setting. IsForeignRenderEngineActive supplies the engine flag from
 * the document's active render settings.
 */
#include "object/parameter_enabling.h"

#include <initializer_list>

#include "object/object_parameters.h"

namespace {

constexpr Int32 kFirstRenderBoundId = 1020;
constexpr Int32 kLastRenderBoundId = 1066;

// Compares the stored integer against each listed mode; an empty list gives false.
Bool IsOneOf(Int32 value, std::initializer_list<ScannerMode> modes) {
  for (const ScannerMode mode : modes) {
    if (value == static_cast<Int32>(mode)) return true;
  }
  return false;
}

// Export needs a total-points text that is neither empty nor "0". Because the text is written as
// decimal digits, any non-zero count enables export.
Bool HasPointCount(const BaseContainer& data) {
  const String total = data.GetString(objparam::kTotalPointsText);
  return total.IsPopulated() && total != String("0");
}

}  // namespace

Bool IsForeignRenderEngineActive(const BaseDocument* document) {
  if (!document) return false;
  const RenderData* const settings = document->GetActiveRenderData();
  // A null document, or one without active render settings, counts as not foreign.
  if (!settings) return false;
  const Int32 engine = settings->GetDataInstance()->GetInt32(RDATA_RENDERENGINE);
  return engine != kStandardRenderEngine && engine != kPhysicalRenderEngine;
}

std::optional<Bool> GetParameterEnabling(Int32 id, const BaseContainer& data, Bool foreignRenderEngine) {
  using enum ScannerMode;
  // This range covers the scan flag, export, the scanner settings and the buttons, for example
  // 1022 export, 1040 scan and 1060 record.
  if (foreignRenderEngine && id >= kFirstRenderBoundId && id <= kLastRenderBoundId) return false;
  // The range takes in the pick buttons 1274-1276 and 1278 but not 1279 itself, so the switch
  // stays editable.
  if (id >= objparam::kClipFrameOrigin && id <= objparam::kClipOutputs &&
      data.GetBool(objparam::kClipFrameOff)) {
    return false;
  }

  const Int32 scannerMode = data.GetInt32(objparam::kScannerMode);
  switch (id) {
    case objparam::kExport:
    case objparam::kExportFormat:
      return HasPointCount(data);
    case objparam::kScanHorizontalStart:
    case objparam::kScanHorizontalEnd:
      // Horizontal limits apply to patterns 1 to 4 and vertical limits only to patterns 1 and 2;
      // pattern 5 and recording use neither.
      return IsOneOf(scannerMode, {kRayPattern1, kRayPattern2, kRayPattern3, kRayPattern4});
    case objparam::kScanVerticalStart:
    case objparam::kScanVerticalEnd:
      return IsOneOf(scannerMode, {kRayPattern1, kRayPattern2});
    case objparam::kScanRange:
      return true;
    case objparam::kScanMaxHitsPerRay:
    case objparam::kScanRayOrder:
    case objparam::kScanPatternSize:
    case objparam::kScanHitColour:
    case objparam::kScanFacesHit:
      return scannerMode != static_cast<Int32>(kRecordHits);
    case objparam::kScannerVector:
    case objparam::kScanPreviewDensity:
    case objparam::kScanStepsPerDegree:
      return IsOneOf(scannerMode, {kRayPattern1, kRayPattern2, kRayPattern3, kRayPattern4, kRayPattern5});
    case objparam::kSplatSoftDistance:
      return data.GetBool(objparam::kSplatOcclusion);
    case objparam::kSplatOutline:
      return data.GetInt32(objparam::kSplatWorldSize) == 0;
    case objparam::kSplatStartAngle:
      return data.GetInt32(objparam::kSplatCorners) != 0;
    case objparam::kGradient:
      return data.GetInt32(objparam::kColorMode) != 0;
    default:
      // Ids not listed here leave their enabling to the host.
      return std::nullopt;
  }
}
