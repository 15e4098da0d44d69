// Output mode 4: a particle group of the host's particle system, named after the object, holding one
// particle per point shown.
#include "object/color_transformers.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "outputs/earlier_outputs.h"
#include "outputs/output_generators.h"
#include "outputs/requested_points.h"

namespace {

// As long as the host's time allows.
const BaseTime kEndlessLife(static_cast<Float>(9e18f));

// Whether another point-cloud object of the document fills the group: copies of a cloud share its
// name and its link, and each needs a group of its own.
Bool FilledByAnother(BaseDocument& doc, const ParticleGroup* group, const BaseObject& self) {
  for (BaseObject* op = doc.GetFirstObject(); op; op = NextObjectInDocument(op)) {
    if (op == &self || op->GetType() != kSparvoObjectId) continue;
    if (op->GetDataInstance()->GetLink(objparam::kParticleGroupLink, &doc) == group) return true;
  }
  return false;
}

ParticleGroup* LinkedGroup(BaseDocument& doc, const BaseObject& object) {
  auto* const group =
      dynamic_cast<ParticleGroup*>(object.GetDataInstance()->GetLink(objparam::kParticleGroupLink, &doc));
  return group && !FilledByAnother(doc, group, object) ? group : nullptr;
}

// The first group named like the object (the root group "All" passed over) that no other cloud
// fills; else a new one.
ParticleGroup* GroupByName(BaseDocument& doc, ParticleSystem& system, const BaseObject& object) {
  maxon::BaseArray<ParticleGroup*> groups;
  if (system.GetParticleGroups(groups, true)) {
    for (Int i = 1; i < groups.GetCount(); ++i) {
      if (groups[i]->GetName() == object.GetName() && !FilledByAnother(doc, groups[i], object))
        return groups[i];
    }
  }
  ParticleGroup* const group = system.AllocParticleGroup();
  if (!group) return nullptr;
  group->SetName(object.GetName());
  system.InsertParticleGroup(group);
  return group;
}

void FreeParticlesOf(ParticleSystem& system, const ParticleGroup* group) {
  for (Int32 id = 0; id < system.GetParticleIdBound(); ++id) {
    if (system.IsAlive(id) && system.GetGroup(id) == group) system.FreeParticle(id);
  }
}

}  // namespace

// Particles are placed in world space, as the external emitter's are.
BaseObject* MakeTpOutput(const OutputArguments& args) {
  BaseDocument* const doc = args.hh ? args.hh->GetDocument() : nullptr;
  ParticleSystem* const system = GetParticleSystem(doc);
  if (!system) return nullptr;
  ParticleGroup* group = LinkedGroup(*doc, args.object);
  if (!group) {
    group = GroupByName(*doc, *system, args.object);
    if (!group) return nullptr;
    // Written into the container: the link changes no output, so it asks for no new build.
    args.object.GetDataInstance()->SetLink(objparam::kParticleGroupLink, group);
  }
  FreeParticlesOf(*system, group);
  const RequestedPositions positions(args.object, ColorTransformers::GetDecimationStep(&args.object));
  const Matrix mg = args.object.GetMg();
  for (Int i = 0; i < positions.Count(); ++i) {
    const Int32 id = system->AllocParticle();
    if (id == -1) continue;
    system->SetGroup(id, group);
    system->SetPosition(id, mg * positions[i]);
    system->SetLife(id, kEndlessLife);
  }
  return nullptr;
}

// The group goes with its particles unless another cloud fills it (a copy carries its source's link).
void RemoveTpOutput(BaseObject& object, BaseDocument* doc) {
  BaseContainer& data = *object.GetDataInstance();
  auto* group = dynamic_cast<ParticleGroup*>(data.GetLink(objparam::kParticleGroupLink, doc));
  data.RemoveData(objparam::kParticleGroupLink);
  ParticleSystem* const system = GetParticleSystem(doc);
  if (!group || !system || group == system->GetRootGroup() || FilledByAnother(*doc, group, object)) return;
  FreeParticlesOf(*system, group);
  system->FreeParticleGroup(group);
}
