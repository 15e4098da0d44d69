// The scene of one render: the polygon geometry of a document as ray objects (world-space points,
// materials, vertex colours), its lights, and the ray tracer over the geometry.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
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
// space; the instances of one reference object share one mesh in the reference's space.
struct PieceMesh {
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;   // every index within the points; faulty polygons collapsed
  std::vector<Vector> faceNormals;  // unit length, zero for a degenerate polygon
};

// One ray object with the storage behind its pointers.
struct RenderPiece {
  RayObject ray;
  std::shared_ptr<const PieceMesh> mesh;
  // An instance places the shared mesh in the world by toWorld; toMesh is its inverse. Other pieces
  // hold their mesh in world space and leave placed false.
  Bool placed = false;
  Matrix toWorld, toMesh;
  std::vector<Vector> vertexColours;  // linear, one per point; empty without a usable tag
  std::vector<TexData> textures;
  std::vector<TexData*> texturePointers;
  // Hair: the guide each polygon belongs to, and the shader whose hair record colours the guides.
  std::vector<Int32> polygonGuides;
  BaseShader* hairShader = nullptr;

  // A face normal of the mesh's space taken into the world, and a world point into the mesh's space.
  Vector NormalToWorld(const Vector& n) const;
  Vector ToMesh(const Vector& p) const { return placed ? toMesh * p : p; }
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

  Int32 ObjectCount() const { return static_cast<Int32>(pieces_.size()); }
  // nullptr for an index out of range.
  RayObject* Object(Int32 index) const;
  Int32 IndexOf(const RayObject* object) const;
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
  // A ray object for the mesh; placed by toWorld when given, else the mesh lies in world space.
  RenderPiece& AddMeshPiece(std::shared_ptr<const PieceMesh> mesh, const PolygonObject& geometry,
                            BaseObject* source, const Matrix& mg, TextureTag* texture, const Matrix* toWorld);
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

  std::vector<std::unique_ptr<RenderPiece>> pieces_;
  std::unordered_map<const RayObject*, Int32> pieceIndices_;
  std::vector<RenderLight> lights_;
  std::unique_ptr<RayTracer> tracer_;
};

}  // namespace hostrender
