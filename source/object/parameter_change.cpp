// A parameter of the object was set (message 19).
#include "object/display_changes.h"
#include "object/geo_texts.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "scanner/scanner_info_text.h"
#include "scanner/scanner_setup.h"
#include "store/cloud_record.h"
#include "store/record_keys.h"

namespace {

// The scanner's text follows every change of what its grid is read from, also to one that gives no
// grid, whose text then says why, as the drawing's does (a recording casts no grid: its text stays).
void RefreshScannerText(BaseObject& op) {
  ScannerSetup setup;
  InitScannerSetup(setup);
  const Bool read = ReadScannerSettings(setup, op.GetDataInstance(), Matrix());
  if (read || setup.mode != static_cast<Int32>(ScannerMode::kRecordHits)) SetScannerInfoText(setup, op);
}

void RequestRefresh(BaseObject& op) {
  op.SetParameter(DescID(objparam::kRefreshRanges), GeData(true), DESCFLAGS_SET::NONE);
}

// Sets the size of every direct child that is a point-cloud object again (deeper ones are not
// touched) and marks it changed.
void ResetChildSizes(BaseObject& op) {
  for (BaseObject* child = op.GetDown(); child; child = child->GetNext()) {
    if (child->GetType() != op.GetType()) continue;
    GeData size;
    child->GetParameter(DescID(objparam::kCloudSize), size, DESCFLAGS_GET::NONE);
    child->SetParameter(DescID(objparam::kCloudSize), size, DESCFLAGS_SET::FORCESET);
    child->SetDirty(DIRTYFLAGS::DATA);
  }
}

}  // namespace

void SparvoObject::FollowClipFrameChange(BaseObject& op, Int32 id) {
  // The buckets hold the points taken into the active clip frame (1278 and 1279 on).
  const BaseContainer& data = *op.GetDataInstance();
  if (!data.GetBool(objparam::kClipFrameOff)) return;
  if (id != objparam::kClipOutputs && !data.GetBool(objparam::kClipOutputs)) return;
  renderState_.dirty = true;
  RequestRefresh(op);
}

std::optional<Bool> SparvoObject::OnParameterChange(BaseObject& op, Int32 id) {
  const CloudRecord* const record = GetCloudRecord(*this, &op);
  if (!record) return std::nullopt;
  switch (id) {
    case objparam::kClipFrameOrigin:
    case objparam::kClipFrameAxis1:
    case objparam::kClipFrameAxis2:
    case objparam::kClipOutputs:
      FollowClipFrameChange(op, id);
      break;
    case objparam::kScannerMode:
    case objparam::kScanHorizontalStart:
    case objparam::kScanHorizontalEnd:
    case objparam::kScanVerticalStart:
    case objparam::kScanVerticalEnd:
    case objparam::kScanPatternSize:
    case objparam::kScanStepsPerDegree:
    case objparam::kScanJitter:
      RefreshScannerText(op);
      break;
    case objparam::kClipFrameOff:
      renderState_.dirty = true;
      RequestRefresh(op);
      return true;
    case objparam::kGeoCode:
      WriteGeoTexts(op, *record);
      break;
    case objparam::kCloudSize:
      RequestRefresh(op);
      renderState_.dirty = true;
      ResetChildSizes(op);
      return std::nullopt;
    default:
      break;
  }
  keepCache_ = KeepsGeneratedGeometry(id, op.GetDataInstance()->GetInt32(objparam::kOutputMode));
  return std::nullopt;
}
