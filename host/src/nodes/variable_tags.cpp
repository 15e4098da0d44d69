// Variable tags (one fixed-size entry per element of their object) and texture tags.
#include <new>

#include "host_internal.h"

namespace {
constexpr Int32 kVertexColorEntrySize = 16;  // r, g, b, a as Float32
constexpr Int32 kSegmentEntrySize = 8;       // point count (Int32) and closed flag
}  // namespace

BaseTag* HostNodeAccess::NewTag(Int32 type) {
  // A type with a nonzero entry size gets a VariableTag, Ttexture gets a TextureTag, and any other
  // type gets a plain BaseTag.
  if (VariableTag::GetEntrySize(type) > 0) return NewNode<VariableTag>(type);
  if (type == Ttexture) return NewNode<TextureTag>(type);
  return NewNode<BaseTag>(type);
}

Int32 VariableTag::GetEntrySize(Int32 type) {
  switch (type) {
    case Tvertexcolor:
      return kVertexColorEntrySize;
    case Tsegment:
      return kSegmentEntrySize;
    default:
      return 0;
  }
}

Bool VariableTag::Resize(Int32 count) {
  if (count < 0) return false;
  try {
    // The buffer takes count times GetDataSize() bytes; count_ changes only after the resize has
    // succeeded.
    data_.resize(static_cast<size_t>(count) * static_cast<size_t>(GetDataSize()));
  } catch (const std::bad_alloc&) {
    return false;
  }
  count_ = count;
  return true;
}

VariableTag* BaseObject::MakeVariableTag(Int32 type, Int32 count, BaseTag* pred) {
  if (VariableTag::GetEntrySize(type) == 0 || count < 0) return nullptr;
  auto* tag = static_cast<VariableTag*>(MakeTag(type, pred));
  if (tag && !tag->Resize(count)) {
    // A tag whose buffer can't be sized is unlinked and destroyed, so the object keeps no tag with
    // a wrong count.
    tag->Remove();
    HostNodeAccess::DestroyNode(tag);
    return nullptr;
  }
  return tag;
}

void TextureTag::SetMaterial(const BaseMaterial* material) {
  GetDataInstance()->SetLink(TEXTURETAG_MATERIAL, material);
}

BaseMaterial* TextureTag::GetMaterial() const {
  return dynamic_cast<BaseMaterial*>(GetDataInstance()->GetLink(TEXTURETAG_MATERIAL));
}

Bool HostNodeAccess::CopyTags(const BaseObject& from, BaseObject& to) {
  // Copies go after the target's current last tag, in the source's order; if the target has no
  // tags, the first copy is inserted first.
  BaseTag* last = to.GetFirstTag();
  while (last && last->GetNext())
    last = last->GetNext();
  for (const BaseTag* tag = from.GetFirstTag(); tag; tag = tag->GetNext()) {
    BaseTag* const copy = to.MakeTag(tag->GetType(), last);
    if (!copy) return false;
    copy->SetName(tag->GetName());
    copy->SetData(tag->GetData());
    const auto* entries = dynamic_cast<const VariableTag*>(tag);
    if (entries) {
      auto* const target = static_cast<VariableTag*>(copy);
      // Resize sets the count, then the buffer is replaced by the source's bytes. On failure, the
      // copies already made stay on the target.
      if (!target->Resize(entries->GetDataCount())) return false;
      target->data_ = entries->data_;
    }
    last = copy;
  }
  return true;
}
