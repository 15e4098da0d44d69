// The clip frame of the point-cloud object.
#include <cmath>

#include "object/color_transformers.h"
#include "object/object_parameters.h"

Matrix ColorTransformers::GetClipFrame(const BaseContainer& data) {
  const Vector origin = data.GetVector(objparam::kClipFrameOrigin);
  const Vector up = (data.GetVector(objparam::kClipFrameAxis1) - origin).GetNormalized();
  const Vector side = (data.GetVector(objparam::kClipFrameAxis2) - origin).GetNormalized();
  const Vector zAxis = Cross(up, side);
  // x = up × z lies in the plane of the axis points, square to up; parallel axis points make z and
  // x zero.
  return Matrix(origin, Cross(up, zAxis), up, zAxis);
}

Matrix ColorTransformers::GetActiveClipFrame(const BaseList2D& object) {
  const BaseContainer& data = *object.GetDataInstance();
  // Identity unless both switches are on.
  if (!data.GetBool(objparam::kClipOutputs) || !data.GetBool(objparam::kClipFrameOff)) return Matrix();
  const Matrix frame = GetClipFrame(data);
  const Float determinant = frame.GetDeterminant();
  // A zero or non-finite determinant, as parallel axis points give, leaves the points unframed
  // (identity).
  if (determinant == 0.0 || !std::isfinite(determinant)) return Matrix();
  return ~frame;
}
