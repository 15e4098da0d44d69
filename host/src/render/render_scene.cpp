// Collecting a document's polygon geometry and lights into the scene of a render.
#include "render/render_scene.h"

#include <cmath>

#include "host/hostctl.h"
#include "render/ray_tracer.h"

namespace hostrender {

namespace {

Bool IsFinite(const Vector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TextureTag* FirstTexture(const BaseObject& op) {
  return static_cast<TextureTag*>(op.GetTag(Ttexture));
}

// The texture of a document object: its own, else the nearest parent's.
TextureTag* InheritedTexture(const BaseObject* op) {
  for (; op; op = op->GetUp())
    if (TextureTag* tag = FirstTexture(*op)) return tag;
  return nullptr;
}

Bool PolygonInRange(const CPolygon& polygon, Int32 pointCount) {
  for (const Int32 index : {polygon.a, polygon.b, polygon.c, polygon.d})
    if (index < 0 || index >= pointCount) return false;
  return true;
}

// Unit normal of a polygon wound counter-clockwise seen from its front; zero when degenerate.
Vector FaceNormal(const std::vector<Vector>& points, const CPolygon& polygon) {
  const Vector& a = points[static_cast<size_t>(polygon.a)];
  const Vector& b = points[static_cast<size_t>(polygon.b)];
  const Vector& c = points[static_cast<size_t>(polygon.c)];
  const Vector& d = points[static_cast<size_t>(polygon.d)];
  const Vector normal = polygon.IsTriangle() ? Cross(b - a, c - a) : Cross(c - a, d - b);
  return normal.GetNormalized();
}

// Linear colours from a vertex-colour tag (sRGB, four floats per point) when it holds an entry for
// every point; empty otherwise.
std::vector<Vector> VertexColours(const PolygonObject& op) {
  const auto* tag = static_cast<const VariableTag*>(op.GetTag(Tvertexcolor));
  const Int32 count = op.GetPointCount();
  if (!tag || tag->GetDataCount() < count || tag->GetDataSize() < 12 || count == 0) return {};
  const auto* bytes = static_cast<const UChar*>(tag->GetDataAddressR());
  std::vector<Vector> colours(static_cast<size_t>(count));
  for (size_t i = 0; i < colours.size(); ++i) {
    const auto* entry = reinterpret_cast<const Float32*>(bytes + i * static_cast<size_t>(tag->GetDataSize()));
    colours[i] =
        TransformColor(Vector(entry[0], entry[1], entry[2]), COLORSPACETRANSFORMATION::SRGB_TO_LINEAR);
  }
  return colours;
}

}  // namespace

std::unique_ptr<RenderScene> RenderScene::Build(BaseDocument* doc, const RayCamera& camera,
                                                std::string* error) {
  std::unique_ptr<RenderScene> scene(new RenderScene());
  for (BaseObject* op = doc ? doc->GetFirstObject() : nullptr; op; op = op->GetNext())
    scene->CollectObject(op, doc);
  if (scene->lights_.empty()) {
    // Without lights the scene is lit from the camera: every surface the camera sees takes light.
    RenderLight headlight;
    headlight.position = camera.m.off;
    scene->lights_.push_back(headlight);
  }
  scene->tracer_ = RayTracer::Build(scene->pieces_, error);
  if (!scene->tracer_) return nullptr;
  return scene;
}

RenderScene::~RenderScene() = default;

void RenderScene::CollectObject(BaseObject* op, BaseDocument* doc) {
  // An object whose render mode is off is not rendered, nor is anything below it.
  if (op->GetRenderMode() == MODE_OFF) return;
  // A generator that is switched off makes nothing.
  BaseObject* cache = !op->GetDeformMode()   ? nullptr
                      : op->GetDeformCache() ? op->GetDeformCache()
                                             : op->GetCache();
  if (op->GetType() == Olight) {
    CollectLight(*op);
  } else if (cache) {
    CollectGeometry(cache, op, op->GetMg(), InheritedTexture(op));
  } else if (CollectGenerated(*op, op, op->GetMg(), InheritedTexture(op))) {
  } else if (op->GetType() == Opolygon) {
    AddPiece(*static_cast<PolygonObject*>(op), op, op->GetMg(), InheritedTexture(op));
  }
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
    CollectObject(child, doc);
}

void RenderScene::CollectGeometry(BaseObject* op, BaseObject* source, const Matrix& parentMg,
                                  TextureTag* inherited) {
  for (; op; op = op->GetNext()) {
    const Matrix mg = parentMg * op->GetMl();
    TextureTag* const texture = FirstTexture(*op) ? FirstTexture(*op) : inherited;
    if (BaseObject* cache = op->GetDeformCache() ? op->GetDeformCache() : op->GetCache()) {
      CollectGeometry(cache, source, mg, texture);
    } else if (CollectGenerated(*op, source, mg, texture)) {
    } else if (op->GetType() == Opolygon) {
      AddPiece(*static_cast<PolygonObject*>(op), source, mg, texture);
    }
    CollectGeometry(op->GetDown(), source, mg, texture);
  }
}

Vector RenderPiece::NormalToWorld(const Vector& n) const {
  if (!placed) return n;
  // Normals go by the transposed inverse, so that they stay upright on scaled or sheared meshes.
  return Vector(Dot(toMesh.v1, n), Dot(toMesh.v2, n), Dot(toMesh.v3, n)).GetNormalized();
}

std::shared_ptr<const PieceMesh> MeshOf(const PolygonObject& geometry, const Matrix& mg) {
  auto mesh = std::make_shared<PieceMesh>();
  const Int32 pointCount = geometry.GetPointCount();
  mesh->points.reserve(static_cast<size_t>(pointCount));
  for (Int32 i = 0; i < pointCount; ++i)
    mesh->points.push_back(mg * geometry.GetPointR()[i]);
  for (Int32 i = 0; i < geometry.GetPolygonCount(); ++i) {
    const CPolygon& polygon = geometry.GetPolygonR()[i];
    Bool usable = PolygonInRange(polygon, pointCount);
    for (const Int32 index : {polygon.a, polygon.b, polygon.c, polygon.d})
      usable = usable && IsFinite(mesh->points[static_cast<size_t>(index)]);
    // A polygon that names points the object lacks or that lie nowhere is kept (its index stays
    // the polygon's) but collapsed, so that no ray meets it.
    mesh->polygons.push_back(usable ? polygon : CPolygon());
    mesh->faceNormals.push_back(usable ? FaceNormal(mesh->points, polygon) : Vector());
  }
  if (pointCount == 0) mesh->points.emplace_back();  // the collapsed polygons' point
  return mesh;
}

void RenderScene::AddPiece(const PolygonObject& geometry, BaseObject* source, const Matrix& mg,
                           TextureTag* texture) {
  if (geometry.GetPolygonCount() == 0) return;
  RenderPiece& piece = AddMeshPiece(MeshOf(geometry, mg), geometry, source, mg, texture, nullptr);
  piece.vertexColours = VertexColours(geometry);
}

RenderPiece& RenderScene::AddMeshPiece(std::shared_ptr<const PieceMesh> mesh, const PolygonObject& geometry,
                                       BaseObject* source, const Matrix& mg, TextureTag* texture,
                                       const Matrix* toWorld) {
  auto piece = std::make_unique<RenderPiece>();
  piece->mesh = std::move(mesh);
  if (toWorld) {
    piece->placed = true;
    piece->toWorld = *toWorld;
    piece->toMesh = ~*toWorld;
  }
  if (texture && texture->GetMaterial()) piece->textures.push_back({texture->GetMaterial(), texture});
  for (TexData& data : piece->textures)
    piece->texturePointers.push_back(&data);

  RayObject& ray = piece->ray;
  ray.link = source;
  ray.geometry = &geometry;
  ray.mg = mg;
  ray.pcnt = geometry.GetPointCount();
  ray.vcnt = geometry.GetPolygonCount();
  ray.padr = piece->mesh->points.data();
  ray.vadr = piece->mesh->polygons.data();
  ray.texcnt = static_cast<Int32>(piece->texturePointers.size());
  ray.texture = piece->texturePointers.empty() ? nullptr : piece->texturePointers.data();
  pieceIndices_.emplace(&ray, static_cast<Int32>(pieces_.size()));
  pieces_.push_back(std::move(piece));
  return *pieces_.back();
}

void RenderScene::CollectLight(const BaseObject& op) {
  const BaseContainer* data = op.GetDataInstance();
  const Matrix mg = op.GetMg();
  RenderLight light;
  light.type = data->GetInt32(LIGHT_TYPE, LIGHT_TYPE_OMNI) == LIGHT_TYPE_DISTANT ? LIGHT_TYPE_DISTANT
                                                                                 : LIGHT_TYPE_OMNI;
  light.position = mg.off;
  light.direction = mg.v3.GetNormalized();
  light.colour = data->GetVector(LIGHT_COLOR, Vector(1.0)) * data->GetFloat(LIGHT_BRIGHTNESS, 1.0);
  light.shadows = data->GetInt32(LIGHT_SHADOWTYPE, LIGHT_SHADOWTYPE_NONE) != LIGHT_SHADOWTYPE_NONE;
  if (IsFinite(light.position) && IsFinite(light.direction) && IsFinite(light.colour))
    lights_.push_back(light);
}

RayObject* RenderScene::Object(Int32 index) const {
  if (index < 0 || index >= ObjectCount()) return nullptr;
  return &pieces_[static_cast<size_t>(index)]->ray;
}

Int32 RenderScene::IndexOf(const RayObject* object) const {
  const auto found = pieceIndices_.find(object);
  return found == pieceIndices_.end() ? -1 : found->second;
}

const RenderPiece* RenderScene::Piece(const RayHitID& hit) const {
  const Int32 index = hit.GetObjectIndex();
  if (index < 0 || index >= ObjectCount()) return nullptr;
  const RenderPiece* piece = pieces_[static_cast<size_t>(index)].get();
  return hit.GetPolygon() >= 0 && hit.GetPolygon() < piece->ray.vcnt ? piece : nullptr;
}

}  // namespace hostrender
