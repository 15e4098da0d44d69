/*
 * Presents a file descriptor to the LAS library as a std::streambuf, reading through one buffer
 * whose fill size starts small and doubles. underflow reads at the current position through
 * ReadAt, the same positional read the layout check uses, and then writes every overlay into the
 * bytes it got. This way a patch shows in every fill, whenever it was added. Seeks either move
 * within the filled bytes or drop them, so the next underflow reads from the new position. Open
 * must succeed before any stream use.
 */
#include "import/las/las_input_buffer.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "import/regular_file.h"

LasInputBuffer::~LasInputBuffer() {
  if (fd_ >= 0) ::close(fd_);
  DeleteMem(buffer_);
}

Bool LasInputBuffer::Open(const Char* path) {
  if (fd_ >= 0) return false;
  UInt64 size = 0;
  const int fd = OpenRegularFile(path, size);
  if (fd < 0) return false;
  buffer_ = NewMem<Char>(bufferBytes_);
  if (!buffer_) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = size;
  bufferStart_ = 0;
  nextFill_ = std::min(kFirstFillBytes, bufferBytes_);
  // An empty get area makes the first read call underflow.
  setg(buffer_, buffer_, buffer_);
  return true;
}

Bool LasInputBuffer::Overlay(UInt64 position, UInt32 value) {
  Patch patch{position, {}};
  std::memcpy(patch.bytes, &value, sizeof value);
  try {
    overlays_.push_back(patch);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Bytes already in the buffer show the overlay too.
  ApplyOverlays(bufferStart_, static_cast<UInt64>(egptr() - eback()));
  return true;
}

UInt64 LasInputBuffer::ReadAt(UInt64 position, void* dest, UInt64 n) {
  UInt64 done = 0;
  // Stops at the file's size or at a failed or empty pread, so a short count means the end or an
  // error.
  while (done < n && position + done < size_) {
    const ssize_t got =
        ::pread(fd_, static_cast<char*>(dest) + done, n - done, static_cast<off_t>(position + done));
    if (got <= 0) break;
    done += static_cast<UInt64>(got);
  }
  return done;
}

void LasInputBuffer::ApplyOverlays(UInt64 start, UInt64 filled) {
  for (const Patch& patch : overlays_) {
    for (UInt64 k = 0; k < sizeof patch.bytes; ++k) {
      const UInt64 at = patch.position + k;
      // Patch bytes outside this fill are skipped and get written by the fill that covers them.
      if (at >= start && at < start + filled) buffer_[at - start] = static_cast<Char>(patch.bytes[k]);
    }
  }
}

LasInputBuffer::int_type LasInputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (fd_ < 0) return traits_type::eof();
  const UInt64 start = CurrentPosition();
  const UInt64 filled = ReadAt(start, buffer_, static_cast<UInt64>(nextFill_));
  // The fill size grows 65536, 131072, 262144, 524288, then stays at bufferBytes_.
  nextFill_ = std::min(2 * nextFill_, bufferBytes_);
  bufferStart_ = start;
  ApplyOverlays(start, filled);
  setg(buffer_, buffer_, buffer_ + filled);
  return filled == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

LasInputBuffer::pos_type LasInputBuffer::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                 std::ios_base::openmode which) {
  Int64 base = 0;
  if (dir == std::ios_base::cur) {
    base = static_cast<Int64>(CurrentPosition());
  } else if (dir == std::ios_base::end) {
    base = static_cast<Int64>(size_);
  }
  Int64 target = 0;
  // A position past the Int64 range fails like a bad seek.
  if (__builtin_add_overflow(base, static_cast<Int64>(offset), &target)) return pos_type(off_type(-1));
  return seekpos(pos_type(off_type(target)), which);
}

LasInputBuffer::pos_type LasInputBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
  const off_type target = position;
  if (fd_ < 0 || !(which & std::ios_base::in) || target < 0) return pos_type(off_type(-1));
  const auto wanted = static_cast<UInt64>(target);
  const auto filled = static_cast<UInt64>(egptr() - eback());
  // A target at the filled end keeps the buffer, with nothing left to read, so the next underflow
  // reads from exactly there.
  if (wanted >= bufferStart_ && wanted <= bufferStart_ + filled) {
    setg(eback(), eback() + (wanted - bufferStart_), egptr());
  } else {
    bufferStart_ = wanted;
    nextFill_ = std::min(kFirstFillBytes, bufferBytes_);
    setg(buffer_, buffer_, buffer_);
  }
  return position;
}
