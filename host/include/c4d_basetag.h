// Tags: small nodes an object owns, in order (protection, vertex colours, textures, ...).
#pragma once

#include <vector>

#include "c4d_nodes.h"

class BaseMaterial;

enum : Int32 {
  Tprotection = 5629,
  Ttexture = 5616,
  Tsegment = 5672,
  Tvertexcolor = 431000045,
};

class BaseTag : public BaseList2D {
 public:
  BaseTag* GetNext() const { return static_cast<BaseTag*>(next_); }
  BaseTag* GetPred() const { return static_cast<BaseTag*>(pred_); }
  // The object the tag belongs to.
  BaseObject* GetObject() const { return object_; }

 protected:
  explicit BaseTag(Int32 type) : BaseList2D(type) {}
  ~BaseTag() override = default;
  friend struct HostNodeAccess;

  BaseObject* object_ = nullptr;
};

// A tag that holds one fixed-size entry per element of its object: the vertex-colour tag four
// Float32 per point (r, g, b, a: 16 bytes), the segment tag an Int32 count and a closed flag (8
// bytes).
class VariableTag : public BaseTag {
 public:
  // Bytes of one entry of a variable tag type; 0 for a type that is not one.
  static Int32 GetEntrySize(Int32 type);

  Int32 GetDataCount() const { return count_; }
  // Bytes per entry.
  Int32 GetDataSize() const { return GetEntrySize(type_); }
  // The entries, zeroed when made (nullptr when there are none).
  const void* GetDataAddressR() const { return data_.empty() ? nullptr : data_.data(); }
  void* GetDataAddressW() { return data_.empty() ? nullptr : data_.data(); }
  // Gives the tag count entries, keeping the first ones; false without memory or for count < 0.
  Bool Resize(Int32 count);

 protected:
  explicit VariableTag(Int32 type) : BaseTag(type) {}
  ~VariableTag() override = default;
  friend struct HostNodeAccess;

  Int32 count_ = 0;
  std::vector<UChar> data_;
};

// The parameter of a texture tag that links its material.
enum : Int32 { TEXTURETAG_MATERIAL = 1010 };

// Puts a material onto its object (and, for a generator, onto the geometry it makes).
class TextureTag : public BaseTag {
 public:
  void SetMaterial(const BaseMaterial* material);
  // The linked material while it exists; nullptr for none.
  BaseMaterial* GetMaterial() const;

 protected:
  explicit TextureTag(Int32 type) : BaseTag(type) {}
  ~TextureTag() override = default;
  friend struct HostNodeAccess;
};
