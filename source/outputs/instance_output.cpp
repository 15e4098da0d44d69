// Output mode 7: an instance object below the object with one small sphere per point shown, coloured
// by the multi-instance shader of a material made for it.
#include <algorithm>

#include "effects/point_effects.h"
#include "object/color_transformers.h"
#include "object/sparvo_object.h"
#include "outputs/earlier_outputs.h"
#include "outputs/output_generators.h"
#include "outputs/output_status.h"
#include "outputs/requested_points.h"
#include "outputs/srgb_colours.h"
#include "shaders/multi_instance_shader.h"

namespace {

constexpr Float kInstanceScale = 0.1;
constexpr Float kSphereRadius = 1.0;

// A link that names no child of the object (a copy's link to its source's instance object) is not
// taken: the copy fills its own.
BaseObject* LinkedInstanceObject(BaseObject& object, BaseDocument* doc) {
  if (BaseObject* const linked = MadeChild(object, kMadeInstanceObject, Oinstance, doc)) return linked;
  BaseObject* const first = object.GetDown();
  return first && first->GetType() == Oinstance ? first : nullptr;
}

// The sphere, the material with the shader in its luminance channel and the texture tag of a new
// instance object; a step whose allocation fails leaves the later ones out.
void SetUpInstanceObject(InstanceObject& instances, const BaseObject& object, BaseDocument* doc) {
  BaseObject* const sphere = BaseObject::Alloc(Osphere);
  if (!sphere) return;
  sphere->InsertUnder(&instances);
  instances.SetReferenceObject(sphere);
  sphere->SetParameter(DescID(PRIM_SPHERE_RAD), GeData(kSphereRadius), DESCFLAGS_SET::NONE);
  instances.SetParameter(DescID(INSTANCEOBJECT_RENDERINSTANCE_MODE),
                         GeData(INSTANCEOBJECT_MULTIINSTANCE_MODE), DESCFLAGS_SET::NONE);
  instances.SetParameter(DescID(INSTANCEOBJECT_MULTIPOSITIONINPUT), GeData(Int32(0)), DESCFLAGS_SET::NONE);
  // A material lives in a document.
  BaseMaterial* const material = doc ? BaseMaterial::Alloc(Mmaterial) : nullptr;
  if (!material) return;
  material->SetParameter(DescID(MATERIAL_USE_COLOR), GeData(false), DESCFLAGS_SET::NONE);
  material->SetParameter(DescID(MATERIAL_USE_REFLECTION), GeData(false), DESCFLAGS_SET::NONE);
  material->SetParameter(DescID(MATERIAL_USE_LUMINANCE), GeData(true), DESCFLAGS_SET::NONE);
  material->SetName(object.GetName());
  doc->InsertMaterial(material);
  if (auto* const tag = static_cast<TextureTag*>(instances.MakeTag(Ttexture))) tag->SetMaterial(material);
  BaseShader* const shader = BaseShader::Alloc(kSpvMultiInstanceShaderId);
  if (!shader) return;
  material->InsertShader(shader);
  material->GetDataInstance()->SetLink(MATERIAL_LUMINANCE_SHADER, shader);
}

InstanceObject* NewInstanceObject(BaseObject& object, BaseDocument* doc) {
  InstanceObject* const instances = InstanceObject::Alloc();
  if (!instances) return nullptr;
  instances->InsertUnder(&object);
  SetUpInstanceObject(*instances, object, doc);
  return instances;
}

// Writes the link only when it changes: a write marks the object changed and asks for another build.
void LinkInstanceObject(BaseObject& object, BaseObject* instances, BaseDocument* doc) {
  const BaseContainer* links = object.GetDataInstance()->GetContainerInstance(kMadeLinks);
  if (links && links->GetLink(kMadeInstanceObject, doc) == instances) return;
  object.SetParameter(DescID(kMadeLinks), GeData(WithMadeLink(object, kMadeInstanceObject, instances)),
                      DESCFLAGS_SET::NONE);
}

// Whether a texture tag of the document outside `owner` uses the material.
Bool UsedElsewhere(BaseDocument* doc, const BaseMaterial* material, const BaseObject& owner) {
  for (BaseObject* op = doc ? doc->GetFirstObject() : nullptr; op; op = NextObjectInDocument(op)) {
    if (op == &owner) continue;
    for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext()) {
      const auto* const texture = dynamic_cast<const TextureTag*>(tag);
      if (texture && texture->GetMaterial() == material) return true;
    }
  }
  return false;
}

