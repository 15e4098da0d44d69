// The services a sample's VolumeData offers, answered from its render; outside a render they answer
// nothing.
#include "c4d_gui.h"
#include "host_internal.h"
#include "render/camera_projection.h"
#include "render/render_context.h"

namespace {

const HostRenderContext* ContextOf(const VolumeData& vd) {
  return HostRenderAccess::Context(vd);
}

}  // namespace

// Every query here answers an empty value (null, 0, -1 or a zero vector) while context_ is null.
const RayParameter* VolumeData::GetRayParameter() const {
  return context_ ? &context_->parameter : nullptr;
}

const RayCamera* VolumeData::GetRayCamera() const {
  return context_ ? &context_->camera : nullptr;
}

Int32 VolumeData::GetObjCount() const {
  return context_ && context_->scene ? context_->scene->ObjectCount() : 0;
}

RayObject* VolumeData::GetObj(Int32 i) const {
  return context_ && context_->scene ? context_->scene->Object(i) : nullptr;
}

// Without a scene this gives -1; otherwise it gives whatever the scene's IndexOf returns.
Int32 VolumeData::Obj_to_Num(const RayObject* obj) const {
  return context_ && context_->scene ? context_->scene->IndexOf(obj) : -1;
}

Vector VolumeData::ScreenToCamera(const Vector& screen) const {
  return context_ ? hostrender::ScreenToCamera(context_->camera, screen) : Vector();
}

Vector VolumeData::CameraToScreen(const Vector& camera) const {
  return context_ ? hostrender::CameraToScreen(context_->camera, camera) : Vector();
}

// Leaves *r untouched when r is null or there is no context.
void VolumeData::GetRay(Float x, Float y, Ray* r) const {
  if (r && context_) *r = hostrender::CameraRay(context_->camera, x, y);
}

Bool VolumeData::TraceGeometry(const Ray* r, Float maxdist, const RayHitID& lasthit,
                               SurfaceIntersection* si) const {
  // si is passed on unreset here, so on these early failures it keeps its old contents.
  if (!r || !si || !context_ || !context_->scene) return false;
  return context_->scene->Trace(*r, maxdist, lasthit, si);
}

void VolumeData::GetSurfaceData(SurfaceData* cd, Int32 calc_illum, Bool calc_shadow, Bool /*calc_refl*/,
                                Bool /*calc_trans*/, const Ray* r, const SurfaceIntersection& si) const {
  if (!cd) return;
  *cd = SurfaceData();
  // The context comes through HostRenderAccess, not context_. A zero hit id also stops here,
  // leaving cd reset.
  const HostRenderContext* context = ContextOf(*this);
  if (!context || !context->scene || !si.hitid) return;
  cd->p = si.p;
  cd->bumpn = si.n;
  cd->col = context->scene->SurfaceColour(si);
  // With illumination, the colour is multiplied channel by channel with the diffuse light; for
  // example, (1, 0.5, 0) under (0.8, 0.8, 0.8) gives (0.8, 0.4, 0). Without a ray there is no view
  // direction, so the colour stays unlit. The reflection and transparency flags are ignored.
  if (calc_illum != 0 && r) {
    Vector diffuse;
    context->scene->Illuminate(si.p, si.n, r->v, si.hitid, calc_shadow, &diffuse, nullptr);
    cd->col = Vector(cd->col.x * diffuse.x, cd->col.y * diffuse.y, cd->col.z * diffuse.z);
  }
}

// tdp is unused, so every hit gets the polygon-local UVW that PolygonUvw gives.
Vector VolumeData::GetPointUVW(const TexData* /*tdp*/, const RayHitID& hit, const Vector64& point) const {
  return context_ && context_->scene ? context_->scene->PolygonUvw(hit, point) : Vector();
}

Bool VolumeData::IlluminanceSurfacePoint(IlluminanceSurfacePointData* f, Vector* diffuse,
                                         Vector* specular) const {
  // Both outputs are zeroed before any check, so a false return still leaves them defined.
  if (diffuse) *diffuse = Vector();
  if (specular) *specular = Vector();
  if (!f || !context_ || !context_->scene) return false;
  context_->scene->Illuminate(f->p, f->bumpn, f->ray_vector, f->lhit, f->calc_shadow, diffuse, specular);
  return true;
}

// v is clamped to 0..1 and scaled to a percentage: 0.5 gives 50, and 1.7 gives 100.
void VolumeData::StatusSetBar(Float v) const {
  ::StatusSetBar(hostinternal::ClampToInteger<Int32>(Clamp01(v) * 100.0));
}

void VolumeData::StatusSetText(const String& text) const {
  ::StatusSetText(text);
}

// Only raises the context's skipRequested flag with relaxed ordering; without a context it does
// nothing.
void VolumeData::SkipRenderProcess() const {
  if (context_) context_->skipRequested.store(true, std::memory_order_relaxed);
}
