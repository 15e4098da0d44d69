// Host icons: small bitmaps the host draws itself and keeps for its whole life, handed out as areas
// of one strip.
#include <map>
#include <memory>
#include <set>

#include "c4d_resource.h"
#include "host/hostctl.h"

namespace {

constexpr Int32 kIconSize = 32;

struct BitmapDeleter {
  void operator()(BaseBitmap* bmp) const { BaseBitmap::Free(bmp); }
};
using BitmapPtr = std::unique_ptr<BaseBitmap, BitmapDeleter>;

std::set<Int32> g_missingIcons;

// The pick icon: a light crosshair in a ring on a mid-grey ground, so that every channel varies.
BaseBitmap* DrawPickIcon() {
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!bmp || !bmp->Init(kIconSize, kIconSize)) {
    BaseBitmap::Free(bmp);
    return nullptr;
  }
  constexpr Int32 kCentre = kIconSize / 2;
  for (Int32 y = 0; y < kIconSize; ++y) {
    for (Int32 x = 0; x < kIconSize; ++x) {
      const Int32 dx = x - kCentre;
      const Int32 dy = y - kCentre;
      const Int32 d2 = dx * dx + dy * dy;
      const Bool cross = dx == 0 || dy == 0;
      const Bool ring = d2 >= 100 && d2 <= 144;
      if (cross || ring) {
        bmp->SetPixel(x, y, 240, 230, 220);
      } else {
        bmp->SetPixel(x, y, 96 + x * 2, 96 + y * 2, 128);
      }
    }
  }
  return bmp;
}

// The icons drawn so far; an icon is drawn on first use (and again later when memory was short).
std::map<Int32, BitmapPtr>& DrawnIcons() {
  static std::map<Int32, BitmapPtr> icons;
  return icons;
}

BaseBitmap* FindIcon(Int32 id) {
  std::map<Int32, BitmapPtr>& icons = DrawnIcons();
  if (const auto it = icons.find(id); it != icons.end()) return it->second.get();
  if (id != RESOURCEIMAGE_PICKSESSION) return nullptr;
  BaseBitmap* const drawn = DrawPickIcon();
  if (!drawn) return nullptr;
  icons.emplace(id, BitmapPtr(drawn));
  return drawn;
}

}  // namespace

Bool GetIcon(Int32 id, IconData* data) {
  if (!data || g_missingIcons.contains(id)) return false;
  BaseBitmap* const icon = FindIcon(id);
  if (!icon) return false;
  // The host keeps its icons; callers copy what they change.
  *data = IconData{icon, 0, 0, icon->GetBw(), icon->GetBh()};
  return true;
}

BaseBitmap* BaseBitmap::GetClonePart(Int32 x, Int32 y, Int32 w, Int32 h) const {
  const Int32 left = std::max(x, 0);
  const Int32 top = std::max(y, 0);
  const Int32 right = std::min(x + w, width_);
  const Int32 bottom = std::min(y + h, height_);
  if (right <= left || bottom <= top) return nullptr;
  BaseBitmap* part = Alloc();
  if (!part || !part->Init(right - left, bottom - top)) {
    Free(part);
    return nullptr;
  }
  for (Int32 py = top; py < bottom; ++py) {
    for (Int32 px = left; px < right; ++px) {
      UInt16 r = 0, g = 0, b = 0;
      GetPixel(px, py, &r, &g, &b);
      part->SetPixel(px - left, py - top, r, g, b);
    }
  }
  return part;
}

namespace hostctl {

void SetIconMissing(Int32 id, Bool missing) {
  if (missing) {
    g_missingIcons.insert(id);
  } else {
    g_missingIcons.erase(id);
  }
}

}  // namespace hostctl
