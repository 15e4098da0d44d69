#include "prefs/my_prefs.h"

#include "module/registration.h"
#include "prefs/halcyra_prefs.h"

NodeData* MyPrefs::Alloc() {
  return NewObjClear<MyPrefs>();
}

// The page works without its registration result; so does the module.
Bool RegisterMyPrefs() {
  constexpr Int32 kSortId = 10000060;
  RegisterPreferencePlugin(kMyPrefsId, MyPrefs::Alloc, "Sparvo - Prefs", "halcyra_prefs", kHalcyraPrefsId,
                           kSortId);
  return true;
}
