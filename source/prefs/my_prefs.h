// The product's page in the host's preferences, below the maker's parent page.
#pragma once

#include "c4d.h"

inline constexpr Int32 kMyPrefsId = 1039916;

class MyPrefs : public PrefsDialogObject {
 public:
  static NodeData* Alloc();
};
