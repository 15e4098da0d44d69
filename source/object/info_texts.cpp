#include "object/info_texts.h"

#include "object/object_parameters.h"

void SetInfoTexts(BaseList2D& object, Int32 totalPoints, Int32 shownPoints, Int32 layers, Int32 geoCode) {
  const auto setText = [&object](Int32 id, const String& text) {
    object.SetParameter(DescID(id), GeData(text), DESCFLAGS_SET::NONE);
  };
  setText(objparam::kTotalPointsText, String::IntToString(totalPoints));
  setText(objparam::kShownPointsText, String::IntToString(shownPoints));
  setText(objparam::kLayerCountText, String::IntToString(layers));
  setText(objparam::kGeoCodeInfoText, geoCode == 0 ? String("no epsg code") : String::IntToString(geoCode));
}
