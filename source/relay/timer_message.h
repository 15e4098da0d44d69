// Runs a host command that the object's buttons queue, once the host has finished handling the
// button press.
#pragma once

#include "c4d.h"

inline constexpr Int32 kTimerMessageId = 1039918;

class TimerMessage : public MessageData {};
