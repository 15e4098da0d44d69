#include "render/ray_tracer.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "maxon/parallelfor.h"

namespace hostrender {

namespace {

// Each continued search starts this far (relative to the distance so far) behind the skipped hit.
constexpr Float kContinueEpsilon = 1e-6;
// A ray meets the skipped polygon at most this often before the search gives up on it.
constexpr int kMostSkips = 8;

void Release(RTCDevice device, RTCScene scene) {
  if (scene) rtcReleaseScene(scene);
  if (device) rtcReleaseDevice(device);
}

// The quads of a mesh as a geometry (a triangle repeats its third point).
RTCGeometry NewMeshGeometry(RTCDevice device, const PieceMesh& mesh) {
  RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_QUAD);
  if (!geometry) return nullptr;
  auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), mesh.points.size()));
  auto* indices = static_cast<unsigned int*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT4, 4 * sizeof(unsigned int), mesh.polygons.size()));
  if (!vertices || !indices) {
    rtcReleaseGeometry(geometry);
    return nullptr;
  }
  for (size_t i = 0; i < mesh.points.size(); ++i) {
    vertices[i * 3] = static_cast<float>(mesh.points[i].x);
    vertices[i * 3 + 1] = static_cast<float>(mesh.points[i].y);
    vertices[i * 3 + 2] = static_cast<float>(mesh.points[i].z);
  }
  for (size_t i = 0; i < mesh.polygons.size(); ++i) {
    const CPolygon& polygon = mesh.polygons[i];
    indices[i * 4] = static_cast<unsigned int>(polygon.a);
    indices[i * 4 + 1] = static_cast<unsigned int>(polygon.b);
    indices[i * 4 + 2] = static_cast<unsigned int>(polygon.c);
    indices[i * 4 + 3] = static_cast<unsigned int>(polygon.d);
  }
  rtcCommitGeometry(geometry);
  return geometry;
}

Bool Placeable(const Matrix& m) {
  const Float determinant = m.GetDeterminant();
  return determinant != 0.0 && std::isfinite(determinant) && std::isfinite(m.off.x + m.off.y + m.off.z);
}

// The largest coordinate of a ray's origin or direction that Embree traces (its FLT_LARGE).
constexpr float kLargestTraceable = 1.844e18f;

Bool Traceable(float coordinate) {
  return std::abs(coordinate) <= kLargestTraceable;
}

// Whether Embree can trace the ray: origin and direction within its range and both bounds numbers.
// Embree aborts on any other ray, so that the caller takes it as a ray that meets nothing.
Bool Traceable(const RTCRay& ray) {
  for (const float coordinate : {ray.org_x, ray.org_y, ray.org_z, ray.dir_x, ray.dir_y, ray.dir_z})
    if (!Traceable(coordinate)) return false;
  return !std::isnan(ray.tnear) && !std::isnan(ray.tfar) && ray.tnear <= ray.tfar;
}

// A ray with its bounds, mask and ids set as every query needs them.
RTCRayHit MakeRayHit(const Vector& origin, const Vector& direction, Float tnear, Float tfar) {
  RTCRayHit rayhit{};
  rayhit.ray.org_x = static_cast<float>(origin.x);
  rayhit.ray.org_y = static_cast<float>(origin.y);
  rayhit.ray.org_z = static_cast<float>(origin.z);
  rayhit.ray.dir_x = static_cast<float>(direction.x);
  rayhit.ray.dir_y = static_cast<float>(direction.y);
  rayhit.ray.dir_z = static_cast<float>(direction.z);
  rayhit.ray.tnear = static_cast<float>(tnear);
  rayhit.ray.tfar = static_cast<float>(std::min(tfar, static_cast<Float>(std::numeric_limits<float>::max())));
  rayhit.ray.mask = 0xFFFFFFFFu;
  rayhit.ray.flags = 0;
  rayhit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rayhit.hit.primID = RTC_INVALID_GEOMETRY_ID;
  rayhit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  return rayhit;
}

// A block of the host's allocator that a geometry shares.
struct HostBlockDeleter {
  void operator()(void* block) const { hostmem::Release(block); }
};
using HostBlock = std::unique_ptr<void, HostBlockDeleter>;

// A buffer of count elements of size bytes from the host's allocator, shared with the geometry (the
// host hands out again the blocks the document's arrays freed); Embree reads up to 16 bytes beyond a
// buffer's last element.
void* SetHostBuffer(RTCGeometry geometry, RTCBufferType type, RTCFormat format, size_t size, size_t count,
                    std::vector<HostBlock>& blocks) {
  HostBlock block(hostmem::Allocate(static_cast<Int>(size * count + 16), false));
  if (!block) return nullptr;
  rtcSetSharedGeometryBuffer(geometry, type, 0, format, block.get(), 0, size, count);
  blocks.push_back(std::move(block));
  return blocks.back().get();
}

