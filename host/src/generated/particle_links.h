// Links to the groups of a document's particle system, as scene files store them: a link's target
// index from kFirstGroupLink down names a group (kFirstGroupLink minus its place), the indices from 0
// up name objects.
#pragma once

#include "c4d.h"

namespace hostinternal {

inline constexpr Int32 kFirstGroupLink = -2;

// The place of node among the groups of the document's particle system (pre-order, the root group
// 0), or -1 when it is none of them; the group at that place, or nullptr.
Int32 ParticleGroupIndex(BaseDocument* doc, const BaseList2D* node);
ParticleGroup* ParticleGroupAt(BaseDocument* doc, Int32 index);
// The number of groups of the document's particle system, the root group included (0 without one).
Int32 ParticleGroupCount(BaseDocument* doc);

}  // namespace hostinternal
