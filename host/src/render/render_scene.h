// The scene of one render: the polygon geometry of a document as ray objects (world-space points,
// materials, vertex colours), its lights, and the ray tracer over the geometry.
#pragma once

#include <memory>
#include <string>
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

// One ray object with the storage behind its pointers.
struct RenderPiece {
  RayObject ray;
  std::vector<Vector> worldPoints;
  std::vector<CPolygon> polygons;     // every index within the points; faulty polygons collapsed
  std::vector<Vector> faceNormals;    // unit length, zero for a degenerate polygon
  std::vector<Vector> vertexColours;  // linear, one per point; empty without a usable tag
  std::vector<TexData> textures;
  std::vector<TexData*> texturePointers;
};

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
  // The light falling on a surface point with normal n seen along viewDirection.
  void Illuminate(const Vector& p, const Vector& n, const Vector& viewDirection, const RayHitID& onSurface,
                  Bool shadows, Vector* diffuse, Vector* specular) const;

 private:
  RenderScene() = default;
  void CollectObject(BaseObject* op, BaseDocument* doc);
  void CollectGeometry(BaseObject* op, BaseObject* source, const Matrix& parentMg, TextureTag* inherited);
  void AddPiece(const PolygonObject& geometry, BaseObject* source, const Matrix& mg, TextureTag* texture);
  void CollectLight(const BaseObject& op);

  std::vector<std::unique_ptr<RenderPiece>> pieces_;
  std::vector<RenderLight> lights_;
  std::unique_ptr<RayTracer> tracer_;
};

}  // namespace hostrender
