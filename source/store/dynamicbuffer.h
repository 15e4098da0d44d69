// A growable array that holds the layers of a cache set. Unlike an ordinary vector it inserts at any
// position by growing towards the nearer end, so an insert moves only the elements on the shorter
// side; it allocates in whole blocks of blockSize slots, at the front as well as at the back; and it
// zero-fills and constructs new slots on request.
//
// Elements are moved as raw bytes, so the element type must be trivially copyable. The element
// constructor is T's default constructor; the element destructor does nothing, so whoever owns
// resources inside the elements releases them before the buffer goes.
#pragma once

#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "c4d.h"

template <typename T>
class DynamicBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved as raw bytes");
  static_assert(std::is_default_constructible_v<T>, "new slots are constructed by T's constructor");

 public:
  static constexpr Int64 kDefaultBlockSize = 4;

  DynamicBuffer() = default;
  explicit DynamicBuffer(Int64 blockSize) : blockSize_(blockSize) {}
  DynamicBuffer(const DynamicBuffer&) = delete;
  DynamicBuffer& operator=(const DynamicBuffer&) = delete;
  DynamicBuffer(DynamicBuffer&& other) noexcept { Swap(other); }
  DynamicBuffer& operator=(DynamicBuffer&& other) noexcept {
    if (this != &other) {
      Free();
      Swap(other);
    }
    return *this;
  }
  ~DynamicBuffer() { Free(); }

  // Makes n new slots starting at element position pos; the elements that were at pos and after
  // follow them in their old order. A position beyond the count leaves a gap of pos - count slots
  // before the new ones. False (and nothing changed) for a negative position, a block size of 0 or
  // when the block cannot grow; n <= 0 changes nothing and succeeds.
  Bool Insert(Int64 pos, Int64 n, Bool zeroFill, Bool construct) {
    if (pos < 0) return false;
    if (n <= 0) return true;
    Int64 newCount = 0;
    if (__builtin_add_overflow(pos > count_ ? pos : count_, n, &newCount)) return false;
    if (blockSize_ <= 0) return false;
    const Bool placed = pos < count_ / 2 ? MakeRoomAtFront(pos, n) : MakeRoomAtBack(pos, n, newCount);
    if (!placed) return false;
    if (zeroFill) {
      if (count_ < pos) std::memset(static_cast<void*>(first_ + count_), 0, SlotBytes(pos - count_));
      std::memset(static_cast<void*>(first_ + pos), 0, SlotBytes(n));
    }
    if (construct) {
      if (count_ < pos) ConstructSlots(count_, pos - count_);
      ConstructSlots(pos, n);
    }
    count_ = newCount;
    return true;
  }

  // Sets the element count to n. A count of 0 or below releases the block (without running element
  // destructors). The block is trimmed to the count when it shrinks and grown when the count does
  // not fit; with construct, every slot 0 to n - 1 is constructed, the old elements included.
  Bool Resize(Int64 n, Bool construct) {
    if (n <= 0) {
      ReleaseBlock();
      return true;
    }
    if (blockSize_ <= 0) return false;
    Int64 need = 0;
    if (!RoundUpToBlocks(front_, n, &need)) return false;
    if (need != capacity_ && (n <= count_ || need > capacity_)) {
      if (!Reallocate(need)) return false;
      capacity_ = need;
      first_ = storage_ + front_;
    }
    if (construct) ConstructSlots(0, n);
    count_ = n;
    return true;
  }

  // Runs the element destructor on every element and releases the block; the block size stays.
  void Free() {
    if (storage_) std::destroy_n(first_, count_);
    ReleaseBlock();
  }

  Int64 GetCount() const { return count_; }
  Int64 GetCapacity() const { return capacity_; }
  // Free slots before element 0.
  Int64 GetFront() const { return front_; }
  Int64 GetBlockSize() const { return blockSize_; }
  // The block size can change only while no block is allocated.
  Bool SetBlockSize(Int64 blockSize) {
    if (storage_) return false;
    blockSize_ = blockSize;
    return true;
  }
  // Slot i of the block (elements start at slot GetFront()).
  const T* GetSlot(Int64 i) const { return storage_ + i; }

  T& operator[](Int64 i) { return first_[i]; }
  const T& operator[](Int64 i) const { return first_[i]; }
  T* begin() { return first_; }
  T* end() { return first_ + count_; }
  const T* begin() const { return first_; }
  const T* end() const { return first_ + count_; }

 private:
  static size_t SlotBytes(Int64 slots) { return static_cast<size_t>(slots) * sizeof(T); }

  // The smallest multiple of the block size that is at least base + extra.
  Bool RoundUpToBlocks(Int64 base, Int64 extra, Int64* result) const {
    Int64 wanted = 0;
    if (__builtin_add_overflow(base, extra, &wanted)) return false;
    const Int64 blocks = wanted / blockSize_ + (wanted % blockSize_ != 0 ? 1 : 0);
    return !__builtin_mul_overflow(blocks, blockSize_, result);
  }

  // Resizes the block to the given number of slots; the old bytes stay at the block's start. Fails
  // when the byte count overflows or the host has no memory; the old block is then kept.
  Bool Reallocate(Int64 slots) {
    Int64 bytes = 0;
    if (__builtin_mul_overflow(slots, static_cast<Int64>(sizeof(T)), &bytes)) return false;
    void* const block = storage_ ? hostmem::Reallocate(storage_, bytes) : hostmem::Allocate(bytes, false);
    if (!block) return false;
    storage_ = static_cast<T*>(block);
    return true;
  }

  // Front insertion: the elements before pos move down into the free front slots; when there are
  // too few, the block grows by whole blocks and everything moves up behind the new front.
  Bool MakeRoomAtFront(Int64 pos, Int64 n) {
    const Int64 oldFront = front_;
    const Int64 newFront = front_ - n;
    if (newFront >= 0) {
      std::memmove(static_cast<void*>(storage_ + newFront), storage_ + oldFront, SlotBytes(pos));
      front_ = newFront;
      first_ = storage_ + front_;
      return true;
    }
    Int64 grow = 0;
    Int64 newCapacity = 0;
    if (!RoundUpToBlocks(0, -newFront, &grow) || __builtin_add_overflow(capacity_, grow, &newCapacity) ||
        !Reallocate(newCapacity))
      return false;
    capacity_ = newCapacity;
    front_ = newFront + grow;
    first_ = storage_ + front_;
    if (pos > 0) {
      std::memmove(static_cast<void*>(first_ + pos + n), storage_ + oldFront + pos, SlotBytes(count_ - pos));
      std::memmove(static_cast<void*>(first_), storage_ + oldFront, SlotBytes(pos));
    } else {
      std::memmove(static_cast<void*>(first_ + n), storage_ + oldFront, SlotBytes(count_));
    }
    return true;
  }

  // Back insertion: the block grows to hold front + newCount slots, and the elements from pos on
  // move up by n.
  Bool MakeRoomAtBack(Int64 pos, Int64 n, Int64 newCount) {
    Int64 need = 0;
    if (!RoundUpToBlocks(front_, newCount, &need)) return false;
    if (need > capacity_) {
      if (!Reallocate(need)) return false;
      capacity_ = need;
      first_ = storage_ + front_;
    }
    if (pos < count_)
      std::memmove(static_cast<void*>(first_ + pos + n), first_ + pos, SlotBytes(count_ - pos));
    return true;
  }

  void ConstructSlots(Int64 from, Int64 n) {
    for (Int64 i = from; i < from + n; ++i)
      ::new (static_cast<void*>(first_ + i)) T();
  }

  void ReleaseBlock() {
    hostmem::Release(storage_);
    storage_ = nullptr;
    first_ = nullptr;
    front_ = 0;
    capacity_ = 0;
    count_ = 0;
  }

  void Swap(DynamicBuffer& other) noexcept {
    std::swap(storage_, other.storage_);
    std::swap(first_, other.first_);
    std::swap(front_, other.front_);
    std::swap(capacity_, other.capacity_);
    std::swap(blockSize_, other.blockSize_);
    std::swap(count_, other.count_);
  }

  T* storage_ = nullptr;
  T* first_ = nullptr;
  Int64 front_ = 0;
  Int64 capacity_ = 0;
  Int64 blockSize_ = kDefaultBlockSize;
  Int64 count_ = 0;
};
