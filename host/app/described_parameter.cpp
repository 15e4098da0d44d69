/*
 * Tells what a node's description says of one parameter id, so that an action can check whether it
 * may set a value or press a button and which cycle values it accepts. DescribeElement builds the
 * element, and the methods then judge it by its kind and its choices.
 */
#include "described_parameter.h"

#include "c4d_description.h"
#include "host/hostctl.h"

bool DescribedElement::IsButton() const {
  return kind == DTYPE_BUTTON || kind == CUSTOMDATATYPE_BITMAPBUTTON;
}

bool DescribedElement::HoldsValue() const {
  return !IsButton() && kind != DTYPE_GROUP && kind != DTYPE_STATICTEXT && kind != DTYPE_SEPARATOR;
}

// An element without choices accepts any value; otherwise value must be a key the cycle container
// holds.
bool DescribedElement::IsChoice(Int32 value) const {
  return choices.GetCount() == 0 || choices.GetType(value) != DA_NIL;
}

std::string DescribedElement::ChoicesText() const {
  std::string text;
  for (Int32 i = 0; i < choices.GetCount(); ++i) {
    const Int32 value = choices.GetIndexId(i);
    text += (text.empty() ? "" : ", ") + std::to_string(value) + " (" +
            choices.GetString(value).GetStdString() + ")";
  }
  return text;
}

std::optional<DescribedElement> DescribeElement(BaseList2D& node, Int32 id) {
  Description description;
  if (!node.GetDescription(&description, DESCFLAGS_DESC::NONE)) {
    GeData stored;
    node.GetParameter(DescID(id), stored, DESCFLAGS_GET::NONE);
    DescribedElement element;
    element.kind = stored.GetType();
    return element;
  }
  const BaseContainer* properties = description.GetParameter(DescID(id));
  if (!properties) return std::nullopt;
  DescribedElement element;
  element.kind = properties->GetInt32(DESC_DTYPE, DA_NIL);
  if (const BaseContainer* cycle = properties->GetContainerInstance(hostctl::kDescriptionCycle))
    element.choices = *cycle;
  return element;
}
