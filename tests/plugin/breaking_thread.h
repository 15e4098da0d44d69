// A thread for tests whose owner asks it to stop at a chosen poll of TestBreak.
#pragma once

#include "c4d.h"

class BreakingThread : public BaseThread {
 public:
  // Asks to stop from the poll with this number on (0 = the first poll); -1 never.
  explicit BreakingThread(Int breakAtPoll) : breakAtPoll_(breakAtPoll) {}
  Int Polls() const { return polls_; }

 protected:
  Bool TestDBreak() override {
    const Bool stop = breakAtPoll_ >= 0 && polls_ >= breakAtPoll_;
    ++polls_;
    return stop;
  }

 private:
  Int breakAtPoll_;
  Int polls_ = 0;
};
