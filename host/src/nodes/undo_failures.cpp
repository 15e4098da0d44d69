// Undo calls that a test has made fail.
#include "host/hostctl.h"
#include "host_internal.h"

namespace {

Bool g_startFails = false;
Bool g_addFails = false;

}  // namespace

namespace hostinternal {

Bool UndoStartFails() {
  return g_startFails;
}

Bool UndoAddFails() {
  return g_addFails;
}

}  // namespace hostinternal

namespace hostctl {

void FailUndo(Bool start, Bool add) {
  g_startFails = start;
  g_addFails = add;
}

}  // namespace hostctl
