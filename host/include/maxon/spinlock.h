// The host's spinlock: a lock word (0 while free) and the owning thread (none while free). The
// thread that holds it may lock it again; it is free once every Lock has had its Unlock.
#pragma once

#include <atomic>
#include <thread>

#include "c4d_types.h"

namespace maxon {

class Spinlock {
 public:
  Spinlock() = default;
  Spinlock(const Spinlock&) = delete;
  Spinlock& operator=(const Spinlock&) = delete;

  void Lock() {
    const std::thread::id self = std::this_thread::get_id();
    // Only the owner can find itself here, so a relaxed read is enough.
    if (owner_.load(std::memory_order_relaxed) == self) {
      lockWord_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    for (;;) {
      Int32 expected = 0;
      if (lockWord_.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        break;
      while (lockWord_.load(std::memory_order_relaxed) != 0)
        std::this_thread::yield();
    }
    owner_.store(self, std::memory_order_relaxed);
  }

  // Only the thread that holds the lock may call it.
  void Unlock() {
    if (lockWord_.load(std::memory_order_relaxed) == 1)
      owner_.store(std::thread::id(), std::memory_order_relaxed);
    lockWord_.fetch_sub(1, std::memory_order_release);
  }

  Bool IsLocked() const { return lockWord_.load(std::memory_order_acquire) != 0; }
  // How deep the owner holds it (0 while free).
  Int32 GetLockWord() const { return lockWord_.load(std::memory_order_acquire); }
  std::thread::id GetOwner() const { return owner_.load(std::memory_order_acquire); }

 private:
  std::atomic<Int32> lockWord_{0};
  std::atomic<std::thread::id> owner_{};
};

// Holds a spinlock for a scope.
class ScopedLock {
 public:
  explicit ScopedLock(Spinlock& lock) : lock_(lock) { lock_.Lock(); }
  ~ScopedLock() { lock_.Unlock(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  Spinlock& lock_;
};

}  // namespace maxon
