// Descriptions the host carries itself, loaded by id like those of plug-ins.
#include "c4d_description.h"
#include "host_internal.h"

namespace {

// The host's common page of a plug-in maker: a group with the link to the maker's site and a few
// fields of its own.
constexpr Int32 kMakerPageDescription = 1030659;

void AddElement(Description& description, Int32 id, Int32 dtype, const char* name, Int32 group) {
  BaseContainer properties = GetCustomDataTypeDefault(dtype);
  properties.SetString(DESC_NAME, String(name));
  properties.SetString(DESC_SHORT_NAME, String(name));
  properties.SetInt32(DESC_PARENTGROUP, group);
  description.SetParameter(DescID(DescLevel(id, dtype, 0)), properties, group ? DescID(group) : DescID());
}

Description MakeMakerPageDescription() {
  Description description;
  AddElement(description, 10010, DTYPE_GROUP, "Plug-in Maker", 0);
  AddElement(description, 10017, DTYPE_BUTTON, "Web Site", 10010);
  AddElement(description, 10018, DA_STRING, "Licence Key", 10010);
  AddElement(description, 10019, DA_BOOL, "Show Tips", 10010);
  AddElement(description, 10020, DTYPE_GROUP, "Details", 10010);
  AddElement(description, 10021, DTYPE_STATICTEXT, "Registered To", 10020);
  AddElement(description, 10022, DTYPE_BUTTON, "Deactivate", 10020);
  return description;
}

}  // namespace

namespace hostinternal {

const Description* FindHostDescription(Int32 id) {
  static const Description makerPage = MakeMakerPageDescription();
  return id == kMakerPageDescription ? &makerPage : nullptr;
}

}  // namespace hostinternal
