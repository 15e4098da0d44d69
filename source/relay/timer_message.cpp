#include "relay/timer_message.h"

#include "module/registration.h"

// The host owns the one instance from registration on.
Bool RegisterTimerMessage() {
  TimerMessage* const relay = NewObjClear<TimerMessage>();
  if (!relay) return false;
  return RegisterMessagePlugin(kTimerMessageId, "", 0, relay);
}
