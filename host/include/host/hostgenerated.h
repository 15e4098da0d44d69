// Test switches of the host's generated-geometry objects.
#pragma once

#include "c4d.h"

namespace hostctl {

// From now on HairObject::Lock fails (true) or works again (false), as the host's does when the hair
// is locked elsewhere.
void FailHairLocks(Bool fail);
// The thread the last HairObject::Lock was given.
BaseThread* LastHairLockThread();

}  // namespace hostctl
