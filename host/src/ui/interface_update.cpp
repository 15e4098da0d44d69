// Interface redraw requests: counted (the stand-in host draws its dialogs when asked to show them).
#include <atomic>

#include "c4d_general.h"
#include "host/hostctl.h"

namespace {
std::atomic<Int64> g_updates{0};
}

void GeUpdateUI() {
  ++g_updates;
}

namespace hostctl {

Int64 InterfaceUpdateCount() {
  return g_updates.load();
}

}  // namespace hostctl