// Hair markers as quads in world space, guide after guide: a polygon with a corner that lies nowhere
// is kept, collapsed.
RTCGeometry NewMarkersGeometry(RTCDevice device, const RenderPiece& piece, std::vector<HostBlock>& blocks) {
  const PieceMesh& marker = *piece.mesh;
  const size_t points = marker.points.size(), polygons = marker.polygons.size();
  const auto guides = static_cast<size_t>(piece.guideCount);
  RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_QUAD);
  if (!geometry) return nullptr;
  auto* vertices = static_cast<float*>(SetHostBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, RTC_FORMAT_FLOAT3,
                                                     3 * sizeof(float), guides * points, blocks));
  auto* indices =
      static_cast<unsigned int*>(SetHostBuffer(geometry, RTC_BUFFER_TYPE_INDEX, RTC_FORMAT_UINT4,
                                               4 * sizeof(unsigned int), guides * polygons, blocks));
  if (!vertices || !indices) {
    rtcReleaseGeometry(geometry);
    return nullptr;
  }
  maxon::ParallelFor::Dynamic(0, piece.guideCount, [&](Int g) {
    const auto guide = static_cast<size_t>(g);
    std::uint64_t finite = 0;  // bit k: point k lies somewhere
    for (size_t k = 0; k < points; ++k) {
      const Vector p = piece.MarkerPoint(g, static_cast<Int32>(k));
      if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) finite |= std::uint64_t{1} << k;
      float* vertex = vertices + (guide * points + k) * 3;
      vertex[0] = static_cast<float>(p.x);
      vertex[1] = static_cast<float>(p.y);
      vertex[2] = static_cast<float>(p.z);
    }
    const auto first = static_cast<unsigned int>(guide * points);
    for (size_t t = 0; t < polygons; ++t) {
      const CPolygon& polygon = marker.polygons[t];
      Bool usable = true;
      for (const Int32 index : {polygon.a, polygon.b, polygon.c, polygon.d})
        usable = usable && (finite >> index & 1) != 0;
      unsigned int* quad = indices + (guide * polygons + t) * 4;
      quad[0] = usable ? first + static_cast<unsigned int>(polygon.a) : 0;
      quad[1] = usable ? first + static_cast<unsigned int>(polygon.b) : 0;
      quad[2] = usable ? first + static_cast<unsigned int>(polygon.c) : 0;
      quad[3] = usable ? first + static_cast<unsigned int>(polygon.d) : 0;
    }
  });
  rtcCommitGeometry(geometry);
  return geometry;
}

// The instances of one object, traced as one geometry whose primitives are the instances: a ray meets
// instance i by meeting the shared mesh's scene in the instance's space.
struct PlacedCopies {
  const RenderPiece* piece = nullptr;
  RTCScene meshScene = nullptr;
  Vector meshLo, meshHi;  // the shared mesh's box

  // The ray in the space of copy i; false when the copy is met by no ray.
  Bool ToCopy(Int i, const RTCRay& ray, RTCRayHit* local) const {
    const Matrix& toWorld = piece->objects[i].mg;
    if (!Placeable(toWorld)) return false;
    const Matrix toMesh = ~toWorld;
    const Vector origin = toMesh * Vector(ray.org_x, ray.org_y, ray.org_z);
    const Vector direction = toMesh.TransformDirection(Vector(ray.dir_x, ray.dir_y, ray.dir_z));
    *local = MakeRayHit(origin, direction, ray.tnear, ray.tfar);
    return Traceable(local->ray);
  }
};

