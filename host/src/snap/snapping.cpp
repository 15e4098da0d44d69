// Whether snapping is on: a switch of the document's modelling settings.
#include "host/hostview.h"

namespace {
constexpr Int32 kSnapEnabled = 440000121;
}

Bool IsSnapEnabled(const BaseDocument* doc, Int32 /*mode*/) {
  return doc && doc->GetSettings(DOCUMENTSETTINGS::MODELING).GetBool(kSnapEnabled);
}

SnapCore* SnapCore::Alloc() {
  return NewObjClear<SnapCore>();
}

void SnapCore::Free(SnapCore*& core) {
  DeleteObj(core);
}

namespace hostview {

void SetSnapEnabled(BaseDocument* doc, Bool on) {
  if (BaseContainer* settings = doc ? doc->GetSettingsInstance(DOCUMENTSETTINGS::MODELING) : nullptr)
    settings->SetBool(kSnapEnabled, on);
}

}  // namespace hostview
