// The scanner video post: its registration, what a render start decides, and the recording of the
// rendered pixels.
#include "scanner/quellmark.h"

#include <cmath>

#include "module/registration.h"
#include "object/object_parameters.h"
#include "scanner/flagged_clouds.h"
#include "scanner/recorded_hits.h"
#include "scanner/scan_frame_capture.h"
#include "scanner/scan_pattern.h"
#include "scanner/scanner_setup.h"

namespace {

constexpr Int32 kScanSettings = 1039908;
constexpr Int32 kPointCloudType = 1039909;
constexpr Int32 kDocumentUnitScale = 2117;
// This is the most hits per ray when the scan settings lack the value.
constexpr Int32 kDefaultMaxHits = 8;
// Render engines the scanner does not work with.
constexpr Int32 kRefusedEngines[] = {1016630, 300001061};

const char* const kScanningText = "Sparvo - Virtual Laser Scanner (VLS), is Scanning your scene..";
const char* const kFinishedText = "Sparvo - Virtual Laser Scanner (VLS), has finished scanning your scene..";

// The scale of the document's unit (1.0 without one).
Float UnitScaleOf(const BaseDocument* doc) {
  if (!doc) return 1.0;
  const BaseContainer settings = doc->GetSettings(DOCUMENTSETTINGS::DOCUMENT);
  const auto* const unit = static_cast<const UnitScaleData*>(
      settings.GetCustomDataType(kDocumentUnitScale, CUSTOMDATATYPE_UNITSCALE));
  // A missing unit entry leaves the scale at 1.0. Only the scale is returned; the unit kind is
  // discarded.
  if (!unit) return 1.0;
  Float scale = 1.0;
  DOCUMENT_UNIT kind = DOCUMENT_UNIT::M;
  unit->GetUnitScale(scale, kind);
  return scale;
}

// Why a render that a button started scans nothing for a mode without a ray pattern ("" for none).
String DescribeModeWithoutPattern(Int32 mode) {
  // Mode 0 gets its own text. Any other mode is described through the setup as an unknown mode.
  if (mode == 0) return String("No scan: the scanner is off (mode 0)");
  ScannerSetup setup;
  setup.mode = mode;
  setup.problem = ScanGridProblem::kUnknownMode;
  return DescribeScanGridProblem(setup);
}

Bool HasFlaggedCloud(BaseDocument* doc) {
  // The array is allocated only to count the flagged clouds. A failed allocation answers false, as
  // if no cloud were flagged.
  AtomArray* clouds = AtomArray::Alloc();
  if (!clouds) return false;
  CollectFlaggedClouds(doc ? doc->GetFirstObject() : nullptr, *clouds, kPointCloudType);
  const Bool any = clouds->GetCount() > 0;
  AtomArray::Free(clouds);
  return any;
}

}  // namespace

NodeData* Quellmark::Alloc() {
  return NewObjClear<Quellmark>();
}

VIDEOPOSTINFO Quellmark::GetRenderInfo(BaseVideoPost* /*node*/) {
  if (disabled_) return VIDEOPOSTINFO::NONE;
  const Int32 mode = GetMode();
  // Recording needs a call per rendered pixel (ExecutePixel), and a ray pattern needs volumetric
  // calls. Any other mode asks for neither.
  if (mode == static_cast<Int32>(ScannerMode::kRecordHits)) return VIDEOPOSTINFO::EXECUTEPIXEL;
  if (HasRayPattern(mode)) return VIDEOPOSTINFO::CALCVOLUMETRIC;
  return VIDEOPOSTINFO::NONE;
}

RENDERRESULT Quellmark::Execute(BaseVideoPost* /*node*/, VideoPostStruct* vps) {
  if (!vps) return RENDERRESULT::OK;
  // Opening a render sets up the recording or scan. Closing a frame hands over the results: the
  // recording first, and the scan only when HandOverRecording answers false.
  if (vps->call == VIDEOPOSTCALL::RENDER && vps->open) return OpenRender(*vps);
  if (vps->call == VIDEOPOSTCALL::FRAME && !vps->open) {
    if (!HandOverRecording()) HandOverScan();
  }
  return RENDERRESULT::OK;
}

