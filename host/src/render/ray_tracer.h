// Ray casting over the polygons of a render's pieces with Embree: one quad geometry per piece (a
// triangle repeats its third point), or for a piece that places copies of a shared mesh (the instances
// of an object, hair markers) one geometry whose primitives are the copies, each traced as the shared
// mesh's scene in the copy's space; the geometry id is the piece's index.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/render_scene.h"

namespace hostrender {

class RayTracer {
 public:
  // nullptr with a reason when the device or the scene cannot be made.
  static std::unique_ptr<RayTracer> Build(const std::vector<std::unique_ptr<RenderPiece>>& pieces,
                                          std::string* error);
  ~RayTracer();
  RayTracer(const RayTracer&) = delete;
  RayTracer& operator=(const RayTracer&) = delete;

  // The nearest polygon along the ray within maxdist (a distance along the ray) other than skip;
  // *distance receives its distance from the ray's origin.
  Bool Nearest(const Ray& ray, Float maxdist, const RayHitID& skip, RayHitID* hit, Float* distance) const;
  // Whether anything lies on the segment from origin along the unit direction up to distance.
  Bool Occluded(const Vector& origin, const Vector& direction, Float distance) const;

 private:
  RayTracer() = default;
  struct Embree;
  std::unique_ptr<Embree> embree_;
};

}  // namespace hostrender
