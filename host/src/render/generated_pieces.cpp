// Generated geometry in a render: the instances of multi-instance objects become spheres, hair
// guides small markers at their roots coloured by the hair shader's callback, and surfaces whose
// material has a luminance shader take the shader's colour.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/hostgeometry.h"
#include "render/render_scene.h"
#include "render/shader_session.h"

namespace hostrender {

namespace {

constexpr Float kDefaultSphereRadius = 1.0;
// Hair markers: a fraction of the spacing the guides would have spread evenly over their box.
constexpr Float kHairMarkerSpacing = 0.35;

TextureTag* OwnTexture(const BaseObject& op, TextureTag* inherited) {
  auto* const own = static_cast<TextureTag*>(op.GetTag(Ttexture));
  return own ? own : inherited;
}

// The hair record of a shader: its colour callback, nullptr for a shader without one.
HairColorCallback HairCallback(BaseShader* shader) {
  HairPluginMessage message;
  if (!shader || !shader->Message(MSG_HAIR_GET_OBJECT_RECORD, &message) || !message.record) return nullptr;
  constexpr size_t kCallbackOffset = 72;
  HairColorCallback callback = nullptr;
  std::memcpy(&callback, static_cast<const UChar*>(message.record) + kCallbackOffset, sizeof callback);
  return callback;
}

// The first shader of the material that answers the hair system.
BaseShader* HairShaderOf(const TextureTag* texture) {
  const BaseMaterial* material = texture ? texture->GetMaterial() : nullptr;
  for (BaseShader* shader = material ? material->GetFirstShader() : nullptr; shader;
       shader = shader->GetNext())
    if (HairCallback(shader)) return shader;
  return nullptr;
}

}  // namespace

void RenderScene::GeometryDeleter::operator()(PolygonObject* op) const {
  BaseObject* made = op;
  BaseObject::Free(made);
}

Bool RenderScene::CollectGenerated(BaseObject& op, BaseObject* source, const Matrix& mg,
                                   TextureTag* texture) {
  if (const auto* instances = dynamic_cast<const InstanceObject*>(&op)) {
    // The reference object is drawn by the instances only.
    if (instances->GetDataInstance()->GetInt32(INSTANCEOBJECT_RENDERINSTANCE_MODE) ==
        INSTANCEOBJECT_MULTIINSTANCE_MODE)
      AddInstancePieces(*instances, &op, mg, OwnTexture(op, texture));
    return true;
  }
  if (const auto* hair = dynamic_cast<const HairObject*>(&op)) {
    AddHairPiece(*hair, source, mg, OwnTexture(op, texture));
    return true;
  }
  return false;
}

// Every instance is a ray object of its own, linked to the instance object and placed by its mg; all
// of them share the reference sphere's mesh.
void RenderScene::AddInstancePieces(const InstanceObject& instances, BaseObject* source, const Matrix& mg,
                                    TextureTag* texture) {
  const BaseObject* reference = instances.GetReferenceObject(nullptr);
  const Float radius = reference && reference->GetType() == Osphere
                           ? reference->GetDataInstance()->GetFloat(PRIM_SPHERE_RAD, kDefaultSphereRadius)
                           : kDefaultSphereRadius;
  const Int count = instances.GetInstanceCount();
  if (count <= 0 || count > std::numeric_limits<Int32>::max() - objectCount_) return;
  PolygonObject* sphere =
      hostgeometry::MakePrimitive(hostgeometry::Primitive::Sphere, Vector(), 2.0 * radius);
  if (!sphere) return;
  madeGeometry_.emplace_back(sphere);
  RenderPiece* piece =
      AddMeshPiece(MeshOf(*sphere, Matrix()), Placing::kPerObject, count, *sphere, source, Matrix(), texture);
  if (!piece) return;
  for (Int i = 0; i < count; ++i)
    piece->objects[i].mg = mg * instances.GetInstanceMatrix(i);
}

// One marker (an octahedron) per guide at its root, all in one ray object: one mesh of the marker's
// corners around the origin, placed at every root; polygon k of marker g is the object's polygon
// g * 8 + k.
void RenderScene::AddHairPiece(const HairObject& hair, BaseObject* source, const Matrix& mg,
                               TextureTag* texture) {
  const HairGuides* guides = hair.GetGuides();
  if (!guides || guides->GetCount() == 0) return;
  const Int32 count = guides->GetCount();
  const Int32 stride = guides->GetGuidePointCount();
  Vector lo(kMaxFloat), hi(-kMaxFloat);
  for (Int32 g = 0; g < count; ++g) {
    const Vector& root = guides->GetPoints()[static_cast<Int>(g) * stride];
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] = std::min(lo[axis], root[axis]);
      hi[axis] = std::max(hi[axis], root[axis]);
    }
  }
  const Float spread = (hi - lo).GetLength() / std::sqrt(static_cast<Float>(count));
  const Float r = std::max(spread * kHairMarkerSpacing, 1e-3);
  constexpr Int32 kPoints = 6, kTriangles = 8;
  if (static_cast<Int>(count) * kTriangles > std::numeric_limits<Int32>::max()) return;
  PolygonObject* marker = PolygonObject::Alloc(kPoints, kTriangles);
  if (!marker) return;
  madeGeometry_.emplace_back(marker);
  static constexpr Vector kCorners[kPoints] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                               {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
  static constexpr Int32 kFaces[kTriangles][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                                  {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  for (Int32 k = 0; k < kPoints; ++k)
    marker->GetPointW()[k] = kCorners[k] * r;
  for (Int32 t = 0; t < kTriangles; ++t)
    marker->GetPolygonW()[t] = CPolygon(kFaces[t][0], kFaces[t][1], kFaces[t][2]);
  RenderPiece* piece =
      AddMeshPiece(MeshOf(*marker, Matrix()), Placing::kPerGuide, 1, *marker, source, mg, texture);
  if (!piece) return;
  piece->guidePoints = guides->GetPoints();
  piece->guideStride = stride;
  piece->guideCount = count;
  piece->hairShader = HairShaderOf(texture);
}

Bool RenderScene::SelfColour(const SurfaceIntersection& si, VolumeData& vd, Vector* colour) const {
  const RenderPiece* piece = Piece(si.hitid);
  if (!piece) return false;
  if (piece->hairShader) {
    const HairColorCallback callback = HairCallback(piece->hairShader);
    if (!callback) return false;
    const auto guide =
        static_cast<Int32>(si.hitid.GetPolygon() / static_cast<Int32>(piece->mesh->polygons.size()));
    *colour = callback(piece->hairShader->GetNodeData(), guide);
    return true;
  }
  BaseShader* const shader = piece->textures.empty() ? nullptr : LuminanceShader(piece->textures.front().mp);
  auto* const data = shader ? dynamic_cast<ShaderData*>(shader->GetNodeData()) : nullptr;
  if (!data) return false;
  ChannelData cd;
  cd.p = Vector(si.p);
  cd.n = Vector(si.n);
  cd.vd = &vd;
  *colour = data->Output(shader, &cd);
  return true;
}

}  // namespace hostrender
