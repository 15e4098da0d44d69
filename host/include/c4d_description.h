// Descriptions: the parameter elements a node shows, each with a container of properties.
#pragma once

#include <vector>

#include "c4d_nodes.h"

// Element properties.
enum : Int32 {
  DESC_NAME = 1,
  DESC_SHORT_NAME = 2,
  DESC_HIDE = 15,
  DESC_DEFAULT = 16,
  DESC_PARENTGROUP = 18,
  DESC_DTYPE = 19,
  DESC_CUSTOMGUI = 21,
  DESC_COLUMNS = 22,
  DESC_SCALEH = 30,
};

// Layout hints of elements and groups that the host's dialog keeps but does not act on.
enum : Int32 {
  DESC_LAYOUTGROUP = 23,
  DESC_GUIOPEN = 25,
  DESC_EDITABLE = 26,
  DESC_GROUPSCALEV = 29,
  DESC_ALIGNLEFT = 32,
  DESC_FITH = 33,
};

// Element kinds besides the value kinds (DA_LONG, DA_REAL, ... and custom data ids).
enum : Int32 {
  DTYPE_GROUP = 1,
  DTYPE_BUTTON = 8,
  DTYPE_STATICTEXT = 12,
  DTYPE_SEPARATOR = 13,
};

// The element properties the host starts an element of this kind with (an empty name).
BaseContainer GetCustomDataTypeDefault(Int32 type);

class Description {
 public:
  // Loads the description resource registered for a node type (plug-in id), or one of the host's own
  // descriptions by its id; false when there is none or the resource was not loaded.
  Bool LoadDescription(Int32 type);
  Bool LoadDescription(const String& resourceName);

  // The properties of an element; nullptr when the description has no such element.
  BaseContainer* GetParameterI(const DescID& id, AtomArray* ar = nullptr);
  const BaseContainer* GetParameter(const DescID& id) const;
  // Adds or replaces an element.
  Bool SetParameter(const DescID& id, const BaseContainer& properties, const DescID& group);

  Int32 GetElementCount() const { return static_cast<Int32>(elements_.size()); }

  // Walks the elements in order.
  void* BrowseInit();
  Bool GetNext(void* handle, const BaseContainer** properties, DescID& id, DescID& group);
  void BrowseFree(void*& handle);

  struct Element {
    DescID id;
    DescID group;
    BaseContainer properties;
  };
  const std::vector<Element>& GetElements() const { return elements_; }

 private:
  std::vector<Element> elements_;
};
