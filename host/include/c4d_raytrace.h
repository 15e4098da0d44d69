// What a render hands the plug-ins for every sample: rays, the render's camera and resolution, its
// list of ray objects, and the services of the renderer (tracing geometry, surface data,
// illumination, the mapping between screen and camera space, status and stopping).
#pragma once

#include "c4d_basematerial.h"
#include "c4d_basetag.h"
#include "c4d_pointobject.h"
#include "c4d_string.h"

// Kinds of ray a sample belongs to; a camera ray has none of the bits.
enum class RAYBIT : Int32 {
  NONE = 0,
  REFLECTION = 0x1,
  TRANSPARENCY = 0x2,
  REFRACTION = 0x4,
  GI = 0x400,
  SSS = 0x1000,
  AO = 0x2000,
};
HOST_ENUM_FLAGS(RAYBIT)

// A ray: origin p and direction v (unit length for the rays the host makes), in world space.
struct Ray {
  Vector64 p;
  Vector64 v{0, 0, 1};
  Float64 ior = 1.0;  // index of refraction of the medium the ray travels in
};

// Which polygon of which ray object a ray hit. The default names no hit (and tests false).
class RayHitID {
 public:
  constexpr RayHitID() = default;
  constexpr RayHitID(Int32 objectIndex, Int32 polygon) : object_(objectIndex), polygon_(polygon) {}
  // Index of the ray object in the render's list (VolumeData::GetObj), -1 for no hit.
  constexpr Int32 GetObjectIndex() const { return object_; }
  constexpr Int32 GetPolygon() const { return polygon_; }
  constexpr explicit operator bool() const { return object_ >= 0; }
  constexpr bool operator==(const RayHitID&) const = default;

 private:
  Int32 object_ = -1;
  Int32 polygon_ = -1;
};

// The resolution of the render and its region (pixel bounds, inclusive).
struct RayParameter {
  Int32 xres = 0;
  Int32 yres = 0;
  Int32 left = 0;
  Int32 top = 0;
  Int32 right = -1;
  Int32 bottom = -1;
};

enum : Int32 { CAMERA_PERSPECTIVE = 0, CAMERA_PARALLEL = 1 };

// The render's camera. A point c in camera space (x right, y up, z the depth in front of the
// camera) lies on the screen at x = c.x / c.z * scale.x + off.x, y = c.y / c.z * scale.y + off.y
// (perspective), where pixel (i, j) covers [i, i + 1) x [j, j + 1) with y downwards.
struct RayCamera {
  Matrix m;      // camera to world
  Vector off;    // screen position of the viewing axis
  Vector scale;  // pixels per unit of c.x / c.z and c.y / c.z (scale.y is negative)
  Int32 type = CAMERA_PERSPECTIVE;
  Float64 front_clipping = 0.0;
  Float64 back_clipping = 0.0;
  Bool use_front_clipping = false;
  Bool use_back_clipping = false;
  BaseObject* link = nullptr;  // the camera object the render looks through
};

// A material on a ray object, with the texture tag that puts it there.
struct TexData {
  BaseMaterial* mp = nullptr;
  TextureTag* link = nullptr;
};

// One piece of polygon geometry of a render.
struct RayObject {
  // The object of the rendered document the geometry comes from: the polygon object itself, or the
  // generator whose cache made it.
  BaseObject* link = nullptr;
  // The polygon object that holds the geometry (inside a cache for generated geometry).
  const PolygonObject* geometry = nullptr;
  Matrix mg;  // object to world
  Int32 pcnt = 0;
  Int32 vcnt = 0;
  // World-space points and the polygons; an instance's are its reference's, placed by mg; hair's are
  // one guide's marker around the origin, placed at every guide's root (polygon k of guide g's marker
  // is the hit polygon g * vcnt + k).
  const Vector* padr = nullptr;
  const CPolygon* vadr = nullptr;
  Int32 texcnt = 0;
  TexData* const* texture = nullptr;  // the object's materials, the first one on top
  // The per-instance record of a ray object that is one instance of a multi-instance object: the
  // instance's colour as the instance object holds it (sRGB). nullptr for other ray objects.
  const Vector* instanceColor = nullptr;
};

