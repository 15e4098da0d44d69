// The node classes of the object types whose objects hold more than a container: hair, instances
// and the external particle plug-in's emitter.
#include <cstring>

#include "c4d_hair.h"
#include "c4d_instanceobject.h"
#include "c4d_splineobject.h"
#include "c4d_xparticles.h"
#include "host_internal.h"

namespace hostinternal {

// Makes the node for an object type and copies an object's tags. NewGeneratedObject picks the node
// class by type, so hair, instance, emitter and spline objects carry their own state; any other
// type becomes a plain BaseObject. CopyTagsTo appends to dest a copy of each tag that passes its
// filters, in source order, with its name, its container and any variable data.
BaseObject* NewGeneratedObject(Int32 type) {
  switch (type) {
    case Ohair:
      return HostNodeAccess::NewNode<HairObject>(type);
    case Oinstance:
      return HostNodeAccess::NewNode<InstanceObject>(type);
    case ID_XPEMITTER:
      return HostNodeAccess::NewNode<XpEmitterObject>(type);
    case Ospline:
      return HostNodeAccess::NewNode<SplineObject>(type);
    default:
      return HostNodeAccess::NewNode<BaseObject>(type);
  }
}

}  // namespace hostinternal

namespace {

// A negative filter lets every tag pass. A filter of 1 keeps tags that have the property; 0, or
// any other value, keeps tags that lack it. For example, variable 0 copies only tags that are not
// VariableTags.
Bool Passes(Int32 filter, Bool property) {
  return filter < 0 || (filter == 1) == property;
}

}  // namespace

Bool BaseObject::CopyTagsTo(BaseObject* dest, Int32 visible, Int32 variable, Int32 hierarchical,
                            AliasTrans* /*trans*/) const {
  if (!dest) return false;
  BaseTag* last = dest->GetFirstTag();
  while (last && last->GetNext())
    last = last->GetNext();
  for (const BaseTag* tag = GetFirstTag(); tag; tag = tag->GetNext()) {
    const auto* entries = dynamic_cast<const VariableTag*>(tag);
    // Every tag counts as visible and none as hierarchical, so visible 0 or hierarchical 1 copies
    // nothing.
    if (!Passes(visible, true) || !Passes(variable, entries != nullptr) || !Passes(hierarchical, false))
      continue;
    BaseTag* const copy = entries ? dest->MakeVariableTag(tag->GetType(), entries->GetDataCount(), last)
                                  : dest->MakeTag(tag->GetType(), last);
    // A failed copy returns false, and the copies made before it stay on dest.
    if (!copy) return false;
    copy->SetName(tag->GetName());
    copy->SetData(tag->GetData());
    if (entries) {
      const Int size = static_cast<Int>(entries->GetDataCount()) * entries->GetDataSize();
      if (size > 0)
        std::memcpy(static_cast<VariableTag*>(copy)->GetDataAddressW(), entries->GetDataAddressR(),
                    static_cast<size_t>(size));
    }
    last = copy;
  }
  return true;
}
