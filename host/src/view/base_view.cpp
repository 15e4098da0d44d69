// Projection between the world and a view's pixels. Screen coordinates name pixel centres: the
// frame's left and right bounds lie at the edges of the projection (-1 and 1).
#include <algorithm>

#include "view/view_internal.h"

namespace {

struct Frame {
  Float left = 0, top = 0, right = 0, bottom = 0;
  // Distances between the outer pixel centres; never 0, so that a one-pixel frame still maps.
  Float Width() const { return std::max(right - left, 1.0); }
  Float Height() const { return std::max(bottom - top, 1.0); }
};

Frame FrameOf(const BaseView* view) {
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  view->GetFrame(&left, &top, &right, &bottom);
  return {static_cast<Float>(left), static_cast<Float>(top), static_cast<Float>(right),
          static_cast<Float>(bottom)};
}

}  // namespace

Matrix4d BaseView::GetProjection() const {
  const Frame frame = FrameOf(this);
  const Float sx = hostviewinternal::HorizontalScale(GetViewCamera());
  Matrix4d p;
  p.m.fill(0.0);
  p(0, 0) = sx;
  p(1, 1) = sx * frame.Width() / frame.Height();
  p(2, 2) = (farClip_ + nearClip_) / (farClip_ - nearClip_);
  p(2, 3) = -2.0 * farClip_ * nearClip_ / (farClip_ - nearClip_);
  p(3, 2) = 1.0;
  return p;
}

Vector BaseView::WS(const Vector& p) const {
  const Vector c = ~GetMg() * p;
  const Matrix4d proj = GetProjection();
  // A point on the camera's own plane has no screen position; keep it finite.
  const Float w = c.z != 0.0 ? c.z : 1e-300;
  const Float nx = proj(0, 0) * c.x / w;
  const Float ny = proj(1, 1) * c.y / w;
  const Frame frame = FrameOf(this);
  return {frame.left + (nx + 1.0) * 0.5 * frame.Width(), frame.top + (1.0 - ny) * 0.5 * frame.Height(), c.z};
}

Vector BaseView::SW(const Vector& p) const {
  const Frame frame = FrameOf(this);
  const Float nx = (p.x - frame.left) / frame.Width() * 2.0 - 1.0;
  const Float ny = 1.0 - (p.y - frame.top) / frame.Height() * 2.0;
  const Matrix4d proj = GetProjection();
  return GetMg() * Vector(nx * p.z / proj(0, 0), ny * p.z / proj(1, 1), p.z);
}

namespace hostviewinternal {

Int32 ImageWidth(const BaseView* view) {
  Int32 left = 0, right = 0;
  view->GetFrame(&left, nullptr, &right, nullptr);
  return std::max(right - left + 1, 1);
}

Int32 ImageHeight(const BaseView* view) {
  Int32 top = 0, bottom = 0;
  view->GetFrame(nullptr, &top, nullptr, &bottom);
  return std::max(bottom - top + 1, 1);
}

std::vector<float> ClipTransform(const BaseView* view, const Matrix& m) {
  Matrix4d proj = view->GetProjection();
  // GL puts -1 and 1 at the image's outer edges, the view at its outer pixel centres.
  const Float width = ImageWidth(view);
  const Float height = ImageHeight(view);
  for (int column = 0; column < 4; ++column) {
    proj(0, column) *= (width - 1.0) / width;
    proj(1, column) *= (height - 1.0) / height;
  }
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
  const Frame frame = FrameOf(view);
  const Float width = ImageWidth(view);
  const Float height = ImageHeight(view);
  // Pixel x lies at (x - left + 0.5) / width * 2 - 1.
  const auto sx = static_cast<float>(2.0 / width);
  const auto sy = static_cast<float>(-2.0 / height);
  const auto ox = static_cast<float>((0.5 - frame.left) * 2.0 / width - 1.0);
  const auto oy = static_cast<float>(1.0 - (0.5 - frame.top) * 2.0 / height);
  return {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, ox, oy, 0, 1};
}

}  // namespace hostviewinternal
