// General host services: the event loop as plug-ins see it, the world preference container, memory
// statistics, the system browser, interface refreshes and the modal question and message dialogs.
#pragma once

#include "c4d_gedata.h"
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

// The host's world preference container; plug-ins keep their preferences in sub-containers under
// their plug-in id. The host saves it with its own preferences. nullptr when the host has none.
BaseContainer* GetWorldContainerInstance();

// Memory statistics keys, in kilobytes.
enum : Int32 {
  MEMORYSTAT_TOTAL_KB = 10,  // physical memory of the machine (set it to 1 to ask for the statistics)
  MEMORYSTAT_USED_KB = 11,   // memory the host application uses
};
// Fills stat with the host's memory figures; false when the host cannot tell.
Bool QueryMemoryStat(BaseContainer& stat);

// Opens a web address in the system browser.
Bool GeOpenHTML(const String& webaddress);

// Asks the host to redraw its interface.
void GeUpdateUI();

// A modal yes/no question; true when the user answers yes.
Bool QuestionDialog(const String& text);
// A modal message with an OK button.
void MessageDialog(const String& text);
