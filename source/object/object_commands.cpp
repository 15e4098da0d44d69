// The object's buttons (message 18). The load and folder buttons are the loader's (HandleLoadMessage).
#include "object/export_handoff.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "relay/timer_message.h"

namespace {

// The render settings' channel to the scanner: the last button pressed and, after the scan button,
// a copy of the object's parameters.
constexpr Int32 kScanChannel = 1039908;
constexpr Int32 kScanChannelButton = 2000;

// Replaces the channel by a new one that names the button; nullptr without active render settings.
BaseContainer* OpenScanChannel(BaseDocument& document, Int32 button) {
  RenderData* const settings = document.GetActiveRenderData();
  if (!settings) return nullptr;
  BaseContainer* const data = settings->GetDataInstance();
  data->SetContainer(kScanChannel, BaseContainer(kScanChannel));
  BaseContainer* const channel = data->GetContainerInstance(kScanChannel);
  if (channel) channel->SetInt32(kScanChannelButton, button);
  return channel;
}

// The object's parameters, placed at its global matrix, for the scanner's render.
void CopyScannerSettings(BaseObject& op, BaseContainer& channel) {
  op.GetDataInstance()->CopyTo(&channel, COPYFLAGS::NO_BRANCHES, nullptr);
  channel.SetMatrix(objparam::kScannerPlacement, GetObjectMatrix(op));
}

void RaiseScanFlag(BaseObject& op) {
  op.SetParameter(DescID(objparam::kScanFlag), GeData(Int32{1}), DESCFLAGS_SET::NONE);
}

void RecordChangeUndo(BaseObject& op) {
  BaseDocument* const document = op.GetDocument();
  if (!document || !document->StartUndo()) return;
  document->AddUndo(UNDOTYPE::CHANGE, &op);
  document->EndUndo();
}

}  // namespace

void SparvoObject::OnDescriptionCommand(BaseObject& op, Int32 button) {
  BaseDocument* const document = op.GetDocument();
  if (!document) return;
  BaseContainer* const channel = OpenScanChannel(*document, button);
  switch (button) {
    case objparam::kExport:
      ExportObjectPoints(*this, op);
      break;
    case objparam::kScan:
      if (channel) CopyScannerSettings(op, *channel);
      RaiseScanFlag(op);
      RecordChangeUndo(op);
      SetPendingHostCommand(kRenderCommandId);
      break;
    case objparam::kRecord:
      // The recording render reads its mode and range from the channel like a scan.
      if (channel) {
        CopyScannerSettings(op, *channel);
        channel->SetInt32(objparam::kScannerMode, static_cast<Int32>(ScannerMode::kRecordHits));
      }
      RaiseScanFlag(op);
      SetPendingHostCommand(kRenderCommandId);
      break;
    case objparam::kPickClipFrameOrigin:
    case objparam::kPickClipFrameAxis1:
    case objparam::kPickClipFrameAxis2:
      activeHandle_ = button - (objparam::kPickClipFrameOrigin - objparam::kClipFrameOrigin);
      break;
    default:
      break;
  }
}
