// A description that holds both entries of every class, and the class entries it shows.
#pragma once

#include <vector>

#include "c4d.h"

inline Description ClassDescription() {
  Description description;
  for (Int32 i = 0; i < 32; ++i) {
    description.SetParameter(DescID(5001 + i), BaseContainer(DA_BOOL), DescID());
    description.SetParameter(DescID(5100 + i), BaseContainer(DA_VECTOR), DescID());
  }
  return description;
}

// The entries whose hide property is set to false, in the description's order.
inline std::vector<Int32> ShownClassIds(const Description& description) {
  std::vector<Int32> shown;
  for (const Description::Element& element : description.GetElements()) {
    if (!element.properties.GetBool(DESC_HIDE, true)) shown.push_back(element.id.GetFirstId());
  }
  return shown;
}
