/*
 * Fills a PointArrays from the point-cloud object's messages and zeroes the sizes of points whose
 * class the view hides, reading the shown flags with the same step as the colours.
 */
#include "points/point_arrays.h"

#include <algorithm>

#include "object/object_messages.h"
#include "object/sparvo_object.h"

Bool RequestCloudPoints(BaseObject& cloud, Int32 step, PointArrays& arrays) {
  arrays.colours.step = step;
  arrays.positions.step = step;
  // The chain stops at the first failure: positions are not asked for when no colours come back.
  return cloud.Message(MSG_POINTCLOUD_GETCOLORS, &arrays.colours) && arrays.colours.count > 0 &&
         cloud.Message(MSG_POINTCLOUD_GETPOSITIONS, &arrays.positions) && arrays.positions.count > 0;
}

void HideClassesTheViewHides(BaseObject& cloud, PointArrays& arrays) {
  SparvoObject* const data = cloud.GetNodeData<SparvoObject>();
  if (!data || !arrays.sizes.elements) return;
  FloatBuffer shown;
  InitFloatBuffer(shown);
  shown.step = arrays.colours.step;
  if (data->RequestShownByClass(cloud, shown)) {
    const Int count = std::min<Int>(arrays.sizes.count, shown.count);
    for (Int i = 0; i < count; ++i)
      if (shown.elements[i] == 0.0f) arrays.sizes.elements[i] = 0.0f;
  }
  // Its pages go back before the splats take theirs.
  DeleteMemWithPages(shown.elements);
}
