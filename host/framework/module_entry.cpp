// Framework code linked into every plug-in module: the module's exported entry. It refuses a host
// whose API version is below the module's floor, then hands start, messages and end to the module.
#include "c4d_module.h"

#ifndef HOST_API_FLOOR
#error "HOST_API_FLOOR must name the lowest host API version the module runs on"
#endif

namespace {
Bool g_hostAccepted = false;

Int32 ReadInt32(const void* p, Int32 fallback) {
  return p ? *static_cast<const Int32*>(p) : fallback;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) Int32 c4d_main(Int32 action, void* p1, void* p2, void*) {
  switch (action) {
    case MODULE_ACTION_INIT:
      g_hostAccepted = ReadInt32(p1, 0) >= HOST_API_FLOOR;
      return g_hostAccepted ? 1 : 0;
    case MODULE_ACTION_START:
      return g_hostAccepted && PluginStart() ? 1 : 0;
    case MODULE_ACTION_MESSAGE:
      return g_hostAccepted && PluginMessage(ReadInt32(p1, -1), p2) ? 1 : 0;
    case MODULE_ACTION_END:
      if (g_hostAccepted) PluginEnd();
      g_hostAccepted = false;
      return 1;
    default:
      return 0;
  }
}
