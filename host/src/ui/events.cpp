// The host's event loop: EventAdd asks for an update; the pump evaluates the active document, tells
// the message plug-ins that something changed and then serves their timers.
#include "host/hostctl.h"
#include "host_internal.h"

namespace {

Int32 g_pendingEvents = 0;

void SendTimerMessages() {
  for (const BasePlugin* plugin : hostinternal::PluginsOfType(PLUGINTYPE::COREMESSAGE)) {
    MessageData* const data = plugin->messageData;
    if (data && data->GetTimer() > 0) data->CoreMessage(MSG_TIMER_EVENT, BaseContainer(MSG_TIMER_EVENT));
  }
}

}  // namespace

void EventAdd(EVENT /*flags*/) {
  ++g_pendingEvents;
}

namespace hostctl {

Int32 PendingEvents() {
  return g_pendingEvents;
}

void PumpCoreMessages() {
  if (g_pendingEvents > 0) {
    g_pendingEvents = 0;
    if (BaseDocument* const doc = GetActiveDocument()) doc->ExecutePasses(nullptr, true, true, true, 0);
    SendCoreMessage(EVMSG_CHANGE, BaseContainer(EVMSG_CHANGE));
  }
  SendTimerMessages();
}

void ClearPendingEvents() {
  g_pendingEvents = 0;
}

}  // namespace hostctl