RENDERRESULT Quellmark::OpenRender(const VideoPostStruct& vps) {
  // Every render decides afresh whether the scanner takes part.
  disabled_ = false;
  recording_ = false;
  scanning_ = false;
  started_ = false;
  scanFrame_ = ScanFrame{};
  const BaseContainer renderSettings = vps.render ? vps.render->GetRenderData() : BaseContainer();
  const BaseContainer* const settings = renderSettings.GetContainerInstance(kScanSettings);
  // Without scan settings, the mode defaults to recording, and range_ and maxHits_ keep the values
  // they already held.
  Int32 mode = static_cast<Int32>(ScannerMode::kRecordHits);
  if (settings) {
    mode = settings->GetInt32(objparam::kScannerMode, 0);
    // The range is scaled by the document unit, so a range of 2 with unit scale 100 gives 200.
    range_ = settings->GetFloat(objparam::kScanRange, 0.0) * UnitScaleOf(vps.doc);
    maxHits_ = settings->GetInt32(objparam::kScanMaxHitsPerRay, kDefaultMaxHits);
  }
  const Int32 flags = static_cast<Int32>(vps.renderflags);
  pictureViewerRender_ = vps.renderflags == kPictureViewerRenderFlags;
  // Editor renders are also recognized when the flags are exactly SHOWERRORS.
  editorRender_ =
      vps.renderflags == kEditorRenderFlags || flags == static_cast<Int32>(RENDERFLAGS::SHOWERRORS);
  const auto disable = [this] {
    disabled_ = true;
    mode_ = 0;
    return RENDERRESULT::OK;
  };
  // Renders from elsewhere, or documents without a flagged cloud, leave the scanner out. disable
  // clears mode_ and still answers OK, so the render goes on.
  if (!(pictureViewerRender_ || editorRender_) || !HasFlaggedCloud(vps.doc)) return disable();
  // Both paths need the ray parameters; without them the render is aborted with OUTOFMEMORY.
  if (!vps.vd || !vps.vd->GetRayParameter()) return RENDERRESULT::OUTOFMEMORY;
  started_ = vps.doc && AnyCloudAwaitsScan(vps.doc->GetFirstObject(), kPointCloudType);
  if (mode == static_cast<Int32>(ScannerMode::kRecordHits)) {
    mode_ = mode;
    PrepareRecording(vps.vd);
  } else if (started_) {
    // A mode without a pattern still reaches PrepareScan, with mode_ 0, so that its refusal text
    // is shown.
    mode_ = HasRayPattern(mode) ? mode : 0;
    PrepareScan(mode, settings, vps.vd);
  } else {
    // Only the render that a scan button starts scans; any other one shows its picture.
    return disable();
  }
  return RENDERRESULT::OK;
}

void Quellmark::PrepareRecording(VolumeData* vd) {
  const RayParameter& parameter = *vd->GetRayParameter();
  ResetRecordedHits(g_recordedHits);
  // Reserves one slot per pixel plus one, computed in Int: 640 × 480 reserves 307201.
  ReserveRecordedHits(g_recordedHits, Int{parameter.xres} * parameter.yres + 1);
  recording_ = true;
  // This only warns, and only for a render a button started; the recording still goes ahead.
  if (started_ && !(range_ > 0.0))
    vd->StatusSetText(String(kScannerRefusalPrefix) + "No recording: the range is not above 0");
  CaptureScanFrame(scanFrame_, vd);
}

void Quellmark::PrepareScan(Int32 mode, const BaseContainer* settings, VolumeData* vd) {
  scanning_ = true;
  statusText_ = String(kScanningText);
  finishedText_ = String(kFinishedText);
  const BaseContainer none;
  const BaseContainer& data = settings ? *settings : none;
  placement_ = data.GetMatrix(objparam::kScannerPlacement, Matrix());
  colourMode_ = data.GetInt32(objparam::kScanHitColour, 0);
  faceMode_ = data.GetInt32(objparam::kScanFacesHit, 0);
  ScanGridProblem problem = ScanGridProblem::kNone;
  String refusal;
  // The previous scan's rays are freed before the checks, so a refused scan holds no rays.
  FreeScanRays(rays_);
  // The checks run in order, and the first failure decides the refusal text. The grid is built
  // only when every earlier check passes.
  if (!HasRayPattern(mode)) {
    refusal = DescribeModeWithoutPattern(mode);
  } else if (!(range_ > 0.0)) {
    refusal = String("No scan: the range is not above 0");
  } else if (maxHits_ < 1) {
    refusal = String("No scan: a ray keeps no hit (most hits per ray below 1)");
  } else if (!BuildScanRayGrid(rays_, &data, placement_, &problem)) {
    ScannerSetup failed;
    failed.mode = mode;
    failed.problem = problem;
    refusal = DescribeScanGridProblem(failed);
  }
  // A refusal replaces the finished text and is shown at once, while scanning_ stays true.
  if (refusal.IsPopulated()) {
    finishedText_ = String(kScannerRefusalPrefix) + refusal;
    if (vd) vd->StatusSetText(finishedText_);
  }
  // Both setups capture the scan frame last, after their state is set.
  CaptureScanFrame(scanFrame_, vd);
}

void Quellmark::ExecutePixel(BaseVideoPost* /*node*/, PixelPost* px, Int32 /*x*/, Int32 /*subx*/,
                             Int32 /*suby*/) {
  if (!px || !px->vd || !recording_) return;
  const VolumeData& hit = *px->vd;
  // Only pixels that hit an object nearer than the range are recorded. A NaN range or distance
  // fails the comparison, so nothing is kept.
  if (!hit.op || !hit.lhit || !(range_ > hit.dist)) return;
  // The pixel's colour is stored in single precision beside the hit position.
  AppendRecordedHit(g_recordedHits, hit.p, Vector32(px->col));
}

Bool Quellmark::RenderEngineCheck(BaseVideoPost* /*node*/, Int32 id) {
  // Listed engines are refused; every other id is accepted.
  for (const Int32 refused : kRefusedEngines)
    if (id == refused) return false;
  return true;
}

Bool RegisterQuellmark() {
  constexpr Int32 kInfo = 6;
  constexpr Int32 kDiskLevel = 10000;
  constexpr Int32 kPriority = 0;
  return RegisterVideoPostPlugin(kQuellmarkId, "Mirekta Quellmark", kInfo, Quellmark::Alloc, "", kDiskLevel,
                                 kPriority);
}
