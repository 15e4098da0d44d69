// Shows the class entries of the object's description only for the classes its cloud holds.
#pragma once

#include <array>

#include "c4d.h"
#include "object/object_parameters.h"

struct ClassPresence {
  Int32 lowest = 0;
  Int32 highest = 0;
  std::array<Bool, objparam::kClassCount> present{};
};

// Hides both entries of every class (shown switch and colour) when the cloud has a single class or
// the class does not occur; shows the others. Entries missing from the description are skipped.
void ShowPresentClassesOnly(Description& description, const ClassPresence& classes);
