#include "export/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

namespace {

constexpr std::size_t kStreamBufferBytes = 262144;

std::atomic<UInt32> g_temporaryCounter{0};

// A hidden name beside the target that no other export of this process uses at the same time.
std::string TemporaryNameFor(const std::string& target, UInt32 attempt) {
  const std::filesystem::path path(target);
  const std::string name = "." + path.filename().string() + "." + std::to_string(::getpid()) + "-" +
                           std::to_string(g_temporaryCounter.fetch_add(1)) + "-" + std::to_string(attempt) +
                           ".part";
  return (path.parent_path() / name).string();
}

// Creates the file only when nothing of that name exists yet, with the usual permissions.
Bool CreateExclusively(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)) {}

ReplacingFile::~ReplacingFile() {
  Discard();
}

Bool ReplacingFile::Open() {
  if (target_.empty() || created_) return false;
  for (UInt32 attempt = 0; attempt < 16 && !created_; ++attempt) {
    temporary_ = TemporaryNameFor(target_, attempt);
    created_ = CreateExclusively(temporary_);
  }
  if (!created_) return false;
  buffer_.resize(kStreamBufferBytes);
  stream_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  stream_.open(temporary_, std::ios::binary | std::ios::trunc);
  if (!stream_.is_open()) {
    Discard();
    return false;
  }
  return true;
}

Bool ReplacingFile::Commit() {
  if (!created_) return false;
  stream_.flush();
  const Bool written = stream_.good();
  stream_.close();
  if (!written || stream_.fail() || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Discard();
    return false;
  }
  created_ = false;
  return true;
}

void ReplacingFile::Discard() {
  if (!created_) return;
  if (stream_.is_open()) stream_.close();
  std::remove(temporary_.c_str());
  created_ = false;
}
