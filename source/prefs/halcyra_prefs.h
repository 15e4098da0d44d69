// The maker's shared parent page in the host's preferences; the first of the maker's products to
// start provides it.
#pragma once

#include "c4d.h"

inline constexpr Int32 kHalcyraPrefsId = 1050198;

class HalcyraObject : public PrefsDialogObject {
 public:
  static NodeData* Alloc();
};
