#include "render/ray_tracer.h"

#include <embree3/rtcore.h>

#include <cmath>
#include <limits>
#include <unordered_map>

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

// An instance of a committed scene placed by the matrix.
RTCGeometry NewInstanceGeometry(RTCDevice device, RTCScene instanced, const Matrix& m) {
  RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_INSTANCE);
  if (!geometry) return nullptr;
  rtcSetGeometryInstancedScene(geometry, instanced);
  float columns[12];
  const Vector* axes[] = {&m.v1, &m.v2, &m.v3, &m.off};
  for (size_t c = 0; c < 4; ++c)
    for (int k = 0; k < 3; ++k)
      columns[c * 3 + static_cast<size_t>(k)] = static_cast<float>((*axes[c])[k]);
  rtcSetGeometryTransform(geometry, 0, RTC_FORMAT_FLOAT3X4_COLUMN_MAJOR, columns);
  rtcCommitGeometry(geometry);
  return geometry;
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

}  // namespace

struct RayTracer::Embree {
  RTCDevice device = nullptr;
  RTCScene scene = nullptr;
  // One scene per mesh that instances share, released with the tracer.
  std::unordered_map<const PieceMesh*, RTCScene> instanced;
  ~Embree() {
    for (const auto& [mesh, meshScene] : instanced)
      rtcReleaseScene(meshScene);
    Release(device, scene);
  }

  // The committed scene of a shared mesh, made at its first instance; nullptr without memory.
  RTCScene InstancedScene(const PieceMesh& mesh) {
    if (const auto found = instanced.find(&mesh); found != instanced.end()) return found->second;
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
    instanced.emplace(&mesh, meshScene);
    return meshScene;
  }

  // The piece's geometry under the piece's index: its own mesh, or an instance of a shared one.
  Bool AddPiece(const RenderPiece& piece, unsigned int id) {
    RTCGeometry geometry = nullptr;
    if (piece.placed) {
      // An instance squashed flat or placed nowhere is met by no ray; it keeps its index all the same.
      if (!Placeable(piece.toWorld)) return true;
      RTCScene meshScene = InstancedScene(*piece.mesh);
      geometry = meshScene ? NewInstanceGeometry(device, meshScene, piece.toWorld) : nullptr;
    } else {
      geometry = NewMeshGeometry(device, *piece.mesh);
    }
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
  rtcSetSceneFlags(embree.scene, RTC_SCENE_FLAG_ROBUST);
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!embree.AddPiece(*pieces[i], static_cast<unsigned int>(i))) {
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
    // A hit on an instance names the piece by the instance, the polygon within the shared mesh.
    const unsigned int piece =
        rayhit.hit.instID[0] != RTC_INVALID_GEOMETRY_ID ? rayhit.hit.instID[0] : rayhit.hit.geomID;
    const RayHitID found(static_cast<Int32>(piece), static_cast<Int32>(rayhit.hit.primID));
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
