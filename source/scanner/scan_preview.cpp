#include "scanner/scan_preview.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "object/object_parameters.h"
#include "scanner/scan_pattern.h"
#include "scanner/scanner_info_text.h"
#include "scanner/scanner_setup.h"

namespace {

constexpr Int32 kEdgePen = 23;
constexpr Int32 kInnerPen = 43;
constexpr Int32 kEdgeTransparency = -100;
constexpr Int32 kInnerTransparency = -200;

// Where the preview shows a ray of origin o and direction d.
Vector PreviewPoint(const ScannerSetup& setup, const Vector& o, const Vector& d) {
  switch (static_cast<ScannerMode>(setup.mode)) {
    case ScannerMode::kRayPattern1:
    case ScannerMode::kRayPattern2:
      return setup.size * d;
    case ScannerMode::kRayPattern3:
      return o + setup.size * d;
    default:
      return o;
  }
}

struct PreviewHandle {
  Vector position;  // scanner space
  Bool edge = false;
};
using PreviewHandles = std::vector<PreviewHandle>;

// Everything the handles of a preview depend on: the grid, the pattern, the jitter with the state of
// its generators, and the spacing of the inner rays.
struct PreviewKey {
  Int32 mode = 0, columns = 0, rows = 0, spacing = 1;
  Float jitter = 0.0, size = 0.0, hMin = 0.0, hMax = 0.0, vMin = 0.0, vMax = 0.0;
  Float columnStep = 0.0, rowStep = 0.0, lineHalfLength = 0.0, gridHalfWidth = 0.0, gridHalfHeight = 0.0;
  Float nextDrawH = 0.0, nextDrawV = 0.0;
  bool operator==(const PreviewKey&) const = default;
};

PreviewKey KeyOf(const ScannerSetup& setup, Int32 spacing) {
  Random h = setup.jitterRandomH, v = setup.jitterRandomV;
  return {setup.mode,
          setup.columns,
          setup.rows,
          spacing,
          setup.jitter,
          setup.size,
          setup.hMin,
          setup.hMax,
          setup.vMin,
          setup.vMax,
          setup.columnStep,
          setup.rowStep,
          setup.lineHalfLength,
          setup.gridHalfWidth,
          setup.gridHalfHeight,
          setup.jitter != 0.0 ? h.Get01() : 0.0,
          setup.jitter != 0.0 ? v.Get01() : 0.0};
}

// The edge rays of the grid and the inner rays on every spacing-th column and row, in drawing order.
PreviewHandles MakePreviewHandles(ScannerSetup& setup, Int32 g) {
  PreviewHandles handles;
  // Without jitter a ray that is not drawn has nothing to compute; with it, every ray takes its draws
  // from the generators so that the drawn ones match the scan's, up to a grid whose walk would cost
  // more than a few draws: beyond it the drawn rays take the draws one after the other.
  const Bool everyRay = setup.jitter != 0.0 && Int64{setup.columns} * setup.rows <= kMaxPreviewRaysWalked;
  const Float hSpan = setup.hMax - setup.hMin;
  const Float vSpan = setup.vMax - setup.vMin;
  for (Int32 c = 0; c < setup.columns; ++c) {
    const Bool edgeColumn = c == 0 || c == setup.columns - 1;
    const Bool innerColumn = c % g == 0;
    for (Int32 r = 0; r < setup.rows; ++r) {
      const Bool edge = edgeColumn || r == 0 || r == setup.rows - 1;
      const Bool inner = innerColumn && r % g == 0;
      if (!edge && !inner) {
        if (everyRay) {
          SkipScanRay(setup);
          continue;
        }
        // On to the next row that is drawn: the next multiple of the spacing, else the last row.
        const Int64 next = innerColumn ? (Int64{r} / g + 1) * g : setup.rows - 1;
        r = static_cast<Int32>(std::min<Int64>(next, setup.rows - 1)) - 1;
        continue;
      }
      const Float u = static_cast<Float>(c) / setup.columns;
      const Float w = static_cast<Float>(r) / setup.rows;
      Vector o, d;
      MakeScanRay(setup, setup.hMin + hSpan * u, setup.vMin + vSpan * w, u, w, o, d);
      handles.push_back({PreviewPoint(setup, o, d), edge});
    }
  }
  return handles;
}

// The handles of the last few previews drawn, so that a draw whose settings did not change draws
// them again instead of computing the rays (every ray of the grid, with jitter).
class PreviewHandleCache {
 public:
  std::shared_ptr<const PreviewHandles> Get(ScannerSetup& setup, Int32 spacing) {
    const PreviewKey key = KeyOf(setup, spacing);
    {
      const std::lock_guard lock(mutex_);
      const auto found = std::find_if(entries_.begin(), entries_.end(),
                                      [&key](const Entry& entry) { return entry.key == key; });
      if (found != entries_.end()) {
        std::rotate(entries_.begin(), found, found + 1);
        return entries_.front().handles;
      }
    }
    auto handles = std::make_shared<const PreviewHandles>(MakePreviewHandles(setup, spacing));
    const std::lock_guard lock(mutex_);
    entries_.insert(entries_.begin(), {key, handles});
    if (entries_.size() > kEntries) entries_.pop_back();
    return handles;
  }

