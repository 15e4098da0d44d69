// A block of host memory for elements that are written before they are read, as the splat
// compositor's passes fill them.
#pragma once

#include <algorithm>
#include <memory>
#include <new>

#include "c4d.h"
#include "points/vector_helpers.h"

// Holds a count of elements in a block that only grows: a count above any before gets a larger block,
// every other one reuses it. Elements are not cleared, so that the jobs that write them first also
// touch their pages first.
template <typename T>
class GrowingBlock {
 public:
  GrowingBlock() = default;
  GrowingBlock(const GrowingBlock&) = delete;
  GrowingBlock& operator=(const GrowingBlock&) = delete;
  ~GrowingBlock() { Release(); }

  // Holds count elements from now on; false (holding none) when the memory cannot be had.
  Bool Lay(Int64 count) {
    used_ = 0;
    if (count > reserved_) {
      // The old elements are not needed: let them go first, so that both blocks are never held at once.
      Release();
      elements_ = NewMem<T>(std::max<Int64>(count, 1));
      if (!elements_) return false;
      reserved_ = count;
    }
    used_ = count;
    return true;
  }
  // Holds no elements; the memory stays for the next Lay.
  void Flush() { used_ = 0; }
  // Holds no elements and gives the memory back.
  void Release() {
    DeleteMem(elements_);
    used_ = 0;
    reserved_ = 0;
  }
  // As Release, with the pages given back to the system at once (DeleteMemWithPages).
  void ReleasePages() {
    DeleteMemWithPages(elements_);
    Release();
  }
  Int64 GetCount() const { return used_; }
  T* GetFirst() { return elements_; }
  const T* GetFirst() const { return elements_; }
  T& operator[](Int64 i) { return elements_[i]; }
  const T& operator[](Int64 i) const { return elements_[i]; }

 private:
  T* elements_ = nullptr;
  Int64 used_ = 0;
  Int64 reserved_ = 0;  // the number of elements the block was made for
};

// A thread's room for elements that one job after the other writes before it reads them: kept for the
// next job, grown when a job needs more. Held in thread_local storage, so it comes from the standard
// allocator, which outlives the threads.
template <typename T>
class ThreadRoom {
 public:
  // Room for count elements; nullptr when the memory cannot be had.
  T* Get(Int64 count) {
    if (count > capacity_) {
      elements_.reset(new (std::nothrow) T[static_cast<size_t>(count)]);
      capacity_ = elements_ ? count : 0;
    }
    return elements_.get();
  }
  // Gives the room back when it holds more than kept elements.
  void ShrinkTo(Int64 kept) {
    if (capacity_ <= kept) return;
    elements_.reset();
    capacity_ = 0;
  }

 private:
  std::unique_ptr<T[]> elements_;
  Int64 capacity_ = 0;
};
