// The virtual laser scanner: a video post that scans the scene, or records the rendered hits, at
// render time, and hands the hits over as a new layer of every point-cloud object whose scan flag is
// set.
#pragma once

#include <atomic>
#include <mutex>

#include "c4d.h"
#include "scanner/scan_ray_store.h"
#include "store/scan_frame.h"

inline constexpr Int32 kQuellmarkId = 1039908;
// What every status text that says why the scanner did nothing, or not all, starts with.
inline constexpr const char* kScannerRefusalPrefix = "Sparvo - Virtual Laser Scanner (VLS): ";

class Quellmark : public VideoPostData {
 public:
  static NodeData* Alloc();

  VIDEOPOSTINFO GetRenderInfo(BaseVideoPost* node) override;
  RENDERRESULT Execute(BaseVideoPost* node, VideoPostStruct* vps) override;
  void ExecutePixel(BaseVideoPost* node, PixelPost* px, Int32 x, Int32 subx, Int32 suby) override;
  void CalcVolumetric(BaseVideoPost* node, VolumeData* vd) override;
  Bool RenderEngineCheck(BaseVideoPost* node, Int32 id) override;

  // What the last render left (for tests and the host application's report).
  Bool IsDisabled() const { return disabled_; }
  Int32 GetMode() const { return mode_.load(std::memory_order_relaxed); }
  const String& GetStatusText() const { return statusText_; }

 private:
  RENDERRESULT OpenRender(const VideoPostStruct& vps);
  void PrepareRecording(VolumeData* vd);
  void PrepareScan(Int32 mode, const BaseContainer* settings, VolumeData* vd);
  // The hand-overs at the end of the frame; each answers whether it handed something over.
  Bool HandOverRecording();
  Bool HandOverScan();
  void TraceScanRay(const VolumeData& vd, ScanRayRun& run, ScanRay& ray);
  void FinishScan(const VolumeData& vd);
  // Progress while the scan runs; a thread still tracing its last ray never writes over the text of
  // the thread that finished the scan.
  void ReportScanProgress(const VolumeData& vd, Int32 percent);

  Bool disabled_ = false;
  std::atomic<Int32> mode_{0};  // set to 0 by the render thread that finds the rays used up
  std::mutex statusLock_;       // orders the progress texts before the finished text
  Bool recording_ = false;      // this render records into the recorded-hit store
  Bool scanning_ = false;       // this render scans for the clouds that wait for it (hand-over due)
  Bool started_ = false;        // a scan or record button started this render (a cloud's 1021 is set)
  Int32 colourMode_ = 0;
  Int32 faceMode_ = 0;
  Float range_ = 0.0;
  Matrix placement_;
  Int32 maxHits_ = 8;
  String statusText_;
  String finishedText_;
  ScanRayStore rays_;
  ScanFrame scanFrame_;
  Bool pictureViewerRender_ = false;
  Bool editorRender_ = false;
};
