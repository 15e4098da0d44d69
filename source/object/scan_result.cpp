// A scan result reaches the object (message 1039908, a broadcast through the document).
#include "object/info_texts.h"
#include "object/object_messages.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "store/cloud_record.h"
#include "store/layer_build_record.h"
#include "store/record_keys.h"
#include "store/store_layer.h"

namespace {

// Scan results go with the class-0 layers.
constexpr UInt16 kScanLayerClass = 0;
constexpr Int32 kSizeByMean = 5;

void SetInt32Parameter(BaseObject& op, Int32 id, Int32 value) {
  op.SetParameter(DescID(id), GeData(value), DESCFLAGS_SET::NONE);
}

// Places a copy of the scanned view's node under the object, switched on and protected, as an undo
// step of its own.
void AdoptScanFrameNode(BaseObject& op, const BaseObject& source) {
  BaseObject* const clone = source.GetClone(COPYFLAGS::NONE, nullptr);
  if (!clone) return;
  clone->SetDeformMode(true);
  clone->InsertUnder(&op);
  clone->MakeTag(Tprotection);
  BaseDocument* const document = op.GetDocument();
  if (document && document->StartUndo()) {
    document->AddUndo(UNDOTYPE::NEWOBJ, clone);
    document->EndUndo();
  }
}

}  // namespace

Bool SparvoObject::OnScanResult(BaseObject& op, LayerBuildRecord& build) {
  const BaseContainer& data = *op.GetDataInstance();
  const Int32 scanFlag = data.GetInt32(objparam::kScanFlag);
  const Int32 takes = scanFlag != 0 ? scanFlag : data.GetInt32(objparam::kReceiveScans);
  CloudRecord* const record = GetCloudRecord(*this, &op);
  if (!record) return false;
  if (build.count <= 0) {
    // A scan that found nothing, or could not hand its points over, ends as a finished one does: the
    // object whose button started it no longer waits for it. Nothing is stored.
    if (build.key == kScanKindEditor && takes == 1) SetInt32Parameter(op, objparam::kScanFlag, 0);
    return true;
  }
  const Matrix placement = ~op.GetMg();
  const auto store = [&] {
    const Bool stored = StoreCacheLayer(*record, placement, build, kScanLayerClass);
    if (stored) {
      renderState_.dirty = true;
      SetStoredInfoTexts(op, CountCloudPoints(*record), CountCloudLayers(*record),
                         GetLayerGeoCode(*record, 0));
    }
    return stored;
  };

  if (build.key == kScanUnclaimed) {
    // The first object to receive an unclaimed result takes it, whatever its flags say, and passes it
    // on as a result of the editor kind.
    build.key = kScanKindEditor;
    store();
    op.SetParameter(DescID(objparam::kRefreshRanges), GeData(true), DESCFLAGS_SET::NONE);
    SetInt32Parameter(op, objparam::kSizeMode, kSizeByMean);
    return true;
  }
  if (takes != 1) return true;
  switch (build.key) {
    case kScanKindEditor:
      SetInt32Parameter(op, objparam::kScanFlag, 0);
      if (store() && build.scanFrame.sourceNode) AdoptScanFrameNode(op, *build.scanFrame.sourceNode);
      break;
    case kScanKindPictureViewer:
      store();
      break;
    default:
      return true;
  }
  op.SetParameter(DescID(objparam::kRefreshRanges), GeData(true), DESCFLAGS_SET::NONE);
  return true;
}
