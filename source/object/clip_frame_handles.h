// Placing the clip frame's points on visible geometry: a pick in the viewport turned back into a
// point of the object's own frame.
#pragma once

#include "c4d.h"

// The point under the screen position (x, y) at the picked depth z (0 near, 1 far), in the space of
// the object's global matrix, through the inverse of the pick's projection and the view's camera.
// False when the depth lies outside (0, 1), the view's frame has no width or height, or the
// position has no place in front of the camera (the projection's w is 0).
Bool HitTestHandle(const Matrix4d& pickProjection, const BaseView& view, Float x, Float y, Float z,
                   const Matrix& objectMatrix, Vector* hitObjectSpace);

// The inverse by cofactors; the identity when the determinant is exactly 0.
Matrix4d InvertByCofactors(const Matrix4d& m);
