/*
 * Writes an export into a uniquely named hidden file in the target's folder through a buffered
 * stream. Commit flushes, closes and renames that file over the target. Discard, run by the
 * destructor, closes and removes the temporary file if Commit was not reached. FileBuffer keeps a
 * failure flag that stays set, so the stream's writers never see an error, and Commit learns of it
 * through Flush.
 */
#include "export/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace {

constexpr std::size_t kBufferBytes = 262144;

// Shared by every ReplacingFile, so two exports of one process to the same target get different
// names even at the same attempt.
std::atomic<UInt32> g_temporaryCounter{0};

// A hidden name beside the target that no other export of this process uses at the same time.
std::string TemporaryNameFor(const std::string& target, UInt32 attempt) {
  const std::filesystem::path path(target);
  // For target /out/scan.laz, process 42, counter 7 and attempt 0, the name is
  // /out/.scan.laz.42-7-0.part.
  const std::string name = "." + path.filename().string() + "." + std::to_string(::getpid()) + "-" +
                           std::to_string(g_temporaryCounter.fetch_add(1)) + "-" + std::to_string(attempt) +
                           ".part";
  return (path.parent_path() / name).string();
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)) {}

ReplacingFile::~ReplacingFile() {
  Discard();
}

Bool ReplacingFile::Open() {
  if (target_.empty() || fd_ >= 0) return false;
  // Up to 16 names are tried. Only a name that already exists (EEXIST) leads to the next one; any
  // other error ends the attempts.
  for (UInt32 attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
    temporary_ = TemporaryNameFor(target_, attempt);
    // Only a name that nothing has yet, with the permissions of any new file.
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) return false;
  buffer_.Attach(fd_);
  return true;
}

Bool ReplacingFile::Commit() {
  if (fd_ < 0) return false;
  const Bool written = buffer_.Flush();
  // Closed even when the flush failed, so the descriptor is not left open. The target is replaced
  // only when both the flush and the close succeeded.
  const Bool closed = ::close(fd_) == 0;
  fd_ = -1;
  buffer_.Attach(-1);
  if (!written || !closed || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    std::remove(temporary_.c_str());
    return false;
  }
  return true;
}

void ReplacingFile::Discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  buffer_.Attach(-1);
  std::remove(temporary_.c_str());
}

ReplacingFile::FileBuffer::FileBuffer() : bytes_(kBufferBytes) {
  setp(bytes_.data(), bytes_.data() + bytes_.size());
}

Bool ReplacingFile::FileBuffer::Flush() {
  const char* next = pbase();
  // Loops because write may take fewer bytes than asked, and retries when interrupted (EINTR).
  while (!failed_ && next < pptr()) {
    const ssize_t n = ::write(fd_, next, static_cast<size_t>(pptr() - next));
    if (n > 0) {
      next += n;
    } else if (n < 0 && errno != EINTR) {
      failed_ = true;
    }
  }
  // The put area is reset even after a failure, so later output is accepted and dropped instead of
  // reported.
  setp(bytes_.data(), bytes_.data() + bytes_.size());
  return !failed_;
}

ReplacingFile::FileBuffer::int_type ReplacingFile::FileBuffer::overflow(int_type ch) {
  Flush();
  if (!traits_type::eq_int_type(ch, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
  }
  // Never returns eof, so the ostream never sets its badbit.
  return traits_type::not_eof(ch);
}

int ReplacingFile::FileBuffer::sync() {
  Flush();
  return 0;
}

ReplacingFile::FileBuffer::pos_type ReplacingFile::FileBuffer::seekoff(off_type offset,
                                                                       std::ios::seekdir from,
                                                                       std::ios::openmode /*mode*/) {
  // Flushes first so the descriptor's position accounts for every byte written before the seek.
  Flush();
  const int whence = from == std::ios::beg ? SEEK_SET : (from == std::ios::cur ? SEEK_CUR : SEEK_END);
  const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (position < 0) {
    failed_ = true;
    return 0;
  }
  return position;
}

ReplacingFile::FileBuffer::pos_type ReplacingFile::FileBuffer::seekpos(pos_type position,
                                                                       std::ios::openmode mode) {
  return seekoff(position, std::ios::beg, mode);
}
