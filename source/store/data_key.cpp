/*
 * Sets the object's key and, given a node, mirrors it in the node's key parameter.
 */
#include "store/data_key.h"

#include "object/object_parameters.h"
#include "object/sparvo_object.h"

void SetDataKey(SparvoObject& object, GeListNode* node, Int32 key) {
  object.dataKey_ = key;
  if (node) node->SetParameter(DescID(objparam::kDataKey), GeData(key), DESCFLAGS_SET::NONE);
}
