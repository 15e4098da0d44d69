#include "points/point_arrays.h"

#include "object/object_messages.h"

Bool RequestCloudPoints(BaseObject& cloud, Int32 step, PointArrays& arrays) {
  arrays.colours.step = step;
  arrays.positions.step = step;
  return cloud.Message(MSG_POINTCLOUD_GETCOLORS, &arrays.colours) && arrays.colours.count > 0 &&
         cloud.Message(MSG_POINTCLOUD_GETPOSITIONS, &arrays.positions) && arrays.positions.count > 0;
}
