// Materials and a document's list of them.
#include "host_internal.h"

BaseMaterial* BaseMaterial::Alloc(Int32 type) {
  // Any type other than Mmaterial yields nullptr.
  if (type != Mmaterial) return nullptr;
  return HostNodeAccess::NewMaterial(type);
}

void BaseMaterial::Free(BaseMaterial*& material) {
  if (!material) return;
  material->Remove();
  HostNodeAccess::DestroyNode(material);
  material = nullptr;
}

Vector BaseMaterial::GetAverageColor() const {
  const BaseContainer* data = GetDataInstance();
  // Colour scaled by brightness, with defaults of white and 1.0. Example: colour (0.5,0.2,0) and
  // brightness 2 give (1,0.4,0).
  return data->GetVector(MATERIAL_COLOR_COLOR, Vector(1.0)) * data->GetFloat(MATERIAL_COLOR_BRIGHTNESS, 1.0);
}

BaseMaterial* BaseDocument::GetFirstMaterial() const {
  return static_cast<BaseMaterial*>(materials_.first);
}

void BaseDocument::InsertMaterial(BaseMaterial* material, BaseMaterial* pred) {
  if (!material) return;
  if (pred) {
    material->InsertAfter(pred);
  } else {
    // Without pred the material goes to the front of the list.
    materials_.InsertFirst(material);
  }
}
