#include "byte_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hostinternal {

namespace {

// Large enough that the calls into the system cost little against the bytes they move, small enough
// to be no burden next to the data: reads and writes of at least this size bypass the buffer.
constexpr Int64 kBufferSize = Int64(1) << 20;

// Reads what there is of up to size bytes at offset; -1 on an error.
Int64 ReadSomeAt(int fd, UChar* data, Int64 size, Int64 offset) {
  Int64 done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, data + done, static_cast<size_t>(size - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

// Reads size bytes at offset; false at the end of the file or on an error.
Bool ReadAt(int fd, UChar* data, Int64 size, Int64 offset) {
  return ReadSomeAt(fd, data, size, offset) == size;
}

Bool WriteAt(int fd, const UChar* data, Int64 size, Int64 offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(size), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= n;
    offset += n;
  }
  return true;
}

}  // namespace

ByteStream::~ByteStream() {
  CloseFile();
}

void ByteStream::CloseFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // A file written and not committed never replaces its target.
  if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
  temporaryPath_.clear();
}

Bool ByteStream::OpenFileForReading(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    CloseFile();
    return false;
  }
  fileSize_ = info.st_size;
  buffer_ = std::make_unique_for_overwrite<UChar[]>(static_cast<size_t>(kBufferSize));
  return true;
}

Bool ByteStream::CreateFileForWriting(const std::string& path) {
  targetPath_ = path;
  temporaryPath_ = path + ".writing";
  writing_ = true;
  fd_ = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    temporaryPath_.clear();
    return false;
  }
  buffer_ = std::make_unique_for_overwrite<UChar[]>(static_cast<size_t>(kBufferSize));
  return true;
}

void ByteStream::OpenMemoryForReading(std::vector<UChar> bytes) {
  memory_ = std::move(bytes);
}

void ByteStream::OpenMemoryForWriting() {
  writing_ = true;
}

Int64 ByteStream::GetSize() const {
  if (!IsFile()) return static_cast<Int64>(memory_.size());
  return writing_ ? bufferStart_ + bufferFill_ : fileSize_;
}

Int64 ByteStream::GetPosition() const {
  return writing_ ? GetSize() : position_;
}

// ---- reading ----

Bool ByteStream::Read(void* data, Int64 size) {
  if (writing_ || size < 0 || position_ < 0 || size > GetSize() - position_) return false;
  auto* out = static_cast<UChar*>(data);
  if (!IsFile()) {
    std::memcpy(out, memory_.data() + position_, static_cast<size_t>(size));
    position_ += size;
    return true;
  }
  while (size > 0) {
    const Int64 offset = position_ - bufferStart_;
    if (offset >= 0 && offset < bufferFill_) {
      const Int64 n = std::min(size, bufferFill_ - offset);
      std::memcpy(out, buffer_.get() + offset, static_cast<size_t>(n));
      out += n;
      size -= n;
      position_ += n;
    } else if (size >= kBufferSize) {
      // Large reads go straight into their target.
      if (!ReadAt(fd_, out, size, position_)) return false;
      position_ += size;
      return true;
    } else if (!Fill(position_)) {
      return false;
    }
  }
  return true;
}

Bool ByteStream::Fill(Int64 position) {
  const Int64 n = ReadSomeAt(fd_, buffer_.get(), kBufferSize, position);
  bufferStart_ = position;
  bufferFill_ = std::max<Int64>(n, 0);
  return n > 0;
}

void ByteStream::Seek(Int64 position) {
  position_ = position;
}

// ---- writing ----

Bool ByteStream::Write(const void* data, Int64 size) {
  if (!writing_ || size < 0) return false;
  const auto* in = static_cast<const UChar*>(data);
  if (!IsFile()) {
    memory_.insert(memory_.end(), in, in + size);
    return true;
  }
  if (bufferFill_ + size > kBufferSize && !Flush()) return false;
  if (size >= kBufferSize) {
    // Large writes go straight from their source.
    if (!WriteAt(fd_, in, size, bufferStart_)) return false;
    bufferStart_ += size;
    return true;
  }
  std::memcpy(buffer_.get() + bufferFill_, in, static_cast<size_t>(size));
  bufferFill_ += size;
  return true;
}

Bool ByteStream::Patch(Int64 at, const void* data, Int64 size) {
  if (!writing_ || at < 0 || size < 0 || size > GetSize() - at) return false;
  const auto* in = static_cast<const UChar*>(data);
  if (!IsFile()) {
    std::memcpy(memory_.data() + at, in, static_cast<size_t>(size));
    return true;
  }
  // The part that already went to the file, then the part still in the buffer.
  const Int64 inFile = std::clamp<Int64>(bufferStart_ - at, 0, size);
  if (inFile > 0 && !WriteAt(fd_, in, inFile, at)) return false;
  if (inFile < size)
    std::memcpy(buffer_.get() + (at + inFile - bufferStart_), in + inFile,
                static_cast<size_t>(size - inFile));
  return true;
}

Bool ByteStream::Flush() {
  if (bufferFill_ == 0) return true;
  if (!WriteAt(fd_, buffer_.get(), bufferFill_, bufferStart_)) return false;
  bufferStart_ += bufferFill_;
  bufferFill_ = 0;
  return true;
}

Bool ByteStream::Commit() {
  if (!IsFile() || !writing_) return false;
  Bool written = Flush();
  written = ::close(fd_) == 0 && written;
  fd_ = -1;
  if (written && std::rename(temporaryPath_.c_str(), targetPath_.c_str()) == 0) {
    temporaryPath_.clear();
    return true;
  }
  CloseFile();
  return false;
}

}  // namespace hostinternal
