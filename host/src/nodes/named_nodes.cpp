// Named nodes: link serial, parameters with per-component vector access, dirty counters.
#include <atomic>

#include "c4d_nodedata.h"
#include "host_internal.h"

namespace {
// Starts at 1 and only increases, so each BaseList2D gets its own serial and 0 is never issued.
std::atomic<UInt64> g_nextSerial{1};
}  // namespace

BaseList2D::BaseList2D(Int32 type) : GeListNode(type), serial_(g_nextSerial++) {
  // The node can be found by serial from construction until its destructor unregisters it.
  hostinternal::RegisterLinkTarget(this);
}

BaseList2D::~BaseList2D() {
  hostinternal::UnregisterLinkTarget(this);
}

namespace {
// Vector parameters may be addressed per component with a second level 1000 (x), 1001 (y), 1002 (z).
constexpr Int32 kVectorComponentX = 1000;

Int32 VectorComponent(const DescID& id) {
  // Example: a second level of 1001 gives 1 (y). Second levels of 1003 or 999, or a one-level id,
  // give -1.
  if (id.GetDepth() < 2) return -1;
  const Int32 c = id[1].id - kVectorComponentX;
  return c >= 0 && c <= 2 ? c : -1;
}
}  // namespace

Bool BaseList2D::GetParameter(const DescID& id, GeData& value, DESCFLAGS_GET flags) {
  // The plug-in marks a value it supplied by setting PARAM_GET in the flags it gets by reference.
  // Otherwise the container is read.
  if (nodeData_ && !nodeData_->GetDParameter(this, id, value, flags)) return false;
  if (HasFlag(flags, DESCFLAGS_GET::PARAM_GET)) return true;
  const GeData& stored = data_.GetData(id.GetFirstId());
  const Int32 component = VectorComponent(id);
  value = component >= 0 && stored.GetType() == DA_VECTOR ? GeData(stored.GetVector()[component]) : stored;
  return true;
}

Bool BaseList2D::SetParameter(const DescID& id, const GeData& value, DESCFLAGS_SET flags) {
  if (nodeData_ && !nodeData_->SetDParameter(this, id, value, flags)) return false;
  if (!HasFlag(flags, DESCFLAGS_SET::PARAM_SET)) {
    const Int32 component = VectorComponent(id);
    if (component >= 0) {
      Vector v = data_.GetVector(id.GetFirstId());
      // Only one component changes, and the other two keep their stored values.
      v[component] = value.GetFloat();
      data_.SetVector(id.GetFirstId(), v);
    } else {
      data_.SetData(id.GetFirstId(), value);
    }
  }
  // Counted even when the plug-in kept the value itself.
  SetDirty(DIRTYFLAGS::DATA);
  return true;
}

void BaseList2D::SetDirty(DIRTYFLAGS flags) {
  if (HasFlag(flags, DIRTYFLAGS::MATRIX)) ++dirtyMatrix_;
  if (HasFlag(flags, DIRTYFLAGS::DATA)) ++dirtyData_;
  if (HasFlag(flags, DIRTYFLAGS::CACHE)) ++dirtyCache_;
  if (HasFlag(flags, DIRTYFLAGS::CHILDREN)) ++dirtyChildren_;
}

UInt32 BaseList2D::GetDirty(DIRTYFLAGS flags) const {
  // Example: a matrix counter of 3 and a data counter of 5 with MATRIX|DATA give 8.
  UInt32 sum = 0;
  if (HasFlag(flags, DIRTYFLAGS::MATRIX)) sum += dirtyMatrix_;
  if (HasFlag(flags, DIRTYFLAGS::DATA)) sum += dirtyData_;
  if (HasFlag(flags, DIRTYFLAGS::CACHE)) sum += dirtyCache_;
  if (HasFlag(flags, DIRTYFLAGS::CHILDREN)) sum += dirtyChildren_;
  return sum;
}
