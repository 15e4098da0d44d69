// The scene loader that lets the host's open and merge commands read point-cloud files: each file
// becomes a point-cloud object that loads the file itself.
#pragma once

#include "c4d.h"

inline constexpr Int32 kSpvLoaderId = 1040013;

class SpvLoaderData : public SceneLoaderData {
 public:
  static NodeData* Alloc();

  // LAS, LAZ, XYZ and PTS files, by their suffix; the probe bytes are not looked at.
  Bool Identify(BaseSceneLoader* node, const Filename& name, UChar* probe, Int32 size) override;
  // Puts a new point-cloud object at the top of the active document (else of doc) and lets it load
  // the file. FILEERROR::USERBREAK when the object went into the active document, NONE when into doc,
  // OPEN when objects are filtered out or the object cannot be made.
  FILEERROR Load(BaseSceneLoader* node, const Filename& name, BaseDocument* doc, SCENEFILTER filterflags,
                 String* error, BaseThread* bt) override;
};
