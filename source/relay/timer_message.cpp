#include "relay/timer_message.h"

#include "module/registration.h"

namespace {

constexpr Int32 kTimerMilliseconds = 100;

// Written by the object's command handler and the core messages, both on the host's main thread.
Int32 g_pendingCommand = 0;

}  // namespace

void SetPendingHostCommand(Int32 command) {
  g_pendingCommand = command;
}

Int32 GetPendingHostCommand() {
  return g_pendingCommand;
}

Int32 TimerMessage::GetTimer() {
  return timer_;
}

Bool TimerMessage::CoreMessage(Int32 id, const BaseContainer& /*bc*/) {
  switch (id) {
    case MSG_TIMER_EVENT:
      if (g_pendingCommand != 0) CallCommand(g_pendingCommand, 0);
      g_pendingCommand = 0;
      timer_ = 0;
      break;
    case EVMSG_CHANGE:
      if (g_pendingCommand != 0) timer_ = kTimerMilliseconds;
      break;
    default:
      break;
  }
  return true;
}

// The host owns the one instance from registration on.
Bool RegisterTimerMessage() {
  TimerMessage* const relay = NewObjClear<TimerMessage>();
  if (!relay) return false;
  return RegisterMessagePlugin(kTimerMessageId, "", 0, relay);
}
