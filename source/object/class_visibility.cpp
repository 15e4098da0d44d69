/*
 * Hides or shows the shown switch and the colour entry of each class in an object's description,
 * according to which classes the cloud holds.
 */
#include "object/class_visibility.h"

namespace {

void SetHidden(Description& description, Int32 id, Bool hidden) {
  // GetParameterI gives null for an id the description does not hold, and such an entry is
  // skipped.
  if (BaseContainer* const properties = description.GetParameterI(DescID(id), nullptr)) {
    properties->SetBool(DESC_HIDE, hidden);
  }
}

}  // namespace

void ShowPresentClassesOnly(Description& description, const ClassPresence& classes) {
  // Equal lowest and highest classes count as a single class: a cloud of only class 2 hides every
  // class entry, even the one for class 2.
  const Bool singleClass = classes.lowest == classes.highest;
  for (Int32 i = 0; i < objparam::kClassCount; ++i) {
    const Bool hidden = singleClass || !classes.present[i];
    SetHidden(description, objparam::kClassShownFirst + i, hidden);
    SetHidden(description, objparam::kClassColourFirst + i, hidden);
  }
}
