// The tags of an object.
#include "host_internal.h"
#include "object_attachments.h"

BaseTag* BaseObject::GetFirstTag() const {
  return attachments_ ? static_cast<BaseTag*>(attachments_->tags.first) : nullptr;
}

BaseTag* BaseObject::GetTag(Int32 type, Int32 nr) const {
  for (BaseTag* tag = GetFirstTag(); tag; tag = tag->GetNext()) {
    // nr counts matches from 0, so nr 1 returns the second tag of that type; a negative nr matches
    // none.
    if (tag->GetType() == type && nr-- == 0) return tag;
  }
  return nullptr;
}

BaseTag* BaseObject::MakeTag(Int32 type, BaseTag* pred) {
  ObjectAttachments* const attachments = Attachments();
  if (!attachments) return nullptr;
  BaseTag* const tag = HostNodeAccess::NewTag(type);
  if (!tag) return nullptr;
  HostNodeAccess::SetTagObject(*tag, this);
  // pred is honoured only when it is a tag of this object; otherwise the new tag goes first.
  if (pred && pred->GetObject() == this) {
    tag->InsertAfter(pred);
  } else {
    attachments->tags.InsertFirst(tag);
  }
  return tag;
}
