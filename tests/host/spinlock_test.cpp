// The host's spinlock: exclusive between threads, re-entrant for its owner.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "maxon/spinlock.h"

namespace {

TEST(SpinlockTest, TheOwnerMayLockAgainAndFreesItWithTheLastUnlock) {
  maxon::Spinlock lock;
  EXPECT_FALSE(lock.IsLocked());
  EXPECT_EQ(lock.GetOwner(), std::thread::id());
  lock.Lock();
  lock.Lock();
  EXPECT_EQ(lock.GetLockWord(), 2);
  EXPECT_EQ(lock.GetOwner(), std::this_thread::get_id());
  lock.Unlock();
  EXPECT_TRUE(lock.IsLocked());
  lock.Unlock();
  EXPECT_FALSE(lock.IsLocked());
  EXPECT_EQ(lock.GetOwner(), std::thread::id());
}

TEST(SpinlockTest, ThreadsTakeItInTurn) {
  maxon::Spinlock lock;
  Int64 counter = 0;  // guarded by the lock only
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        const maxon::ScopedLock held(lock);
        const maxon::ScopedLock again(lock);  // re-entering does not block its owner
        ++counter;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(counter, 8 * 20000);
  EXPECT_FALSE(lock.IsLocked());
}

}  // namespace
