#include "prefs/halcyra_prefs.h"

#include "module/registration.h"

NodeData* HalcyraObject::Alloc() {
  return NewObjClear<HalcyraObject>();
}

// Several of the maker's products share one parent page: only the first registers it.
Bool RegisterHalcyraObject() {
  if (FindPlugin(kHalcyraPrefsId, PLUGINTYPE::PREFS)) return true;
  constexpr Int32 kTopLevel = 0;
  constexpr Int32 kSortId = 10000120;
  RegisterPreferencePlugin(kHalcyraPrefsId, HalcyraObject::Alloc, "Halcyra", "", kTopLevel, kSortId);
  return true;
}
