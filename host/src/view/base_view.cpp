// Projection between the world and a view's pixels.
#include "view/view_internal.h"

namespace {

struct Ndc {
  Float x = 0.0;
  Float y = 0.0;
};

Ndc ScreenToNdc(const BaseView* view, Float x, Float y) {
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  view->GetFrame(&left, &top, &right, &bottom);
  return {(x - left) / static_cast<Float>(right - left) * 2.0 - 1.0,
          1.0 - (y - top) / static_cast<Float>(bottom - top) * 2.0};
}

}  // namespace

void BaseView::GetFrame(Int32* left, Int32* top, Int32* right, Int32* bottom) const {
  if (left) *left = 0;
  if (top) *top = 0;
  if (right) *right = width_;
  if (bottom) *bottom = height_;
}

Matrix BaseView::GetMg() const {
  const BaseObject* camera = hostviewinternal::ActiveCamera(this);
  return camera ? camera->GetMg() : Matrix();
}

Matrix4d BaseView::GetProjection() const {
  const Float sx = hostviewinternal::HorizontalScale(hostviewinternal::ActiveCamera(this));
  const Float aspect = static_cast<Float>(width_) / static_cast<Float>(height_);
  Matrix4d p;
  p.m.fill(0.0);
  p(0, 0) = sx;
  p(1, 1) = sx * aspect;
  p(2, 2) = (farClip_ + nearClip_) / (farClip_ - nearClip_);
  p(2, 3) = -2.0 * farClip_ * nearClip_ / (farClip_ - nearClip_);
  p(3, 2) = 1.0;
  return p;
}

Vector BaseView::WS(const Vector& p) const {
  const Vector c = ~GetMg() * p;
  const Matrix4d proj = GetProjection();
  // Depth 0 puts the point on the camera's own plane; keep it finite.
  const Float w = c.z != 0.0 ? c.z : 1e-300;
  const Float nx = proj(0, 0) * c.x / w;
  const Float ny = proj(1, 1) * c.y / w;
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  GetFrame(&left, &top, &right, &bottom);
  return {left + (nx + 1.0) * 0.5 * (right - left), top + (1.0 - ny) * 0.5 * (bottom - top), c.z};
}

Vector BaseView::SW(const Vector& p) const {
  const Ndc ndc = ScreenToNdc(this, p.x, p.y);
  const Matrix4d proj = GetProjection();
  const Vector c(ndc.x * p.z / proj(0, 0), ndc.y * p.z / proj(1, 1), p.z);
  return GetMg() * c;
}

namespace hostviewinternal {

std::vector<float> ClipTransform(const BaseView* view, const Matrix& m) {
  const Matrix4d proj = view->GetProjection();
  const Matrix cm = ~view->GetMg() * m;
  // The affine matrix as 4x4 (columns v1, v2, v3, off), then the projection; GL takes columns.
  const Float affine[4][4] = {{cm.v1.x, cm.v2.x, cm.v3.x, cm.off.x},
                              {cm.v1.y, cm.v2.y, cm.v3.y, cm.off.y},
                              {cm.v1.z, cm.v2.z, cm.v3.z, cm.off.z},
                              {0.0, 0.0, 0.0, 1.0}};
  std::vector<float> columns(16);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      Float sum = 0.0;
      for (int k = 0; k < 4; ++k)
        sum += proj(row, k) * affine[k][column];
      columns[static_cast<size_t>(column * 4 + row)] = static_cast<float>(sum);
    }
  }
  return columns;
}

std::vector<float> ScreenTransform(const BaseView* view) {
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  view->GetFrame(&left, &top, &right, &bottom);
  const auto sx = static_cast<float>(2.0 / (right - left));
  const auto sy = static_cast<float>(-2.0 / (bottom - top));
  const auto ox = static_cast<float>(-1.0 - (left - 0.5) * 2.0 / (right - left));
  const auto oy = static_cast<float>(1.0 + (top - 0.5) * 2.0 / (bottom - top));
  return {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, ox, oy, 0, 1};
}

}  // namespace hostviewinternal
