// The scene of one render: the polygon geometry of a document as ray objects (world-space points,
// materials, vertex colours), its lights, and the ray tracer over the geometry.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "c4d.h"

namespace hostrender {

class RayTracer;

struct RenderLight {
  Int32 type = LIGHT_TYPE_OMNI;
  Vector position;   // omni lights
  Vector direction;  // distant lights: the direction the light travels (unit length)
  Vector colour{1, 1, 1};
  Bool shadows = false;
};

// The points, polygons and face normals of polygon geometry. A piece of its own holds them in world
// space; a piece that places copies of one mesh holds it in the copies' space.
struct PieceMesh {
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;   // every index within the points; faulty polygons collapsed
  std::vector<Vector> faceNormals;  // unit length, zero for a degenerate polygon
};

// How a piece places its mesh in the world.
enum class Placing {
  kWorld,      // the mesh lies in world space; one ray object
  kPerObject,  // the instances of one object: a ray object per instance, placed by the ray object's mg
  kPerGuide,   // hair markers: one ray object, a copy of the mesh at every guide's root; guide g's copy
               // holds polygons g * (the mesh's polygon count) onwards
};

// The ray objects of one piece of geometry with the storage behind their pointers.
struct RenderPiece {
  // One, or one per instance: from the host's allocator, which hands out the blocks the document's
  // arrays freed as the caches were rebuilt for the render.
  maxon::BaseArray<RayObject> objects;
  Int32 firstObject = 0;  // the index of objects[0] in the render's list
  std::shared_ptr<const PieceMesh> mesh;
  Placing placing = Placing::kWorld;
  // Hair markers: the guides' points (a guide's root every guideStride points) in the space of the ray
  // object's mg.
  const Vector* guidePoints = nullptr;
  Int32 guideStride = 0;
  Int32 guideCount = 0;
  std::vector<Vector> vertexColours;  // linear, one per point; empty without a usable tag
  std::vector<TexData> textures;
  std::vector<TexData*> texturePointers;
  // Hair: the shader whose hair record colours the guides.
  BaseShader* hairShader = nullptr;

  // Hair markers: point k of guide g's marker in world space.
  Vector MarkerPoint(Int g, Int32 k) const {
    return objects[0].mg * (guidePoints[g * guideStride] + mesh->points[static_cast<size_t>(k)]);
  }
  // The polygons of one ray object.
  Int PolygonCount() const;
};

// The corners of a hit polygon and the hit point in one space (the weights of a point on a polygon do
// not change under a placement, so an instance takes them in its mesh's space).
struct PolygonCorners {
  CPolygon polygon;
  Vector points[4];
  Vector p;
};

// The mesh of polygon geometry taken by mg into the space the mesh is to lie in.
std::shared_ptr<const PieceMesh> MeshOf(const PolygonObject& geometry, const Matrix& mg);

class RenderScene {
 public:
  // Collects the geometry and lights of a document (whose caches are built) for a camera; nullptr
  // with a reason when the ray tracer cannot be made.
  static std::unique_ptr<RenderScene> Build(BaseDocument* doc, const RayCamera& camera, std::string* error);
  ~RenderScene();
  RenderScene(const RenderScene&) = delete;
  RenderScene& operator=(const RenderScene&) = delete;

  Int32 ObjectCount() const { return objectCount_; }
  // nullptr for an index out of range.
  RayObject* Object(Int32 index) const;
  Int32 IndexOf(const RayObject* object) const;
  // The piece of a hit on one of its polygons; nullptr for any other hit.
  const RenderPiece* Piece(const RayHitID& hit) const;

  // The nearest hit along the ray within maxdist that is not the polygon lastHit.
  Bool Trace(const Ray& ray, Float maxdist, const RayHitID& lastHit, SurfaceIntersection* si) const;
  // The unlit surface colour at a hit: the material colour times the vertex colour (linear).
  Vector SurfaceColour(const SurfaceIntersection& si) const;
  // The texture coordinate of a point on the hit polygon: every polygon spans the texture once.
  Vector PolygonUvw(const RayHitID& hit, const Vector& p) const;
  // The colour of a surface that colours itself: a material whose luminance channel holds a shader,
  // or hair whose shader hands out the guides' colours. False for other surfaces.
  Bool SelfColour(const SurfaceIntersection& si, VolumeData& vd, Vector* colour) const;
  // The light falling on a surface point with normal n seen along viewDirection.
  void Illuminate(const Vector& p, const Vector& n, const Vector& viewDirection, const RayHitID& onSurface,
                  Bool shadows, Vector* diffuse, Vector* specular) const;

 private:
  RenderScene() = default;
  void CollectObject(BaseObject* op, BaseDocument* doc);
  void CollectGeometry(BaseObject* op, BaseObject* source, const Matrix& parentMg, TextureTag* inherited);
  void AddPiece(const PolygonObject& geometry, BaseObject* source, const Matrix& mg, TextureTag* texture);
  // A piece of count ray objects for the mesh, each filled as the geometry's at mg; the caller places
  // them. nullptr without memory, which fails the render.
  RenderPiece* AddMeshPiece(std::shared_ptr<const PieceMesh> mesh, Placing placing, Int count,
                            const PolygonObject& geometry, BaseObject* source, const Matrix& mg,
                            TextureTag* texture);
  // The piece that holds the ray object of the index; nullptr out of range.
  RenderPiece* PieceOfObject(Int32 index) const;
  // The world normal of a hit polygon, and its corners with the hit point in one space.
  Vector FaceNormal(const RenderPiece& piece, const RayHitID& hit) const;
  PolygonCorners CornersOf(const RenderPiece& piece, const RayHitID& hit, const Vector& worldPoint) const;
  void CollectLight(const BaseObject& op);
  // Generated geometry: the instances of a multi-instance object as spheres, hair guides as small
  // markers at their roots. Both keep the geometry they make.
  Bool CollectGenerated(BaseObject& op, BaseObject* source, const Matrix& mg, TextureTag* texture);
  void AddInstancePieces(const InstanceObject& instances, BaseObject* source, const Matrix& mg,
                         TextureTag* texture);
  void AddHairPiece(const HairObject& hair, BaseObject* source, const Matrix& mg, TextureTag* texture);
  struct GeometryDeleter {
    void operator()(PolygonObject* op) const;
  };
  std::vector<std::unique_ptr<PolygonObject, GeometryDeleter>> madeGeometry_;

  // In the order of their ray objects.
  std::vector<std::unique_ptr<RenderPiece>> pieces_;
  Int32 objectCount_ = 0;
  Bool outOfMemory_ = false;
  // The pieces by the address of their first ray object, to find a ray object's index.
  std::vector<std::pair<const RayObject*, const RenderPiece*>> piecesByAddress_;
  std::vector<RenderLight> lights_;
  std::unique_ptr<RayTracer> tracer_;
};

}  // namespace hostrender
