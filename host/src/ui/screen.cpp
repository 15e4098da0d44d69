// The screen the host runs on, as the host reports it; tests may set it.
#include <mutex>

#include "c4d_gui.h"
#include "host/hostctl.h"

namespace {

constexpr hostctl::ScreenBounds kDefaultWhole{0, 0, 1920, 1080};
constexpr hostctl::ScreenBounds kDefaultWorkArea{0, 0, 1920, 1040};

std::mutex g_screenMutex;
hostctl::ScreenBounds g_whole = kDefaultWhole;
hostctl::ScreenBounds g_workArea = kDefaultWorkArea;

}  // namespace

Bool GetScreenDimensions(Int32 /*x*/, Int32 /*y*/, Bool whole_screen, Int32* sx1, Int32* sy1, Int32* sx2,
                         Int32* sy2) {
  const std::scoped_lock lock(g_screenMutex);
  const hostctl::ScreenBounds& bounds = whole_screen ? g_whole : g_workArea;
  if (sx1) *sx1 = bounds.left;
  if (sy1) *sy1 = bounds.top;
  if (sx2) *sx2 = bounds.right;
  if (sy2) *sy2 = bounds.bottom;
  return true;
}

namespace hostctl {

void SetScreen(const ScreenBounds& whole, const ScreenBounds& workArea) {
  const std::scoped_lock lock(g_screenMutex);
  g_whole = whole;
  g_workArea = workArea;
}

void ResetScreen() {
  SetScreen(kDefaultWhole, kDefaultWorkArea);
}

}  // namespace hostctl
