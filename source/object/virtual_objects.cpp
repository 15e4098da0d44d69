// The object's generated geometry (GetVirtualObjects), chosen by the output mode.
#include <algorithm>
#include <cmath>

#include "object/document_units.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "outputs/output_generators.h"
#include "store/cloud_record.h"
#include "store/record_keys.h"

namespace {

BaseObject* NewNullObject() {
  return BaseObject::Alloc(Onull);
}

// The points from the start of the cloud that the output covers: an upper fraction above 1 shows
// no more than the cloud holds.
Int32 ShownPoints(const CloudRecord& record, Float upperFraction) {
  // The result is the floor of count × fraction, capped at the point count and the Int32 maximum.
  // With 1000 points, 0.5 gives 500 and 1.5 gives 1000. A NaN passes through std::min and fails
  // the > 0 test, so it gives 0, as a negative fraction does.
  const auto count = static_cast<Float>(CountCloudPoints(record));
  const Float shown = std::min(std::floor(count * upperFraction), std::min(count, 2147483647.0));
  return shown > 0.0 ? static_cast<Int32>(shown) : 0;
}

BaseObject* Generate(OutputMode mode, const OutputArguments& args) {
  // Modes without a case give nullptr. So does the emitter generator, which fills its emitter in
  // the document instead of returning geometry. GetVirtualObjects turns each nullptr into an empty
  // null object.
  switch (mode) {
    case OutputMode::kPointObject:
      return MakeVertexColorPointObject(args);
    case OutputMode::kHair:
      return MakeHairOutput(args);
    case OutputMode::kHostParticles:
      return MakeTpOutput(args);
    case OutputMode::kExternalParticles:
      return MakeXpOutput(args);
    case OutputMode::kSpline:
      return MakeSplineOutput(args);
    case OutputMode::kMultiInstance:
      return MakeMultiInstanceOutput(args);
    default:
      return nullptr;
  }
}

}  // namespace

BaseObject* SparvoObject::GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) {
  // A rebuild is needed when the matrix or data changed or when CheckCache asks for one. Otherwise
  // the cache is returned as it is.
  const Bool dirty = op->IsDirty(DIRTYFLAGS::MATRIX | DIRTYFLAGS::DATA) || op->CheckCache(hh);
  BaseObject* const cache = op->GetCache(hh);
  if (!dirty) return cache;
  // After a change that touched display parameters only, the existing cache is kept once. If there
  // is no cache, the flag is still cleared and the build goes ahead.
  if (keepCache_ && cache) {
    keepCache_ = false;
    return cache;
  }
  keepCache_ = false;
  CloudRecord* const record = GetCloudRecord(*this, op);
  // Without a record the cache is an empty null object rather than nothing.
  if (!record) return NewNullObject();
  const BaseContainer& data = *op->GetDataInstance();
  const Float cloudSize = data.GetFloat(objparam::kCloudSize);
  // Only the upper range fraction limits the shown count here. The size is converted by the
  // document unit, and the scale matrix treats a size of 200 as 1: a size of 100 gives 0.5 on each
  // axis.
  const OutputArguments args{*record,
                             *op,
                             hh,
                             ShownPoints(*record, data.GetFloat(objparam::kRangeHigh)),
                             data.GetFloat(objparam::kPointSize),
                             cloudSize * GetDocumentUnitScale(hh ? hh->GetDocument() : nullptr),
                             MatrixScale(Vector(cloudSize / 200.0)),
                             box_,
                             GetActiveClipFrame(*op)};
  const auto mode = static_cast<OutputMode>(data.GetInt32(objparam::kOutputMode));
  BaseObject* const made = Generate(mode, args);
  return made ? made : NewNullObject();
}
