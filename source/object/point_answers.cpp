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
#include "store/record_keys.h"

namespace {

// Fills a buffer with the visible range of the record; false (and the buffer empty) when there is
// nothing to hand out or no memory.
template <typename Element>
Bool AnswerRequest(PointBuffer<Element>& buffer, const std::optional<PointRequestScope>& scope,
                   BaseObject& op, BoundingBox& box, PointRequestMode mode) {
  // The step the asker set is saved across FreePointBuffer and written back afterwards.
  const Int32 step = buffer.step;
  FreePointBuffer(buffer);
  buffer.step = step;
  if (!scope) return false;
  // Room is made for the whole visible range, so start 100 and end 400 give 300 elements; fewer of
  // them may be filled.
  buffer.elements = NewMem<Element>(scope->end - scope->start);
  if (!buffer.elements) return false;
  const Int32 filled = FillPointRequest(*scope->record, op, buffer.elements, scope->start, scope->end, box,
                                        scope->size, mode, step);
  // An answer with no points frees the memory and reports false, the same as when there is nothing
  // to hand out.
  if (filled == 0) {
    DeleteMem(buffer.elements);
    return false;
  }
  buffer.count = filled;
  return true;
}

}  // namespace

namespace {
// This is a per-thread stack of held scopes. Each HeldRequestScope pushes itself on construction
// and pops itself on destruction, so scopes on one thread must end in the reverse order of their
// creation.
thread_local const HeldRequestScope* innermostHeld = nullptr;
}  // namespace

// The scope is computed once, and the data key is remembered as it stands at that moment, so
// requests answered while the object lives reuse the scope instead of looking up the record again.
HeldRequestScope::HeldRequestScope(SparvoObject& object, BaseObject& op, CloudRecord& record)
    : object_(object),
      op_(op),
      key_(object.GetDataKey()),
      scope_(object.ScopeOf(op, record)),
      outer_(innermostHeld) {
  innermostHeld = this;
}

HeldRequestScope::~HeldRequestScope() {
  innermostHeld = outer_;
}

const HeldRequestScope* HeldRequestScope::Find(const SparvoObject& object, const BaseObject& op) {
  // The search runs from the innermost scope outward. A held scope matches only for the same
  // object and node and an unchanged data key, so a scope taken before the key changed is passed
  // over.
  for (const HeldRequestScope* held = innermostHeld; held; held = held->outer_) {
    if (&held->object_ == &object && &held->op_ == &op && held->key_ == object.GetDataKey()) return held;
  }
  return nullptr;
}

std::optional<PointRequestScope> SparvoObject::ScopeOf(BaseObject& op, CloudRecord& record) const {
  PointRequestScope scope;
  scope.record = &record;
  scope.size = GetPlacementSize(op);
  // There is no scope when GetIndexRange reports no points for the object's range settings and the
  // record's point count.
  if (GetIndexRange(*op.GetDataInstance(), CountCloudPoints(record), &scope.start, &scope.end) <= 0)
    return std::nullopt;
  return scope;
}

std::optional<PointRequestScope> SparvoObject::GetRequestScope(BaseObject& op) {
  // A held scope on this thread is used before a fresh record lookup.
  if (const HeldRequestScope* const held = HeldRequestScope::Find(*this, op)) return held->Scope();
  CloudRecord* const record = GetCloudRecord(*this, &op);
  if (!record) return std::nullopt;
  return ScopeOf(op, *record);
}

Bool SparvoObject::OnPointRequest(BaseObject& op, Int32 type, void* data) {
  if (!data) return false;
  const std::optional<PointRequestScope> scope = GetRequestScope(op);
  // Any type other than the two colour messages is answered with positions, so data must then be a
  // VectorBuffer.
  switch (type) {
    case MSG_POINTCLOUD_GETCOLORVECTORS:
      return AnswerRequest(*static_cast<VectorBuffer*>(data), scope, op, box_,
                           PointRequestMode::kColourVectors);
    case MSG_POINTCLOUD_GETCOLORS:
      return AnswerRequest(*static_cast<ColorBuffer*>(data), scope, op, box_, PointRequestMode::kColours);
    default:
      return AnswerRequest(*static_cast<VectorBuffer*>(data), scope, op, box_, PointRequestMode::kPositions);
  }
}

Bool SparvoObject::RequestShownByClass(BaseObject& op, FloatBuffer& shown) {
  // This takes the same path as the point messages but fills a float buffer with the
  // shown-by-class values.
  return AnswerRequest(shown, GetRequestScope(op), op, box_, PointRequestMode::kShownByClass);
}

std::optional<Bool> SparvoObject::OnLayerQuery(BaseObject& op, ParentLayerReply& reply) {
  CloudRecord* const record = GetCloudRecord(*this, &op);
  // Without a record the query is answered false; with a record but no first layer it is left
  // unanswered as nullopt.
  if (!record) return false;
  CacheLayer* const first = GetCloudLayer(*record, 0);
  if (!first) return std::nullopt;
  reply.layer = first;
  // The reply carries this object's own cloud size along with its first layer.
  reply.size = op.GetDataInstance()->GetFloat(objparam::kCloudSize);
  return true;
}
