/*
 * Judges, after a load, whether the point-cloud object a scene loader made got points, reading the
 * host's record of loader and dialog calls from a count taken before the load.
 */
#include "load_check.h"

#include "host/hostctl.h"

namespace {

// The plug-in's point-cloud object type and its layer count text.
constexpr Int32 kPointCloudObject = 1039909;
constexpr Int32 kLayerCountText = 1303;

}  // namespace

Int64 CloudLayerCount(BaseObject& cloud) {
  GeData text;
  cloud.GetParameter(DescID(kLayerCountText), text, DESCFLAGS_GET::NONE);
  // A missing or unparsable text counts as no layer.
  if (text.GetType() != DA_STRING) return 0;
  Bool error = false;
  const Int64 layers = text.GetString().ToInt64(&error);
  return error ? 0 : layers;
}

bool LoaderObjectHoldsPoints(size_t loaderCallsBefore) {
  const std::vector<hostctl::SceneLoaderCall>& calls = hostctl::SceneLoaderCalls();
  // A load with no new loader call is not judged here, and neither is a loader that failed with an
  // error other than a user break; only the last call counts.
  if (calls.size() <= loaderCallsBefore) return true;
  const FILEERROR result = calls.back().result;
  if (result != FILEERROR::NONE && result != FILEERROR::USERBREAK) return true;
  BaseDocument* const doc = GetActiveDocument();
  BaseObject* const made = doc ? doc->GetFirstObject() : nullptr;
  return !made || made->GetType() != kPointCloudObject || CloudLayerCount(*made) > 0;
}

bool LoadDialogAnswered(size_t dialogsBefore) {
  const std::vector<hostctl::FileDialogCall>& calls = hostctl::FileDialogCalls();
  for (size_t i = dialogsBefore; i < calls.size(); ++i) {
    if (calls[i].answered && (calls[i].flags == FILESELECT::LOAD || calls[i].flags == FILESELECT::DIRECTORY))
      return true;
  }
  return false;
}