// A float box around copy i of the mesh, or no box (which leaves the copy out) when no ray meets it.
void CopyBounds(const RTCBoundsFunctionArguments* args) {
  const auto& copies = *static_cast<const PlacedCopies*>(args->geometryUserPtr);
  const Matrix& toWorld = copies.piece->objects[args->primID].mg;
  Vector lo(kMaxFloat), hi(-kMaxFloat);
  for (int corner = 0; corner < 8; ++corner) {
    const Vector p = toWorld * Vector(corner & 1 ? copies.meshHi.x : copies.meshLo.x,
                                      corner & 2 ? copies.meshHi.y : copies.meshLo.y,
                                      corner & 4 ? copies.meshHi.z : copies.meshLo.z);
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] = std::min(lo[axis], p[axis]);
      hi[axis] = std::max(hi[axis], p[axis]);
    }
  }
  RTCBounds& box = *args->bounds_o;
  const Bool usable = Placeable(toWorld) && Traceable(static_cast<float>(lo.x)) &&
                      Traceable(static_cast<float>(lo.y)) && Traceable(static_cast<float>(lo.z)) &&
                      Traceable(static_cast<float>(hi.x)) && Traceable(static_cast<float>(hi.y)) &&
                      Traceable(static_cast<float>(hi.z));
  if (!usable) {
    // Embree leaves out a primitive whose box is not a number.
    box.lower_x = box.lower_y = box.lower_z = std::numeric_limits<float>::quiet_NaN();
    box.upper_x = box.upper_y = box.upper_z = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  // Rounded outwards, so that the float box holds the whole copy.
  constexpr float kDown = -std::numeric_limits<float>::infinity(),
                  kUp = std::numeric_limits<float>::infinity();
  box.lower_x = std::nextafter(static_cast<float>(lo.x), kDown);
  box.lower_y = std::nextafter(static_cast<float>(lo.y), kDown);
  box.lower_z = std::nextafter(static_cast<float>(lo.z), kDown);
  box.upper_x = std::nextafter(static_cast<float>(hi.x), kUp);
  box.upper_y = std::nextafter(static_cast<float>(hi.y), kUp);
  box.upper_z = std::nextafter(static_cast<float>(hi.z), kUp);
}

// The nearest hit on copy primID: the polygon of the shared mesh in primID, the copy in instID[0].
void IntersectCopy(const RTCIntersectFunctionNArguments* args) {
  if (args->N != 1 || !args->valid[0]) return;
  const auto& copies = *static_cast<const PlacedCopies*>(args->geometryUserPtr);
  auto& rayhit = *reinterpret_cast<RTCRayHit*>(args->rayhit);
  RTCRayHit local;
  if (!copies.ToCopy(static_cast<Int>(args->primID), rayhit.ray, &local)) return;
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  rtcIntersect1(copies.meshScene, &context, &local);
  if (local.hit.geomID == RTC_INVALID_GEOMETRY_ID) return;
  rayhit.ray.tfar = local.ray.tfar;
  rayhit.hit = local.hit;
  rayhit.hit.geomID = args->geomID;
  rayhit.hit.instID[0] = args->primID;
}

// Whether the ray meets copy primID; Embree marks an occluded ray by setting tfar to minus infinity.
void OccludedByCopy(const RTCOccludedFunctionNArguments* args) {
  if (args->N != 1 || !args->valid[0]) return;
  const auto& copies = *static_cast<const PlacedCopies*>(args->geometryUserPtr);
  auto& ray = *reinterpret_cast<RTCRay*>(args->ray);
  RTCRayHit local;
  if (!copies.ToCopy(static_cast<Int>(args->primID), ray, &local)) return;
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  rtcOccluded1(copies.meshScene, &context, &local.ray);
  if (local.ray.tfar < 0.0f) ray.tfar = -std::numeric_limits<float>::infinity();
}

}  // namespace

struct RayTracer::Embree {
  RTCDevice device = nullptr;
  RTCScene scene = nullptr;
  // One scene per mesh that copies share, released with the tracer.
  std::unordered_map<const PieceMesh*, RTCScene> shared;
  // The pieces by their geometry's id, and what the geometries of placed copies trace.
  std::vector<const RenderPiece*> pieces;
  std::vector<std::unique_ptr<PlacedCopies>> copies;
  // The buffers the geometries share, released after the scenes.
  std::vector<HostBlock> blocks;
  ~Embree() {
    for (const auto& [mesh, meshScene] : shared)
      rtcReleaseScene(meshScene);
    Release(device, scene);
  }

  // The committed scene of a shared mesh, made at its first use; nullptr without memory.
  RTCScene SharedScene(const PieceMesh& mesh) {
    if (const auto found = shared.find(&mesh); found != shared.end()) return found->second;
    RTCScene meshScene = rtcNewScene(device);
    RTCGeometry geometry = meshScene ? NewMeshGeometry(device, mesh) : nullptr;
    if (!geometry) {
      if (meshScene) rtcReleaseScene(meshScene);
      return nullptr;
    }
    rtcSetSceneFlags(meshScene, RTC_SCENE_FLAG_ROBUST);
    rtcAttachGeometryByID(meshScene, geometry, 0);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(meshScene);
    shared.emplace(&mesh, meshScene);
    return meshScene;
  }

