/*
 * Finds, links and forgets the document objects that the output generators made, and removes them
 * when the object leaves a mode. The links live in sub-container kMadeLinks: WithMadeLink builds
 * the updated container, the caller writes it back, and MadeChild trusts a link only while it
 * still names a direct child of the object.
 */
#include "outputs/earlier_outputs.h"

#include "outputs/output_generators.h"

BaseObject* NextObjectInDocument(BaseObject* op) {
  // A child comes first. Otherwise the walk climbs from op until it finds a next sibling, giving
  // nullptr after the last object. op is expected to be non-null.
  if (op->GetDown()) return op->GetDown();
  for (; op; op = op->GetUp()) {
    if (op->GetNext()) return op->GetNext();
  }
  return nullptr;
}

BaseObject* MadeChild(const BaseObject& object, Int32 key, Int32 type, BaseDocument* doc) {
  const BaseContainer* links = object.GetDataInstance()->GetContainerInstance(kMadeLinks);
  auto* const linked = links ? dynamic_cast<BaseObject*>(links->GetLink(key, doc)) : nullptr;
  // A link whose target has a different type or has been moved out from under this object gives
  // nullptr. This is how the links a copy inherits, which name its source's children, are refused.
  return linked && linked->GetType() == type && linked->GetUp() == &object ? linked : nullptr;
}

BaseContainer WithMadeLink(const BaseObject& object, Int32 key, BaseObject* made) {
  const BaseContainer* links = object.GetDataInstance()->GetContainerInstance(kMadeLinks);
  // The result is a copy, so nothing changes until the caller stores it back under kMadeLinks.
  BaseContainer fresh = links ? *links : BaseContainer();
  fresh.SetLink(key, made);
  return fresh;
}

void ForgetMadeLink(BaseObject& object, Int32 key) {
  // An object without the sub-container has nothing to drop.
  if (BaseContainer* links = object.GetDataInstance()->GetContainerInstance(kMadeLinks))
    links->RemoveData(key);
}

void RemoveOutputsOfMode(BaseObject& object, BaseDocument* doc, OutputMode leaving) {
  // Only the particle, emitter and multi-instance modes leave objects in the document. Every other
  // mode removes nothing.
  switch (leaving) {
    case OutputMode::kHostParticles:
      RemoveTpOutput(object, doc);
      break;
    case OutputMode::kExternalParticles:
      RemoveXpOutput(object, doc);
      break;
    case OutputMode::kMultiInstance:
      RemoveMultiInstanceOutput(object, doc);
      break;
    default:
      break;
  }
}
