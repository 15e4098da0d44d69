// What the host draws itself of generated geometry: the lines of splines and the points of particle
// emitters and of the particle system, in the pen colours of the host's elements.
#include "host_internal.h"
#include "view/view_internal.h"

namespace {

constexpr Int32 kSplineColour = 23;    // the colour of splines in the view
constexpr Int32 kParticleColour = 43;  // the colour of particles in the view

void DrawSpline(BaseDraw* view, const SplineObject& spline, const Matrix& mg) {
  HostViewAccess::ResetDrawState(view, mg);
  view->SetPen(GetViewColor(kSplineColour));
  const Vector* points = spline.GetPointR();
  Int32 first = 0;
  for (Int32 s = 0; s < spline.GetSegmentCount() && points; ++s) {
    const Segment segment = spline.GetSegment(s);
    for (Int32 i = 1; i < segment.cnt && first + i < spline.GetPointCount(); ++i)
      view->DrawLine(points[first + i - 1], points[first + i], 0);
    first += segment.cnt;
  }
}

void DrawParticle(BaseDraw* view, const Vector& worldPosition) {
  view->DrawHandle(worldPosition, DRAWHANDLE::SMALL, 0);
}

// Splines found in the object's cache (the cache's objects placed below the generator).
void DrawCacheSplines(BaseDraw* view, const BaseObject* op, const Matrix& parentMg) {
  for (; op; op = op->GetNext()) {
    const Matrix mg = parentMg * op->GetMl();
    if (const auto* spline = dynamic_cast<const SplineObject*>(op)) DrawSpline(view, *spline, mg);
    DrawCacheSplines(view, op->GetDown(), mg);
  }
}

}  // namespace

namespace hostviewinternal {

void DrawGeneratedGeometry(BaseDraw* view, BaseDocument* doc) {
  for (BaseObject* op : hostinternal::CollectObjects(doc)) {
    if (op->GetEditorMode() == MODE_OFF) continue;
    if (const BaseObject* cache = op->GetCache()) DrawCacheSplines(view, cache, op->GetMg());
    if (op->GetType() == ID_XPEMITTER) {
      HostViewAccess::ResetDrawState(view, Matrix());
      view->SetPen(GetViewColor(kParticleColour));
      for (XpParticle* p = XpGetFirstParticle(op); p; p = XpGetNextParticle(p))
        DrawParticle(view, p->position);
    }
  }
  ParticleSystem* const system = GetParticleSystem(doc);
  if (!system) return;
  HostViewAccess::ResetDrawState(view, Matrix());
  view->SetPen(GetViewColor(kParticleColour));
  for (Int32 id = 0; id < system->GetParticleIdBound(); ++id)
    if (system->IsAlive(id)) DrawParticle(view, system->GetPosition(id));
}

}  // namespace hostviewinternal
