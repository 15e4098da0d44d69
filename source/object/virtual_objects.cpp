// The object's generated geometry (GetVirtualObjects), chosen by the output mode.
#include <cmath>

#include "object/document_units.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "outputs/earlier_outputs.h"
#include "outputs/output_generators.h"
#include "store/cloud_record.h"
#include "store/record_lookup.h"

namespace {

BaseObject* NewNullObject() {
  return BaseObject::Alloc(Onull);
}

Int32 ShownPoints(const CloudRecord& record, Float upperFraction) {
  const Float shown = std::floor(static_cast<Float>(CountCloudPoints(record)) * upperFraction);
  if (!(shown > 0.0)) return 0;
  return shown >= 2147483647.0 ? 2147483647 : static_cast<Int32>(shown);
}

BaseObject* Generate(OutputMode mode, const OutputArguments& args) {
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
  const Bool dirty = op->IsDirty(DIRTYFLAGS::MATRIX | DIRTYFLAGS::DATA) || op->CheckCache(hh);
  BaseObject* const cache = op->GetCache(hh);
  if (!dirty) return cache;
  if (keepCache_ && cache) {
    keepCache_ = false;
    return cache;
  }
  keepCache_ = false;
  CloudRecord* const record = GetCloudRecord(*this, op);
  if (!record) return NewNullObject();
  const BaseContainer& data = *op->GetDataInstance();
  const Float cloudSize = data.GetFloat(objparam::kCloudSize);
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
  RemoveEarlierOutputs(*op, hh ? hh->GetDocument() : op->GetDocument(), mode);
  BaseObject* const made = Generate(mode, args);
  return made ? made : NewNullObject();
}
