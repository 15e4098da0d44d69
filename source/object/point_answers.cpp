// Point requests (messages 1039922-1039924) and the layer query of a point-cloud object below
// (1039928).
#include "object/document_units.h"
#include "object/object_messages.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "object/visible_range.h"
#include "points/point_request.h"
#include "points/vector_helpers.h"
#include "store/cloud_record.h"
#include "store/record_lookup.h"

namespace {

// Fills a buffer with the visible range of the record; false (and the buffer empty) when there is
// nothing to hand out or no memory.
template <typename Element>
Bool AnswerRequest(PointBuffer<Element>& buffer, CloudRecord* record, BaseObject& op, BoundingBox& box,
                   PointRequestMode mode) {
  const Int32 step = buffer.step;
  FreePointBuffer(buffer);
  buffer.step = step;
  if (!record) return false;
  const Float64 size = GetPlacementSize(op);
  Int32 start = 0;
  Int32 end = 0;
  const Int32 count = GetIndexRange(*op.GetDataInstance(), CountCloudPoints(*record), &start, &end);
  if (count <= 0) return false;
  buffer.elements = NewMem<Element>(count);
  if (!buffer.elements) return false;
  const Int32 filled = FillPointRequest(*record, op, buffer.elements, start, end, box, size, mode, step);
  if (filled == 0) {
    DeleteMem(buffer.elements);
    return false;
  }
  buffer.count = filled;
  return true;
}

}  // namespace

Bool SparvoObject::OnPointRequest(BaseObject& op, Int32 type, void* data) {
  if (!data) return false;
  CloudRecord* const record = GetCloudRecord(*this, &op);
  switch (type) {
    case MSG_POINTCLOUD_GETCOLORVECTORS:
      return AnswerRequest(*static_cast<VectorBuffer*>(data), record, op, box_,
                           PointRequestMode::kColourVectors);
    case MSG_POINTCLOUD_GETCOLORS:
      return AnswerRequest(*static_cast<ColorBuffer*>(data), record, op, box_, PointRequestMode::kColours);
    default:
      return AnswerRequest(*static_cast<VectorBuffer*>(data), record, op, box_, PointRequestMode::kPositions);
  }
}

Bool SparvoObject::RequestShownByClass(BaseObject& op, FloatBuffer& shown) {
  return AnswerRequest(shown, GetCloudRecord(*this, &op), op, box_, PointRequestMode::kShownByClass);
}

std::optional<Bool> SparvoObject::OnLayerQuery(BaseObject& op, ParentLayerReply& reply) {
  CloudRecord* const record = GetCloudRecord(*this, &op);
  if (!record) return false;
  CacheLayer* const first = GetCloudLayer(*record, 0);
  if (!first) return std::nullopt;
  reply.layer = first;
  reply.size = op.GetDataInstance()->GetFloat(objparam::kCloudSize);
  return true;
}
