// Threads of the host: long operations poll their thread to learn whether they should stop.
#pragma once

#include <atomic>

#include "c4d_types.h"

class BaseThread {
 public:
  BaseThread() = default;
  BaseThread(const BaseThread&) = delete;
  BaseThread& operator=(const BaseThread&) = delete;
  virtual ~BaseThread() = default;

  // True once the thread was asked to stop (End) or its owner's own test says so.
  Bool TestBreak();
  // Asks the thread to stop; operations polling it end at their next poll.
  void End();

 protected:
  // The owner's own stop condition (a user break, a cancelled render).
  virtual Bool TestDBreak() { return false; }

 private:
  std::atomic<Bool> ended_{false};
};
