// The host's defaults of a preferences page.
#include "c4d_description.h"
#include "c4d_nodedata.h"

Bool PrefsDialogObject::InitValues(const DescID&, Description*) {
  return true;
}

Bool PrefsDialogObject::InitPrefsValue(Int32 key, const GeData& value, Description* description,
                                       const DescID& descId, BaseContainer* prefs) {
  // With a description, only the parameter's default is set and prefs is left untouched; a
  // parameter the description lacks fails.
  if (description) {
    BaseContainer* element = description->GetParameterI(descId);
    if (!element) return false;
    element->SetData(DESC_DEFAULT, value);
    return true;
  }
  if (!prefs) return false;
  // Overwrites only when the stored entry's type differs from value's, so an entry of matching
  // type keeps its saved setting.
  if (prefs->GetType(key) != value.GetType()) prefs->SetData(key, value);
  return true;
}
