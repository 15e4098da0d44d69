// What a node's description says of one of its ids, as the host's attribute manager shows it: only
// the elements the description holds can be set or pressed, and a cycle offers only its choices.
#pragma once

#include <optional>
#include <string>

#include "c4d.h"

struct DescribedElement {
  Int32 kind = DA_NIL;    // DA_LONG, DA_REAL, ..., DTYPE_BUTTON, DTYPE_GROUP, ...
  BaseContainer choices;  // the labels of a cycle under their values; empty for other elements

  bool IsButton() const;
  // Whether a value can be set: an element that is no button, group or text shown between others.
  bool HoldsValue() const;
  bool IsChoice(Int32 value) const;
  // The choices as "0 (LAS), 2 (LAZ), 10 (ASCII)".
  std::string ChoicesText() const;
};

// The element of id in the node's description; nothing when the description holds no such element.
// A node without a description describes every id by the kind of its stored value.
std::optional<DescribedElement> DescribeElement(BaseList2D& node, Int32 id);
