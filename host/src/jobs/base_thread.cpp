/*
 * A thread counts as broken once End was called or TestDBreak says so.
 */
#include "c4d_thread.h"

Bool BaseThread::TestBreak() {
  return ended_.load(std::memory_order_relaxed) || TestDBreak();
}

void BaseThread::End() {
  ended_.store(true, std::memory_order_relaxed);
}