 private:
  static constexpr size_t kEntries = 4;
  struct Entry {
    PreviewKey key;
    std::shared_ptr<const PreviewHandles> handles;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

PreviewHandleCache& TheHandleCache() {
  static PreviewHandleCache cache;
  return cache;
}

}  // namespace

Int32 ScanPreviewSpacing(const ScannerSetup& setup, Bool moving) {
  // A negative step other than "no preview" spaces the rays by its size.
  Int64 spacing = std::max<Int64>(std::abs(Int64{setup.previewStep}), 1);
  if (setup.mode == static_cast<Int32>(ScannerMode::kRayPattern5)) spacing *= 2;
  if (moving) spacing *= 2;
  return static_cast<Int32>(std::min<Int64>(spacing, std::numeric_limits<Int32>::max()));
}

Int32 CapPreviewSpacing(const ScannerSetup& setup, Int32 spacing) {
  const auto innerRays = [&setup](Int64 g) {
    return ((Int64{setup.columns} + g - 1) / g) * ((Int64{setup.rows} + g - 1) / g);
  };
  Int64 g = std::max(spacing, 1);
  while (innerRays(g) > kMaxPreviewInnerRays)
    ++g;
  return static_cast<Int32>(g);
}

void DrawScanPreview(ScannerSetup& setup, BaseDraw& view, BaseObject& object, Bool moving) {
  if (!HasRayPattern(setup.mode)) return;
  // The cap holds for the still view; a moving one halves that density again.
  const Int32 still = CapPreviewSpacing(setup, ScanPreviewSpacing(setup, false));
  const Int32 g =
      moving ? static_cast<Int32>(std::min<Int64>(Int64{still} * 2, std::numeric_limits<Int32>::max()))
             : still;
  const std::shared_ptr<const PreviewHandles> handles = TheHandleCache().Get(setup, g);
  view.SetMatrix_Matrix(&object, setup.placement);
  const Vector edgePen = GetViewColor(kEdgePen);
  const Vector innerPen = GetViewColor(kInnerPen);
  view.SetPen(innerPen);
  view.SetTransparency(kInnerTransparency);
  for (const PreviewHandle& handle : *handles) {
    if (handle.edge) {
      view.SetTransparency(kEdgeTransparency);
      view.SetPen(edgePen);
      view.DrawHandle(handle.position, DRAWHANDLE::MIDDLE, 0);
      view.SetPen(innerPen);
      view.SetTransparency(kInnerTransparency);
    } else {
      view.DrawHandle(handle.position, DRAWHANDLE::MINI, 0);
    }
  }
  view.SetTransparency(0);
}

void DrawScannerOfObject(BaseObject& object, BaseDraw& view, const Matrix& globalMatrix, Bool moving) {
  const BaseContainer& data = *object.GetDataInstance();
  if (data.GetInt32(objparam::kScannerMode) == static_cast<Int32>(ScannerMode::kRecordHits)) return;
  ScannerSetup setup;
  InitScannerSetup(setup);
  if (ReadScannerSettings(setup, &data, globalMatrix) && setup.previewStep != -1)
    DrawScanPreview(setup, view, object, moving);
  SetScannerInfoText(setup, object);
}
