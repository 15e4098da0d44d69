/*
 * Turns the document's unit-scale setting into the factor from metres to that unit, and scales the
 * object's size by it. A missing document, setting or failed conversion gives 1.
 */
#include "object/document_units.h"

#include "object/object_parameters.h"

namespace {

constexpr Int32 kDocumentUnitScale = 2117;

}  // namespace

Float GetDocumentUnitScale(const BaseDocument* document) {
  if (!document) return 1.0;
  const BaseContainer settings = document->GetSettings(DOCUMENTSETTINGS::DOCUMENT);
  const auto* const unit = static_cast<const UnitScaleData*>(
      settings.GetCustomDataType(kDocumentUnitScale, CUSTOMDATATYPE_UNITSCALE));
  if (!unit) return 1.0;
  Float factor = 1.0;
  // Metres are the source unit, so a document set to centimetres yields 100.
  const UnitScaleData metre(1.0, DOCUMENT_UNIT::M);
  if (!CalculateTransformationFactor(metre, *unit, factor)) return 1.0;
  return factor;
}

Float GetPlacementSize(const BaseObject& op) {
  return op.GetDataInstance()->GetFloat(objparam::kCloudSize) * GetDocumentUnitScale(op.GetDocument());
}
