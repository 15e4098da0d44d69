#include "outputs/earlier_outputs.h"

#include "outputs/output_generators.h"

namespace {

void RemoveParticleGroup(BaseObject& object, BaseDocument* doc) {
  BaseContainer& data = *object.GetDataInstance();
  auto* group = dynamic_cast<ParticleGroup*>(data.GetLink(objparam::kParticleGroupLink, doc));
  ParticleSystem* const system = GetParticleSystem(doc);
  if (!group || !system || group == system->GetRootGroup()) return;
  for (Int32 id = 0; id < system->GetParticleIdBound(); ++id) {
    if (system->IsAlive(id) && system->GetGroup(id) == group) system->FreeParticle(id);
  }
  system->FreeParticleGroup(group);
  data.RemoveData(objparam::kParticleGroupLink);
}

void RemoveEmitter(BaseObject& object) {
  BaseObject* first = object.GetDown();
  if (first && first->GetType() == ID_XPEMITTER) BaseObject::Free(first);
}

}  // namespace

void RemoveEarlierOutputs(BaseObject& object, BaseDocument* doc, OutputMode mode) {
  if (mode != OutputMode::kHostParticles) RemoveParticleGroup(object, doc);
  if (mode != OutputMode::kExternalParticles) RemoveEmitter(object);
  if (mode != OutputMode::kMultiInstance) RemoveMultiInstanceOutput(object, doc);
}
