/*
 * Writes the point-cloud object's information texts as parameters. SetInfoTexts writes the
 * stored-point texts through SetStoredInfoTexts and then adds the shown-point count, so a caller
 * that knows only the stored points can refresh those texts alone.
 */
#include "object/info_texts.h"

#include "object/object_parameters.h"

namespace {

void SetText(BaseList2D& object, Int32 id, const String& text) {
  object.SetParameter(DescID(id), GeData(text), DESCFLAGS_SET::NONE);
}

}  // namespace

void SetInfoTexts(BaseList2D& object, Int32 totalPoints, Int32 shownPoints, Int32 layers, Int32 geoCode) {
  SetStoredInfoTexts(object, totalPoints, layers, geoCode);
  SetText(object, objparam::kShownPointsText, String::IntToString(shownPoints));
}

void SetStoredInfoTexts(BaseList2D& object, Int32 totalPoints, Int32 layers, Int32 geoCode) {
  SetText(object, objparam::kTotalPointsText, String::IntToString(totalPoints));
  SetText(object, objparam::kLayerCountText, String::IntToString(layers));
  // A geo code of 0 gives "no epsg code"; any other value, negative ones included, is written as
  // its decimal digits.
  SetText(object, objparam::kGeoCodeInfoText,
          geoCode == 0 ? String("no epsg code") : String::IntToString(geoCode));
}
