// The importer's input buffer: a file read through one large buffer of its own, handed to the LAS
// library as a stream. It can present corrected bytes in place of some of the file's own (see
// LasFileLayout), and it answers random reads for the importer's look at the layout.
#pragma once

#include <streambuf>
#include <vector>

#include "c4d.h"
#include "import/las/las_file_layout.h"

class LasInputBuffer : public std::streambuf, public ByteSource {
 public:
  // Twice the size a LAS reader buffers by default.
  static constexpr Int64 kBufferBytes = 524288;
  // What the first fill after opening or a seek reads; each further fill reads twice as much, up to the
  // buffer's size. A reader that only looks at the header, or at one chunk, touches no more of the
  // buffer than it needs (fresh pages cost the system more than the read itself).
  static constexpr Int64 kFirstFillBytes = 65536;

  explicit LasInputBuffer(Int64 bufferBytes = kBufferBytes) : bufferBytes_(bufferBytes) {}
  ~LasInputBuffer() override;
  LasInputBuffer(const LasInputBuffer&) = delete;
  LasInputBuffer& operator=(const LasInputBuffer&) = delete;

  // Opens a regular file for reading; false when it cannot be opened or the buffer cannot be had.
  Bool Open(const Char* path);

  // From now on the stream shows value (little-endian) at position instead of the file's bytes.
  // False without the memory to keep it.
  Bool Overlay(UInt64 position, UInt32 value);

  UInt64 Size() const override { return size_; }
  Bool HasOverlays() const { return !overlays_.empty(); }

  UInt64 ReadAt(UInt64 position, void* dest, UInt64 n) override;

 protected:
  int_type underflow() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  struct Patch {
    UInt64 position;
    UChar bytes[4];
  };
  UInt64 CurrentPosition() const { return bufferStart_ + static_cast<UInt64>(gptr() - eback()); }
  void ApplyOverlays(UInt64 start, UInt64 filled);

  Int64 bufferBytes_;
  int fd_ = -1;
  UInt64 size_ = 0;
  Char* buffer_ = nullptr;
  UInt64 bufferStart_ = 0;  // file position of the buffer's first byte
  Int64 nextFill_ = 0;
  std::vector<Patch> overlays_;
};
