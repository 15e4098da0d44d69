#include "render/ray_tracer.h"

#include <embree3/rtcore.h>

#include <cmath>
#include <limits>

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

Bool AddPiece(RTCDevice device, RTCScene scene, const RenderPiece& piece, unsigned int id) {
  RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_QUAD);
  if (!geometry) return false;
  auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), piece.worldPoints.size()));
  auto* indices = static_cast<unsigned int*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT4, 4 * sizeof(unsigned int), piece.polygons.size()));
  if (!vertices || !indices) {
    rtcReleaseGeometry(geometry);
    return false;
  }
  for (size_t i = 0; i < piece.worldPoints.size(); ++i) {
    vertices[i * 3] = static_cast<float>(piece.worldPoints[i].x);
    vertices[i * 3 + 1] = static_cast<float>(piece.worldPoints[i].y);
    vertices[i * 3 + 2] = static_cast<float>(piece.worldPoints[i].z);
  }
  for (size_t i = 0; i < piece.polygons.size(); ++i) {
    const CPolygon& polygon = piece.polygons[i];
    indices[i * 4] = static_cast<unsigned int>(polygon.a);
    indices[i * 4 + 1] = static_cast<unsigned int>(polygon.b);
    indices[i * 4 + 2] = static_cast<unsigned int>(polygon.c);
    indices[i * 4 + 3] = static_cast<unsigned int>(polygon.d);
  }
  rtcCommitGeometry(geometry);
  rtcAttachGeometryByID(scene, geometry, id);
  rtcReleaseGeometry(geometry);
  return rtcGetDeviceError(device) == RTC_ERROR_NONE;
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
  ~Embree() { Release(device, scene); }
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
    if (!AddPiece(embree.device, embree.scene, *pieces[i], static_cast<unsigned int>(i))) {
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
    rtcIntersect1(embree_->scene, &context, &rayhit);
    if (rayhit.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
    const RayHitID found(static_cast<Int32>(rayhit.hit.geomID), static_cast<Int32>(rayhit.hit.primID));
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
  rtcOccluded1(embree_->scene, &context, &rayhit.ray);
  // Embree marks an occluded ray by setting tfar to minus infinity.
  return rayhit.ray.tfar < 0.0f;
}

}  // namespace hostrender
