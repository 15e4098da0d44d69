// Which picked object a snap takes.
#pragma once

#include "c4d.h"

struct SnapCandidate {
  BaseObject* object = nullptr;
  Float depth = 1.0;
};

// The picked point-cloud object nearest to the eye: the smallest picked depth strictly inside the
// depth range (0 is the near plane, 1 the background); ties keep the earlier pick. No object when
// no point-cloud object was picked.
SnapCandidate NearestPickedCloud(const C4DObjectList& list);