// Where a traced ray hit.
struct SurfaceIntersection {
  RayHitID hitid;         // none when nothing was hit
  Vector64 p;             // the hit point
  Vector64 f_normal;      // geometric normal of the polygon (unit length, on the side its winding gives)
  Vector64 n;             // shading normal (unit length)
  Float64 dist = 0.0;     // distance from the ray's origin
  Bool backface = false;  // the ray met the polygon from behind its normal
};

// What a surface looks like at a hit.
struct SurfaceData {
  Vector col;    // surface colour (lit when illumination was asked for)
  Vector trans;  // transparency
  Vector refl;   // reflection
  Vector bumpn;  // shading normal after bump (unit length)
  Vector64 p;    // the hit point
};

// A point to light as a surface with these normals.
struct IlluminanceSurfacePointData {
  Vector64 p;
  Vector64 phong_n;
  Vector64 bumpn;
  Vector64 orign;
  Vector64 ray_vector;  // direction of the ray that sees the point
  RAYBIT raybits = RAYBIT::NONE;
  RayHitID lhit;  // the surface the point lies on (none: not on a surface)
  Bool calc_shadow = true;
};

struct HostRenderContext;

// One sample of a render: what the ray saw, and the services of the renderer.
class VolumeData {
 public:
  // ---- the sample ----
  RAYBIT raybits = RAYBIT::NONE;
  const Ray* ray = nullptr;
  Float64 dist = 0.0;       // distance along the ray to the surface hit, or to the far end without one
  RayHitID lhit;            // the surface hit, none when the ray hit nothing
  Vector64 p;               // the surface point of the hit
  Vector64 n;               // its shading normal
  RayObject* op = nullptr;  // the ray object of the hit
  Vector col;               // colour: a volumetric sample adds it in front of what lies behind
  Vector trans{1, 1, 1};    // transparency: what lies behind shows through times this

  // ---- the render ----
  // nullptr outside a render.
  const RayParameter* GetRayParameter() const;
  const RayCamera* GetRayCamera() const;
  Int32 GetObjCount() const;
  // The ray object of index i, nullptr for an index out of range.
  RayObject* GetObj(Int32 i) const;
  // The index of a ray object of this render, -1 for another.
  Int32 Obj_to_Num(const RayObject* obj) const;

  // Screen (x, y in pixels, z the camera depth) to camera space and back.
  Vector ScreenToCamera(const Vector& screen) const;
  Vector CameraToScreen(const Vector& camera) const;
  // The camera ray through the screen position (x, y) in pixels.
  void GetRay(Float x, Float y, Ray* ray) const;

  // Traces a ray through the render's geometry up to maxdist, passing over the polygon lasthit;
  // fills si and answers true when something was hit.
  Bool TraceGeometry(const Ray* ray, Float maxdist, const RayHitID& lasthit, SurfaceIntersection* si) const;
  // The surface at an intersection: its colour (with the lights when calc_illum is not 0, shadows
  // when calc_shadow), transparency, reflection and bump normal.
  void GetSurfaceData(SurfaceData* cd, Int32 calc_illum, Bool calc_shadow, Bool calc_refl, Bool calc_trans,
                      const Ray* ray, const SurfaceIntersection& si) const;
  // The texture coordinate of p on the hit polygon for a material of its ray object.
  Vector GetPointUVW(const TexData* tdp, const RayHitID& hit, const Vector64& point) const;
  // The light the scene's lights give a surface point: diffuse and specular colour. False when the
  // point cannot be lit (no render).
  Bool IlluminanceSurfacePoint(IlluminanceSurfacePointData* f, Vector* diffuse, Vector* specular) const;

  // ---- status and stopping ----
  // The render's progress bar (0 to 1) and status text.
  void StatusSetBar(Float v) const;
  void StatusSetText(const String& text) const;
  // Ends the render after the samples under way: no further pixel is rendered.
  void SkipRenderProcess() const;

 private:
  friend struct HostRenderAccess;
  HostRenderContext* context_ = nullptr;
};
