#include "scanner/scan_preview.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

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

}  // namespace

Int32 ScanPreviewSpacing(const ScannerSetup& setup, Bool moving) {
  // A negative step other than "no preview" spaces the rays by its size.
  Int64 spacing = std::max<Int64>(std::abs(Int64{setup.previewStep}), 1);
  if (setup.mode == static_cast<Int32>(ScannerMode::kRayPattern5)) spacing *= 2;
  if (moving) spacing *= 2;
  return static_cast<Int32>(std::min<Int64>(spacing, std::numeric_limits<Int32>::max()));
}

void DrawScanPreview(ScannerSetup& setup, BaseDraw& view, BaseObject& object, Bool moving) {
  if (!HasRayPattern(setup.mode)) return;
  const Int32 g = ScanPreviewSpacing(setup, moving);
  view.SetMatrix_Matrix(&object, setup.placement);
  const Vector edgePen = GetViewColor(kEdgePen);
  const Vector innerPen = GetViewColor(kInnerPen);
  view.SetPen(innerPen);
  view.SetTransparency(kInnerTransparency);
  // Without jitter a ray that is not drawn has nothing to compute; with it, every ray draws from the
  // generators so that the drawn ones match the scan's.
  const Bool everyRay = setup.jitter != 0.0;
  const Float hSpan = setup.hMax - setup.hMin;
  const Float vSpan = setup.vMax - setup.vMin;
  for (Int32 c = 0; c < setup.columns; ++c) {
    const Bool edgeColumn = c == 0 || c == setup.columns - 1;
    const Bool innerColumn = c % g == 0;
    for (Int32 r = 0; r < setup.rows; ++r) {
      const Bool edge = edgeColumn || r == 0 || r == setup.rows - 1;
      const Bool inner = innerColumn && r % g == 0;
      if (!everyRay && !edge && !inner) {
        // On to the next row that is drawn: the next multiple of the spacing, else the last row.
        const Int64 next = innerColumn ? (Int64{r} / g + 1) * g : setup.rows - 1;
        r = static_cast<Int32>(std::min<Int64>(next, setup.rows - 1)) - 1;
        continue;
      }
      const Float u = static_cast<Float>(c) / setup.columns;
      const Float w = static_cast<Float>(r) / setup.rows;
      Vector o, d;
      MakeScanRay(setup, setup.hMin + hSpan * u, setup.vMin + vSpan * w, u, w, o, d);
      const Vector p = PreviewPoint(setup, o, d);
      if (edge) {
        view.SetTransparency(kEdgeTransparency);
        view.SetPen(edgePen);
        view.DrawHandle(p, DRAWHANDLE::MIDDLE, 0);
        view.SetPen(innerPen);
        view.SetTransparency(kInnerTransparency);
      } else if (inner) {
        view.DrawHandle(p, DRAWHANDLE::MINI, 0);
      }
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
