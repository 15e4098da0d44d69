// The vertex-colour tag of a point object made from the points.
#include "outputs/output_generators.h"
#include "outputs/srgb_colours.h"

Bool AddVertexColorTag(CloudRecord& /*record*/, PointObject* object, Vector* colours) {
  if (!object) return false;
  const Int32 n = object->GetPointCount();
  // Reads n colours, one per point; they are converted in place even when no tag follows.
  ConvertToSrgb(colours, n);
  auto* const tag = object->MakeVariableTag(Tvertexcolor, n);
  // Without a tag the answer is still true.
  if (!tag) return true;
  auto* const entries = static_cast<Float32*>(tag->GetDataAddressW());
  for (Int i = 0; entries && i < n; ++i) {
    // Four floats per entry, RGBA with alpha 1: point 2 starts at float 8.
    Float32* const entry = entries + 4 * i;
    entry[0] = static_cast<Float32>(colours[i].x);
    entry[1] = static_cast<Float32>(colours[i].y);
    entry[2] = static_cast<Float32>(colours[i].z);
    entry[3] = 1.0f;
  }
  tag->SetName("VertexColor");
  return true;
}