  // One geometry whose primitives are the piece's copies of its shared mesh.
  RTCGeometry NewCopiesGeometry(const RenderPiece& piece) {
    RTCScene meshScene = SharedScene(*piece.mesh);
    if (!meshScene) return nullptr;
    auto placed = std::make_unique<PlacedCopies>();
    placed->piece = &piece;
    placed->meshScene = meshScene;
    placed->meshLo = Vector(kMaxFloat);
    placed->meshHi = Vector(-kMaxFloat);
    for (const Vector& p : piece.mesh->points)
      for (int axis = 0; axis < 3; ++axis) {
        placed->meshLo[axis] = std::min(placed->meshLo[axis], p[axis]);
        placed->meshHi[axis] = std::max(placed->meshHi[axis], p[axis]);
      }
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
    if (!geometry) return nullptr;
    rtcSetGeometryUserPrimitiveCount(geometry, static_cast<unsigned int>(piece.objects.GetCount()));
    rtcSetGeometryUserData(geometry, placed.get());
    rtcSetGeometryBoundsFunction(geometry, CopyBounds, nullptr);
    rtcSetGeometryIntersectFunction(geometry, IntersectCopy);
    rtcSetGeometryOccludedFunction(geometry, OccludedByCopy);
    rtcCommitGeometry(geometry);
    copies.push_back(std::move(placed));
    return geometry;
  }

  // The piece's geometry under the next id: its own mesh, or its copies of a shared one.
  Bool AddPiece(const RenderPiece& piece) {
    const auto id = static_cast<unsigned int>(pieces.size());
    pieces.push_back(&piece);
    RTCGeometry geometry = piece.placing == Placing::kWorld      ? NewMeshGeometry(device, *piece.mesh)
                           : piece.placing == Placing::kPerGuide ? NewMarkersGeometry(device, piece, blocks)
                                                                 : NewCopiesGeometry(piece);
    if (!geometry) return false;
    rtcAttachGeometryByID(scene, geometry, id);
    rtcReleaseGeometry(geometry);
    return rtcGetDeviceError(device) == RTC_ERROR_NONE;
  }
};

std::unique_ptr<RayTracer> RayTracer::Build(const std::vector<std::unique_ptr<RenderPiece>>& pieces,
                                            std::string* error) {
  std::unique_ptr<RayTracer> tracer(new RayTracer());
  tracer->embree_ = std::make_unique<Embree>();
  Embree& embree = *tracer->embree_;
  embree.device = rtcNewDevice(nullptr);
  embree.scene = embree.device ? rtcNewScene(embree.device) : nullptr;
  if (!embree.scene) {
    if (error) *error = "cannot start the ray tracer";
    return nullptr;
  }
  // Compact: the leaves name the vertices rather than copy them, which halves the memory of large meshes.
  rtcSetSceneFlags(embree.scene, RTC_SCENE_FLAG_ROBUST | RTC_SCENE_FLAG_COMPACT);
  for (const auto& piece : pieces) {
    if (!embree.AddPiece(*piece)) {
      if (error) *error = "no memory for the render's geometry";
      return nullptr;
    }
  }
  rtcCommitScene(embree.scene);
  if (rtcGetDeviceError(embree.device) != RTC_ERROR_NONE) {
    if (error) *error = "no memory for the render's geometry";
    return nullptr;
  }
  return tracer;
}

RayTracer::~RayTracer() = default;

Bool RayTracer::Nearest(const Ray& ray, Float maxdist, const RayHitID& skip, RayHitID* hit,
                        Float* distance) const {
  const Float length = ray.v.GetLength();
  if (!(length > 0.0) || !(maxdist > 0.0) || !std::isfinite(length)) return false;
  // Embree measures along the direction as given; maxdist is a distance.
  const Float tfar = maxdist / length;
  Float tnear = 0.0;
  for (int attempt = 0; attempt <= kMostSkips; ++attempt) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit rayhit = MakeRayHit(ray.p, ray.v, tnear, tfar);
    if (!Traceable(rayhit.ray)) return false;
    rtcIntersect1(embree_->scene, &context, &rayhit);
    if (rayhit.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
    // A hit on an instance names the instance in instID[0], the polygon within the shared mesh.
    const RenderPiece& piece = *embree_->pieces[rayhit.hit.geomID];
    const auto instance = piece.placing == Placing::kPerObject ? static_cast<Int32>(rayhit.hit.instID[0]) : 0;
    const RayHitID found(piece.firstObject + instance, static_cast<Int32>(rayhit.hit.primID));
    const Float t = rayhit.ray.tfar;
    if (found != skip) {
      *hit = found;
      *distance = t * length;
      return true;
    }
    tnear = t + (t + 1.0) * kContinueEpsilon;
  }
  return false;
}

Bool RayTracer::Occluded(const Vector& origin, const Vector& direction, Float distance) const {
  if (!(distance > 0.0)) return false;
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRayHit rayhit = MakeRayHit(origin, direction, 0.0, distance);
  if (!Traceable(rayhit.ray)) return false;
  rtcOccluded1(embree_->scene, &context, &rayhit.ray);
  // Embree marks an occluded ray by setting tfar to minus infinity.
  return rayhit.ray.tfar < 0.0f;
}

}  // namespace hostrender
