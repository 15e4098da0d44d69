/*
 * Reads the view's pixel frame and unprojects a screen point through the pick matrix;
 * ReadSnapFrame's valid flag guards every division by the frame's width and height.
 */
#include "snap/screen_unprojection.h"

#include "object/clip_frame_handles.h"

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

std::optional<Vector> UnprojectScreenPoint(const SnapFrame& frame, const BaseView& view, const Matrix4d& pick,
                                           Float x, Float y, Float z) {
  if (!frame.valid) return std::nullopt;
  // Pixels map to -1..1 with y flipped: in an 800-pixel-wide frame at left 0, x 400 gives 0; y at
  // the top gives +1; depth 0.5 gives 0.
  const Float64 ndc[4] = {(x - frame.left) / frame.width * 2.0 - 1.0,
                          -((y - frame.top) / frame.height * 2.0 - 1.0), z * 2.0 - 1.0, 1.0};
  const Matrix4d inverse = InvertByCofactors(pick);
  Float64 out[4] = {};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column)
      out[row] += inverse(row, column) * ndc[column];
  }
  // A position with no place in front of the camera gives no point.
  if (out[3] == 0.0) return std::nullopt;
  return view.GetMg() * (Vector(out[0], out[1], out[2]) / out[3]);
}
