// Collecting a document's polygon geometry and lights into the scene of a render.
#include "render/render_scene.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

#include "host/hostctl.h"
#include "render/ray_tracer.h"

namespace hostrender {

namespace {

// Rejects points, lights and placements that hold NaN or infinity.
Bool IsFinite(const Vector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Takes only the first texture tag of the object.
TextureTag* FirstTexture(const BaseObject& op) {
  return static_cast<TextureTag*>(op.GetTag(Ttexture));
}

// The texture of a document object: its own, else the nearest parent's.
TextureTag* InheritedTexture(const BaseObject* op) {
  // Walks up the parent chain, so a tag on any ancestor applies when nearer objects have none.
  for (; op; op = op->GetUp())
    if (TextureTag* tag = FirstTexture(*op)) return tag;
  return nullptr;
}

// All four indices are checked, including d, so a triangle's repeated point must be valid too.
Bool PolygonInRange(const CPolygon& polygon, Int32 pointCount) {
  for (const Int32 index : {polygon.a, polygon.b, polygon.c, polygon.d})
    if (index < 0 || index >= pointCount) return false;
  return true;
}

// Unit normal of a polygon wound counter-clockwise seen from its front; zero when degenerate.
Vector NormalOf(const CPolygon& polygon, const Vector& a, const Vector& b, const Vector& c, const Vector& d) {
  // A triangle uses two edges from a. A quad uses its two diagonals, which also handles quads that
  // are not flat. For a(0,0,0), b(1,0,0), c(1,1,0), d(0,1,0), the diagonals (1,1,0) × (−1,1,0)
  // give (0,0,2), which normalizes to (0,0,1).
  const Vector normal = polygon.IsTriangle() ? Cross(b - a, c - a) : Cross(c - a, d - b);
  return normal.GetNormalized();
}

Vector NormalOf(const std::vector<Vector>& points, const CPolygon& polygon) {
  return NormalOf(polygon, points[static_cast<size_t>(polygon.a)], points[static_cast<size_t>(polygon.b)],
                  points[static_cast<size_t>(polygon.c)], points[static_cast<size_t>(polygon.d)]);
}

// Linear colours from a vertex-colour tag (sRGB, four floats per point) when it holds an entry for
// every point; empty otherwise.
std::vector<Vector> VertexColours(const PolygonObject& op) {
  const auto* tag = static_cast<const VariableTag*>(op.GetTag(Tvertexcolor));
  const Int32 count = op.GetPointCount();
  // The tag needs an entry for every point, at least 12 bytes per entry (three Float32s), and a
  // mesh with at least one point. Otherwise no colours are used.
  if (!tag || tag->GetDataCount() < count || tag->GetDataSize() < 12 || count == 0) return {};
  const auto* bytes = static_cast<const UChar*>(tag->GetDataAddressR());
  std::vector<Vector> colours(static_cast<size_t>(count));
  for (size_t i = 0; i < colours.size(); ++i) {
    // Entries are read at the tag's own stride, so extra floats such as a fourth channel are
    // skipped.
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
  // Only top-level objects are passed here; CollectObject recurses into their children.
  for (BaseObject* op = doc ? doc->GetFirstObject() : nullptr; op; op = op->GetNext())
    scene->CollectObject(op, doc);
  if (scene->lights_.empty()) {
    // Without lights the scene is lit from the camera: every surface the camera sees takes light.
    RenderLight headlight;
    // The headlight is an omni light at the camera's position with the default white colour.
    headlight.position = camera.m.off;
    scene->lights_.push_back(headlight);
  }
  // Memory failure is checked only after all objects are collected, since AddMeshPiece records it
  // in outOfMemory_ rather than stopping the walk.
  if (scene->outOfMemory_) {
    if (error) *error = "no memory for the render's geometry";
    return nullptr;
  }
  for (const auto& piece : scene->pieces_)
    scene->piecesByAddress_.emplace_back(piece->objects.begin(), piece.get());
  // std::less<> gives a total order on pointers from unrelated arrays, which IndexOf's binary
  // search relies on.
  std::sort(scene->piecesByAddress_.begin(), scene->piecesByAddress_.end(),
            [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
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
  // Light objects add only a light, never geometry, but their children are still visited.
  if (op->GetType() == Olight) {
    CollectLight(*op);
  } else if (cache) {
    // Cached geometry keeps op as its source, so hits on it point back at the document object.
    CollectGeometry(cache, op, op->GetMg(), InheritedTexture(op));
  } else if (CollectGenerated(*op, op, op->GetMg(), InheritedTexture(op))) {
  } else if (op->GetType() == Opolygon) {
    AddPiece(*static_cast<PolygonObject*>(op), op, op->GetMg(), InheritedTexture(op));
  }
  // Children are visited whatever op itself produced.
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
    CollectObject(child, doc);
}

void RenderScene::CollectGeometry(BaseObject* op, BaseObject* source, const Matrix& parentMg,
                                  TextureTag* inherited) {
  for (; op; op = op->GetNext()) {
    // World matrices accumulate through the cache hierarchy: the parent's world matrix times each
    // object's local matrix.
    const Matrix mg = parentMg * op->GetMl();
    // The object's own first texture wins; otherwise the one inherited from above is used.
    TextureTag* const texture = FirstTexture(*op) ? FirstTexture(*op) : inherited;
    if (BaseObject* cache = op->GetDeformCache() ? op->GetDeformCache() : op->GetCache()) {
      CollectGeometry(cache, source, mg, texture);
    } else if (CollectGenerated(*op, source, mg, texture)) {
    } else if (op->GetType() == Opolygon) {
      AddPiece(*static_cast<PolygonObject*>(op), source, mg, texture);
    }
    // Each cache object's children are walked with its own matrix and texture.
    CollectGeometry(op->GetDown(), source, mg, texture);
  }
}

Int RenderPiece::PolygonCount() const {
  const Int meshPolygons = static_cast<Int>(mesh->polygons.size());
  // One ray object holds every guide's copy. For example, a 6-polygon marker with 100 guides gives
  // 600 polygons.
  return placing == Placing::kPerGuide ? meshPolygons * guideCount : meshPolygons;
}

Vector RenderScene::FaceNormal(const RenderPiece& piece, const RayHitID& hit) const {
  const auto polygon = static_cast<size_t>(hit.GetPolygon());
  switch (piece.placing) {
    case Placing::kWorld:
      // World pieces have their normals precomputed in world space.
      return piece.mesh->faceNormals[polygon];
    case Placing::kPerObject: {
      // Normals go by the transposed inverse, so that they stay upright on scaled or sheared meshes.
      const Matrix toMesh = ~piece.objects[hit.GetObjectIndex() - piece.firstObject].mg;
      const Vector& n = piece.mesh->faceNormals[polygon];
      return Vector(Dot(toMesh.v1, n), Dot(toMesh.v2, n), Dot(toMesh.v3, n)).GetNormalized();
    }
    case Placing::kPerGuide: {
      // A marker is small and its corners are at hand: its normal is the one of its world corners.
      const Vector origin;
      const PolygonCorners corners = CornersOf(piece, hit, origin);
      return NormalOf(corners.polygon, corners.points[0], corners.points[1], corners.points[2],
                      corners.points[3]);
    }
  }
  // Reached only for a placing value outside the enum.
  return {};
}

PolygonCorners RenderScene::CornersOf(const RenderPiece& piece, const RayHitID& hit,
                                      const Vector& worldPoint) const {
  const std::vector<Vector>& points = piece.mesh->points;
  // For per-guide pieces, the hit polygon is split into mesh polygon (index mod count) and guide
  // (index ÷ count). With 6 mesh polygons, hit polygon 20 is mesh polygon 2 of guide 3.
  const auto meshPolygons = static_cast<Int32>(piece.mesh->polygons.size());
  const Int32 polygon = hit.GetPolygon();
  PolygonCorners corners;
  corners.polygon = piece.mesh->polygons[static_cast<size_t>(
      piece.placing == Placing::kPerGuide ? polygon % meshPolygons : polygon)];
  const Int32 indices[] = {corners.polygon.a, corners.polygon.b, corners.polygon.c, corners.polygon.d};
  for (int k = 0; k < 4; ++k)
    corners.points[k] = points[static_cast<size_t>(indices[k])];
  corners.p = worldPoint;
  if (piece.placing == Placing::kPerObject) {
    // An instance's hit point is taken into mesh space by the inverse placement, matching the
    // mesh-space corners.
    corners.p = ~piece.objects[hit.GetObjectIndex() - piece.firstObject].mg * worldPoint;
  } else if (piece.placing == Placing::kPerGuide) {
    // Marker corners are placed in world space per guide, and the hit point stays in world space
    // as well.
    for (int k = 0; k < 4; ++k)
      corners.points[k] = piece.MarkerPoint(polygon / meshPolygons, indices[k]);
  }
  return corners;
}

// Points are taken by mg into the target space. Each source polygon keeps its index in the mesh,
// which CornersOf and FaceNormal rely on.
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
    mesh->faceNormals.push_back(usable ? NormalOf(mesh->points, polygon) : Vector());
  }
  if (pointCount == 0) mesh->points.emplace_back();  // the collapsed polygons' point
  return mesh;
}

void RenderScene::AddPiece(const PolygonObject& geometry, BaseObject* source, const Matrix& mg,
                           TextureTag* texture) {
  // Geometry without polygons adds no piece and no ray object.
  if (geometry.GetPolygonCount() == 0) return;
  RenderPiece* piece = AddMeshPiece(MeshOf(geometry, mg), Placing::kWorld, 1, geometry, source, mg, texture);
  // Vertex colours are attached only when the piece could be made.
  if (piece) piece->vertexColours = VertexColours(geometry);
}

RenderPiece* RenderScene::AddMeshPiece(std::shared_ptr<const PieceMesh> mesh, Placing placing, Int count,
                                       const PolygonObject& geometry, BaseObject* source, const Matrix& mg,
                                       TextureTag* texture) {
  auto piece = std::make_unique<RenderPiece>();
  piece->mesh = std::move(mesh);
  piece->placing = placing;
  // Pieces take consecutive ranges of object indices. If objectCount_ is 5 and count is 3, this
  // piece holds objects 5–7 and the next one starts at 8.
  piece->firstObject = objectCount_;
  if (texture && texture->GetMaterial()) piece->textures.push_back({texture->GetMaterial(), texture});
  // texturePointers point into textures, which is not resized after this point, so the pointers
  // stay valid.
  for (TexData& data : piece->textures)
    piece->texturePointers.push_back(&data);

  RayObject ray;
  ray.link = source;
  ray.geometry = &geometry;
  ray.mg = mg;
  ray.pcnt = geometry.GetPointCount();
  ray.vcnt = geometry.GetPolygonCount();
  // The ray object's arrays point into the shared mesh, which the piece keeps alive.
  ray.padr = piece->mesh->points.data();
  ray.vadr = piece->mesh->polygons.data();
  ray.texcnt = static_cast<Int32>(piece->texturePointers.size());
  ray.texture = piece->texturePointers.empty() ? nullptr : piece->texturePointers.data();
  // On failure, outOfMemory_ is set and Build fails the whole scene.
  if (!piece->objects.EnsureCapacity(count)) {
    outOfMemory_ = true;
    return nullptr;
  }
  for (Int i = 0; i < count; ++i)
    piece->objects.Append(ray);
  objectCount_ += static_cast<Int32>(count);
  pieces_.push_back(std::move(piece));
  return pieces_.back().get();
}

void RenderScene::CollectLight(const BaseObject& op) {
  const BaseContainer* data = op.GetDataInstance();
  const Matrix mg = op.GetMg();
  RenderLight light;
  // Only distant lights keep their type; every other type is lit as omni.
  light.type = data->GetInt32(LIGHT_TYPE, LIGHT_TYPE_OMNI) == LIGHT_TYPE_DISTANT ? LIGHT_TYPE_DISTANT
                                                                                 : LIGHT_TYPE_OMNI;
  light.position = mg.off;
  // A light shines along its object's z axis.
  light.direction = mg.v3.GetNormalized();
  light.colour = data->GetVector(LIGHT_COLOR, Vector(1.0)) * data->GetFloat(LIGHT_BRIGHTNESS, 1.0);
  light.shadows = data->GetInt32(LIGHT_SHADOWTYPE, LIGHT_SHADOWTYPE_NONE) != LIGHT_SHADOWTYPE_NONE;
  // A light with any non-finite value is dropped.
  if (IsFinite(light.position) && IsFinite(light.direction) && IsFinite(light.colour))
    lights_.push_back(light);
}

RenderPiece* RenderScene::PieceOfObject(Int32 index) const {
  if (index < 0 || index >= ObjectCount()) return nullptr;
  // Pieces are appended with rising firstObject values, so a binary search finds the last piece
  // starting at or before the index. With pieces starting at 0, 1 and 4, index 3 lands in the
  // piece starting at 1.
  const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), index,
                                      [](Int32 i, const auto& piece) { return i < piece->firstObject; });
  return after == pieces_.begin() ? nullptr : std::prev(after)->get();
}

RayObject* RenderScene::Object(Int32 index) const {
  RenderPiece* piece = PieceOfObject(index);
  // The index is made local to the piece to address its objects array.
  return piece ? &piece->objects[index - piece->firstObject] : nullptr;
}

Int32 RenderScene::IndexOf(const RayObject* object) const {
  const auto after =
      std::upper_bound(piecesByAddress_.begin(), piecesByAddress_.end(), object,
                       [](const RayObject* o, const auto& entry) { return std::less<>()(o, entry.first); });
  // An address below every piece's first object belongs to no piece.
  if (after == piecesByAddress_.begin()) return -1;
  const RenderPiece& piece = *std::prev(after)->second;
  const RayObject* first = piece.objects.begin();
  // An address past the end of the nearest piece's objects is not one of the render's ray objects.
  if (!std::less<>()(object, piece.objects.end())) return -1;
  return piece.firstObject + static_cast<Int32>(object - first);
}

const RenderPiece* RenderScene::Piece(const RayHitID& hit) const {
  const RenderPiece* piece = PieceOfObject(hit.GetObjectIndex());
  // The polygon must lie within the ray object's count. For per-guide pieces, that count spans
  // every guide's copy.
  return piece && hit.GetPolygon() >= 0 && hit.GetPolygon() < piece->PolygonCount() ? piece : nullptr;
}

}  // namespace hostrender
