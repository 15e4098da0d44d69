// The properties a new description element starts with.
#include "c4d_description.h"

BaseContainer GetCustomDataTypeDefault(Int32 type) {
  BaseContainer properties(type);
  properties.SetString(DESC_NAME, String());
  properties.SetInt32(DESC_DTYPE, type);
  return properties;
}
