// The bitmaps of the clip-frame pick buttons (message 27): the host's pick icon, tinted blue, green
// or red for the three points.
#include "object/button_bitmaps.h"

#include "object/object_parameters.h"

namespace {

// Factors for the red, green and blue channels, each multiplied by a pixel's grey.
struct Tint {
  Float32 r, g, b;
};

// The factor of the two channels that are not the button's own colour.
constexpr Float32 kDim = 0.33f;

// The origin button is blue and axis 1 is green; any other id, which is axis 2 after the range
// check, is red.
Tint TintOf(Int32 button) {
  switch (button) {
    case objparam::kPickClipFrameOrigin:
      return {kDim, kDim, 1.0f};
    case objparam::kPickClipFrameAxis1:
      return {kDim, 1.0f, kDim};
    default:
      return {1.0f, kDim, kDim};
  }
}

// For example, factor 0.33 on a full grey of 1 gives 0.33 × 255 = 84.15, truncated to 84.
Int32 TintChannel(Float32 factor, Float32 grey) {
  return static_cast<Int32>(static_cast<Float64>(factor * grey) * 255.0);
}

void TintPixels(BaseBitmap& bmp, const Tint& tint) {
  for (Int32 y = 0; y < bmp.GetBh(); ++y) {
    for (Int32 x = 0; x < bmp.GetBw(); ++x) {
      UInt16 r = 0, g = 0, b = 0;
      bmp.GetPixel(x, y, &r, &g, &b);
      // The mean of the three channels brought into 0..1, so a pure white pixel gives a grey of
      // about 1.
      const Float32 grey = static_cast<Float32>(r + g + b) * 0.33333334f * 0.003921569f;
      bmp.SetPixel(x, y, TintChannel(tint.r, grey), TintChannel(tint.g, grey), TintChannel(tint.b, grey));
    }
  }
}

}  // namespace

void MakePickButtonBitmap(DescriptionGetBitmap& request) {
  const Int32 button = request._descId.GetFirstId();
  // This relies on the pick buttons having consecutive ids from the origin to axis 2.
  if (button < objparam::kPickClipFrameOrigin || button > objparam::kPickClipFrameAxis2) return;
  IconData icon;
  if (!GetIcon(RESOURCEIMAGE_PICKSESSION, &icon) || !icon.bmp) return;
  // Only the icon's rectangle is cloned, so the host's own icon bitmap is never tinted.
  BaseBitmap* const copy = icon.bmp->GetClonePart(icon.x, icon.y, icon.w, icon.h);
  if (!copy) return;
  TintPixels(*copy, TintOf(button));
  request._bmp = copy;
}
