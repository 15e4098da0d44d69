// The host's event loop as plug-ins see it: EventAdd asks for an update, and message plug-ins get
// core messages (the change event, their timer).
#pragma once

#include "c4d_types.h"

enum class EVENT : Int32 { NONE = 0, FORCEREDRAW = 1, ANIMATE = 2, NOEXPRESSION = 4 };

// Core message ids.
enum : Int32 {
  EVMSG_CHANGE = 604,        // something changed (sent after EventAdd)
  MSG_TIMER_EVENT = 112008,  // a message plug-in's timer ran out
};

// Asks the host to update the scene and its views and to tell the message plug-ins (EVMSG_CHANGE)
// once the current work is done.
void EventAdd(EVENT flags = EVENT::NONE);