// A material made for an instance object: its luminance channel holds the multi-instance shader.
Bool MadeForInstances(const BaseMaterial& material) {
  const auto* const shader =
      dynamic_cast<const BaseShader*>(material.GetDataInstance()->GetLink(MATERIAL_LUMINANCE_SHADER));
  return shader && shader->GetType() == kSpvMultiInstanceShaderId;
}

}  // namespace

BaseObject* MakeMultiInstanceOutput(const OutputArguments& args) {
  BaseObject& object = args.object;
  const Int32 step = ColorTransformers::GetDecimationStep(&object);
  const RequestedPositions positions(object, step);
  if (positions.Count() == 0) return nullptr;
  RequestedColours colours(object, step);
  if (colours.Count() != positions.Count()) return nullptr;
  const Int count = positions.Count();
  maxon::BaseArray<Matrix> matrices;
  maxon::BaseArray<Vector> instanceColours;
  maxon::BaseArray<Vector> world;
  if (!matrices.Resize(count) || !instanceColours.Resize(count) || !world.Resize(count)) {
    ReportNoMemory(count, "instances");
    return nullptr;
  }
  const Matrix mg = object.GetMg();
  for (Int i = 0; i < count; ++i)
    world[i] = mg * positions[i];
  ComputePointColors(&object, count, world.GetFirst(), colours.Data(), &args.box, nullptr, 1);
  world.Reset();
  ConvertToSrgb(colours.Data(), count);

  BaseDocument* const doc = args.hh ? args.hh->GetDocument() : object.GetDocument();
  BaseObject* found = LinkedInstanceObject(object, doc);
  if (!found) found = NewInstanceObject(object, doc);
  auto* const instances = dynamic_cast<InstanceObject*>(found);
  if (!instances) return nullptr;
  LinkInstanceObject(object, instances, doc);
  for (Int i = 0; i < count; ++i) {
    matrices[i] = Matrix(positions[i], Vector(kInstanceScale, 0, 0), Vector(0, kInstanceScale, 0),
                         Vector(0, 0, kInstanceScale));
    instanceColours[i] = Vector(colours[i]);
  }
  if (instances->SetInstanceMatrices(matrices)) {
    if (!instances->SetInstanceColors(instanceColours)) ReportNoMemory(count, "instance colours");
  } else {
    ReportNoMemory(count, "instances");
  }
  return nullptr;
}

// The instance object goes with the materials made for it that no other object's texture tag uses.
void RemoveMultiInstanceOutput(BaseObject& object, BaseDocument* doc) {
  BaseObject* instances = MadeChild(object, kMadeInstanceObject, Oinstance, doc);
  ForgetMadeLink(object, kMadeInstanceObject);
  if (!instances) return;
  maxon::BaseArray<BaseMaterial*> made;
  for (BaseTag* tag = instances->GetFirstTag(); tag; tag = tag->GetNext()) {
    auto* const texture = dynamic_cast<TextureTag*>(tag);
    BaseMaterial* const material = texture ? texture->GetMaterial() : nullptr;
    if (!material || !MadeForInstances(*material) || UsedElsewhere(doc, material, *instances)) continue;
    // A material that cannot be listed is left in the document rather than freed twice or lost.
    if (std::find(made.begin(), made.end(), material) == made.end()) static_cast<void>(made.Append(material));
  }
  BaseObject::Free(instances);
  for (BaseMaterial* material : made)
    BaseMaterial::Free(material);
}
