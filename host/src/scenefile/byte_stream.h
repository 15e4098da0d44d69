// The bytes under a scene-file stream: a file read or written through a buffer of fixed size, or a
// block of memory. Bytes are read and written front to back; a writer may go back and patch bytes it
// wrote before (block lengths), and a reader may continue at any position.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "c4d_types.h"

namespace hostinternal {

class ByteStream {
 public:
  ByteStream() = default;
  // Closes the file; a file written and not committed is removed.
  ~ByteStream();
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  // Opens a regular file for reading. False when it cannot be opened or is no regular file.
  Bool OpenFileForReading(const std::string& path);
  // Creates a file beside path for writing; Commit moves it over path. False when it cannot be made.
  Bool CreateFileForWriting(const std::string& path);
  void OpenMemoryForReading(std::vector<UChar> bytes);
  void OpenMemoryForWriting();

  // The bytes of the stream when it is read; the bytes written so far when it is written.
  Int64 GetSize() const;
  Int64 GetPosition() const;

  // Reads exactly size bytes; false at the end of the data or on an error of the file.
  Bool Read(void* data, Int64 size);
  // Reading continues at position.
  void Seek(Int64 position);
  Bool Write(const void* data, Int64 size);
  // Overwrites bytes that were written before (at + size lies within what was written).
  Bool Patch(Int64 at, const void* data, Int64 size);

  // A written file: writes out what is buffered and moves the file over its target, which stays as it
  // was when anything fails.
  Bool Commit();
  // The bytes of a memory stream.
  const std::vector<UChar>& GetMemory() const { return memory_; }

 private:
  Bool IsFile() const { return fd_ >= 0; }
  Bool Fill(Int64 position);
  Bool Flush();
  void CloseFile();

  // Memory streams keep every byte here.
  std::vector<UChar> memory_;

  // File streams: the descriptor, the buffer and where its first byte lies in the file. A reader's
  // buffer holds bufferFill_ bytes read from the file; a writer's the bytes not yet written to it.
  int fd_ = -1;
  std::unique_ptr<UChar[]> buffer_;
  Int64 bufferStart_ = 0;
  Int64 bufferFill_ = 0;
  Int64 fileSize_ = 0;  // reading: the size of the file when it was opened
  std::string temporaryPath_;
  std::string targetPath_;

  Bool writing_ = false;
  Int64 position_ = 0;  // reading
};

}  // namespace hostinternal
