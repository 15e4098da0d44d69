// Runs a host command that the object's buttons queue, once the host has finished handling the
// button press: the next change event starts a 100 ms timer, and the timer runs the command.
#pragma once

#include "c4d.h"

inline constexpr Int32 kTimerMessageId = 1039918;
// The host command the scan and record buttons queue (the editor render).
inline constexpr Int32 kRenderCommandId = 12163;

// The one module-wide pending command; 0 when nothing waits.
void SetPendingHostCommand(Int32 command);
Int32 GetPendingHostCommand();

class TimerMessage : public MessageData {
 public:
  Int32 GetTimer() override;
  // EVMSG_CHANGE: starts the timer when a command waits; the timer message: runs the command and
  // stops the timer. Always true.
  Bool CoreMessage(Int32 id, const BaseContainer& bc) override;

 private:
  Int32 timer_ = 0;  // milliseconds
};
