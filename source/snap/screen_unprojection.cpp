#include "snap/screen_unprojection.h"

#include <cfloat>

namespace {

// The determinant of the 3 x 3 minor of m without the row and the column.
Float64 Minor(const Matrix4d& m, int row, int column) {
  int r[3], c[3];
  for (int i = 0, k = 0; i < 4; ++i)
    if (i != row) r[k++] = i;
  for (int i = 0, k = 0; i < 4; ++i)
    if (i != column) c[k++] = i;
  return m(r[0], c[0]) * (m(r[1], c[1]) * m(r[2], c[2]) - m(r[1], c[2]) * m(r[2], c[1])) -
         m(r[0], c[1]) * (m(r[1], c[0]) * m(r[2], c[2]) - m(r[1], c[2]) * m(r[2], c[0])) +
         m(r[0], c[2]) * (m(r[1], c[0]) * m(r[2], c[1]) - m(r[1], c[1]) * m(r[2], c[0]));
}

}  // namespace

SnapFrame ReadSnapFrame(const BaseView& view) {
  SnapFrame frame;
  view.GetFrame(&frame.left, &frame.top, &frame.right, &frame.bottom);
  if (frame.left != frame.right && frame.top != frame.bottom) {
    frame.width = frame.right - frame.left;
    frame.height = frame.bottom - frame.top;
    frame.valid = true;
  }
  return frame;
}

Matrix4d InvertByCofactors(const Matrix4d& m) {
  Matrix4d adjugate;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      const Float64 sign = (row + column) % 2 == 0 ? 1.0 : -1.0;
      adjugate(column, row) = sign * Minor(m, row, column);  // transposed cofactors
    }
  }
  Float64 determinant = 0.0;
  for (int column = 0; column < 4; ++column)
    determinant += m(0, column) * adjugate(column, 0);
  if (determinant == 0.0) return Matrix4d{};
  for (Float64& value : adjugate.m)
    value /= determinant;
  return adjugate;
}

Vector UnprojectScreenPoint(const SnapFrame& frame, const BaseView& view, const Matrix4d& pick, Float x,
                            Float y, Float z) {
  if (!frame.valid) return view.GetMg().off;
  const Float64 ndc[4] = {(x - frame.left) / frame.width * 2.0 - 1.0,
                          -((y - frame.top) / frame.height * 2.0 - 1.0), z * 2.0 - 1.0, 1.0};
  const Matrix4d inverse = InvertByCofactors(pick);
  Float64 out[4] = {};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column)
      out[row] += inverse(row, column) * ndc[column];
  }
  const Vector camera = out[3] == 0.0 ? Vector(DBL_MAX) : Vector(out[0], out[1], out[2]) / out[3];
  return view.GetMg() * camera;
}
