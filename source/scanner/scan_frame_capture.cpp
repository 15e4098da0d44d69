/*
 * Fills a scan frame from the render's volume data: the camera's matrix and linked object, then
 * one camera ray through each corner of the render region.
 */
#include "scanner/scan_frame_capture.h"

Bool CaptureScanFrame(ScanFrame& frame, const VolumeData* vd) {
  if (!vd) return false;
  const RayParameter* const parameter = vd->GetRayParameter();
  const RayCamera* const camera = vd->GetRayCamera();
  if (!parameter || !camera) return false;
  frame.viewMatrix = camera->m;
  frame.sourceNode = camera->link;
  const auto left = static_cast<Float>(parameter->left);
  const auto top = static_cast<Float>(parameter->top);
  const auto right = static_cast<Float>(parameter->right);
  const auto bottom = static_cast<Float>(parameter->bottom);
  // Asks the renderer for the camera ray at screen position x, y and keeps that ray's origin and
  // direction in the given slot.
  const auto corner = [&](Int32 slot, Float x, Float y) {
    Ray ray;
    vd->GetRay(x, y, &ray);
    frame.cornerRays[static_cast<size_t>(slot)] = {ray.p, ray.v};
  };
  // Slots: (left, top), (right, top), (left, bottom), (right, bottom).
  corner(0, left, top);
  corner(1, right, top);
  corner(3, right, bottom);
  corner(2, left, bottom);
  return true;
}
