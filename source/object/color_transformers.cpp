/*
 * Gives the point step for decimation d from 1 to 5 as 2^d (3 gives 8); 0, a negative value, a
 * value above 5 or no node gives 1.
 */
#include "object/color_transformers.h"

#include "object/object_parameters.h"

Int32 ColorTransformers::GetDecimationStep(const GeListNode* node) {
  if (!node) return 1;
  const Int32 decimation =
      static_cast<const BaseList2D*>(node)->GetDataInstance()->GetInt32(objparam::kDecimation);
  if (decimation < 1 || decimation > 5) return 1;
  return Int32{1} << decimation;
}
