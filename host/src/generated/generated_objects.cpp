// The node classes of the object types whose objects hold more than a container: hair, instances
// and the external particle plug-in's emitter.
#include "c4d_hair.h"
#include "c4d_instanceobject.h"
#include "c4d_xparticles.h"
#include "host_internal.h"

BaseObject* HostNodeAccess::NewObject(Int32 type) {
  switch (type) {
    case Ohair:
      return NewNode<HairObject>(type);
    case Oinstance:
      return NewNode<InstanceObject>(type);
    case ID_XPEMITTER:
      return NewNode<XpEmitterObject>(type);
    default:
      return NewNode<BaseObject>(type);
  }
}
