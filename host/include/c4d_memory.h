// The host allocator and the containers built on it. Every allocation goes through one place so that
// tests can make chosen allocations fail.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "c4d_types.h"

namespace hostmem {
// Raw host allocation; nullptr when the host has no memory (or a test made this allocation fail).
void* Allocate(Int bytes, Bool clear);
// Grows or shrinks a block; on failure answers nullptr and leaves the old block untouched.
void* Reallocate(void* block, Int bytes);
void Release(void* block);
}  // namespace hostmem

template <typename T>
T* NewMem(Int count) {
  if (count < 0 || static_cast<UInt>(count) > static_cast<UInt>(INT64_MAX) / sizeof(T)) return nullptr;
  return static_cast<T*>(hostmem::Allocate(count * static_cast<Int>(sizeof(T)), false));
}

template <typename T>
T* NewMemClear(Int count) {
  if (count < 0 || static_cast<UInt>(count) > static_cast<UInt>(INT64_MAX) / sizeof(T)) return nullptr;
  return static_cast<T*>(hostmem::Allocate(count * static_cast<Int>(sizeof(T)), true));
}

// Resizes a block of trivially copyable elements; nullptr on failure with the old block kept.
template <typename T>
T* ReallocMem(T* block, Int count) {
  if (count < 0 || static_cast<UInt>(count) > static_cast<UInt>(INT64_MAX) / sizeof(T)) return nullptr;
  return static_cast<T*>(hostmem::Reallocate(block, count * static_cast<Int>(sizeof(T))));
}

template <typename T>
void DeleteMem(T*& block) {
  hostmem::Release(const_cast<void*>(static_cast<const void*>(block)));
  block = nullptr;
}

// Constructs an object in zeroed host memory; nullptr when the memory cannot be had.
template <typename T, typename... Args>
T* NewObjClear(Args&&... args) {
  void* mem = hostmem::Allocate(static_cast<Int>(sizeof(T)), true);
  if (!mem) return nullptr;
  return ::new (mem) T(std::forward<Args>(args)...);
}

// Destroys an object made by NewObjClear (through any polymorphic base) and frees its memory.
template <typename T>
void DeleteObj(T*& obj) {
  if (!obj) return;
  void* start;
  if constexpr (std::is_polymorphic_v<T>) {
    start = dynamic_cast<void*>(obj);
  } else {
    start = static_cast<void*>(obj);
  }
  obj->~T();
  hostmem::Release(start);
  obj = nullptr;
}

namespace maxon {

enum class COLLECTION_RESIZE_FLAGS {
  DEFAULT = 0,
  // Elements that a resize adds are left as the memory holds them (for elements without constructor
  // work or destructor that the caller writes whole before anything reads them), so that growing the
  // array neither writes its new elements twice nor touches their pages ahead of the writer.
  ON_GROW_UNINITIALIZED = 1,
};

// The host's growable array. Growth failures are answered with false or nullptr, never thrown.
template <typename T>
class BaseArray {
 public:
  BaseArray() = default;
  BaseArray(const BaseArray&) = delete;
  BaseArray& operator=(const BaseArray&) = delete;
  BaseArray(BaseArray&& other) noexcept { Swap(other); }
  BaseArray& operator=(BaseArray&& other) noexcept {
    if (this != &other) {
      Reset();
      Swap(other);
    }
    return *this;
  }
  ~BaseArray() { Reset(); }

  Int GetCount() const { return count_; }
  Int GetCapacity() const { return capacity_; }
  Bool IsEmpty() const { return count_ == 0; }
  T& operator[](Int i) { return data_[i]; }
  const T& operator[](Int i) const { return data_[i]; }
  T* GetFirst() { return count_ ? data_ : nullptr; }
  const T* GetFirst() const { return count_ ? data_ : nullptr; }
  T* GetLast() { return count_ ? data_ + count_ - 1 : nullptr; }
  T* begin() { return data_; }
  T* end() { return data_ + count_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + count_; }

  Bool EnsureCapacity(Int capacity) {
    if (capacity <= capacity_) return true;
    T* fresh = NewMem<T>(capacity);
    if (!fresh) return false;
    for (Int i = 0; i < count_; ++i) {
      ::new (fresh + i) T(std::move(data_[i]));
      data_[i].~T();
    }
    DeleteMem(data_);
    data_ = fresh;
    capacity_ = capacity;
    return true;
  }

  // Appends a default-constructed element; nullptr when the array cannot grow.
  T* Append() {
    if (!Grow(count_ + 1)) return nullptr;
    return ::new (data_ + count_++) T();
  }
  T* Append(const T& value) {
    if (!Grow(count_ + 1)) return nullptr;
    return ::new (data_ + count_++) T(value);
  }
  T* Append(T&& value) {
    if (!Grow(count_ + 1)) return nullptr;
    return ::new (data_ + count_++) T(std::move(value));
  }

  // Inserts at position, moving the later elements up; nullptr on failure.
  T* Insert(Int position, T&& value) {
    if (position < 0 || position > count_ || !Grow(count_ + 1)) return nullptr;
    if (position == count_) return Append(std::move(value));
    ::new (data_ + count_) T(std::move(data_[count_ - 1]));
    for (Int i = count_ - 1; i > position; --i)
      data_[i] = std::move(data_[i - 1]);
    data_[position] = std::move(value);
    ++count_;
    return data_ + position;
  }

  // New elements are default-constructed (left uninitialised with ON_GROW_UNINITIALIZED where the
  // element type allows it), surplus ones destroyed. The array grows as Append grows it, so that an
  // array resized up by small steps again and again moves its elements only a few times.
  Bool Resize(Int count, COLLECTION_RESIZE_FLAGS flags = COLLECTION_RESIZE_FLAGS::DEFAULT) {
    if (count < 0) return false;
    if (count > count_) {
      if (!Grow(count)) return false;
      constexpr Bool kMayStayUninitialised =
          std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;
      if (kMayStayUninitialised && flags == COLLECTION_RESIZE_FLAGS::ON_GROW_UNINITIALIZED) count_ = count;
      while (count_ < count)
        ::new (data_ + count_++) T();
    } else {
      while (count_ > count)
        data_[--count_].~T();
    }
    return true;
  }

  Bool Erase(Int position, Int n = 1) {
    if (position < 0 || n < 0 || position + n > count_) return false;
    for (Int i = position; i + n < count_; ++i)
      data_[i] = std::move(data_[i + n]);
    for (Int i = count_ - n; i < count_; ++i)
      data_[i].~T();
    count_ -= n;
    return true;
  }

  // Removes all elements but keeps the memory.
  void Flush() { Resize(0); }

  // Hands the storage to the caller, who frees it with DeleteMem; the array becomes empty.
  T* Disconnect() {
    T* const storage = data_;
    data_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    return storage;
  }

  // Removes all elements and releases the memory.
  void Reset() {
    Flush();
    DeleteMem(data_);
    capacity_ = 0;
  }

 private:
  Bool Grow(Int needed) {
    if (needed <= capacity_) return true;
    const Int doubled = capacity_ < 8 ? 8 : capacity_ + capacity_ / 2;
    return EnsureCapacity(doubled > needed ? doubled : needed);
  }
  void Swap(BaseArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(count_, other.count_);
    std::swap(capacity_, other.capacity_);
  }

  T* data_ = nullptr;
  Int count_ = 0;
  Int capacity_ = 0;
};

}  // namespace maxon
