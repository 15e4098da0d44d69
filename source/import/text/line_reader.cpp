#include "import/text/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "import/regular_file.h"

Bool LineReader::Open(const Char* path) {
  Close();
  if (!path) return false;
  buffer_ = NewMem<Char>(static_cast<Int>(kBufferBytes));
  if (!buffer_) return false;
  UInt64 size = 0;
  const int fd = OpenRegularFile(path, size);
  file_ = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
  if (!file_) {
    if (fd >= 0) ::close(fd);
    Close();
    return false;
  }
  begin_ = end_ = 0;
  atEnd_ = false;
  return true;
}

void LineReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  DeleteMem(buffer_);
  long_.clear();
  long_.shrink_to_fit();
}

Float64 LineReader::GetFileSize() {
  if (!file_) return 0.0;
  const long position = std::ftell(file_);
  if (std::fseek(file_, 0, SEEK_END) != 0) return 0.0;
  const long size = std::ftell(file_);
  std::fseek(file_, position, SEEK_SET);
  return size < 0 ? 0.0 : static_cast<Float64>(size);
}

namespace {

// The line feeds among the bytes, counted in 64 lanes of one byte each (which the compiler turns into
// vector instructions) that are added up before any can overflow.
Int64 CountLineFeeds(const Char* bytes, size_t count) {
  constexpr size_t kLanes = 64;
  constexpr size_t kRoundsPerSum = 255;
  Int64 feeds = 0;
  size_t i = 0;
  while (count - i >= kLanes) {
    const size_t rounds = std::min((count - i) / kLanes, kRoundsPerSum);
    std::array<UChar, kLanes> lanes{};
    for (size_t round = 0; round < rounds; ++round, i += kLanes)
      for (size_t lane = 0; lane < kLanes; ++lane)
        lanes[lane] = static_cast<UChar>(lanes[lane] + (bytes[i + lane] == '\n'));
    for (const UChar lane : lanes)
      feeds += lane;
  }
  for (; i < count; ++i)
    feeds += bytes[i] == '\n';
  return feeds;
}

}  // namespace

Int64 LineReader::ExpectedLines() {
  if (!file_) return 0;
  if (begin_ == end_ && !atEnd_) Refill();
  const size_t bytes = end_ - begin_;
  const Int64 feeds = CountLineFeeds(buffer_ + begin_, bytes);
  // A block that is not full holds the rest of the file.
  if (end_ < kBufferBytes) return feeds + 1;
  const Float64 scaled = static_cast<Float64>(feeds) * GetFileSize() / static_cast<Float64>(bytes);
  // A margin of 1/32 spares a file of even lines that a few more of them lie beyond the first block.
  return static_cast<Int64>(scaled * (1.0 + 1.0 / 32.0)) + 1;
}

Bool LineReader::Refill() {
  begin_ = 0;
  end_ = std::fread(buffer_, 1, kBufferBytes, file_);
  return end_ > 0;
}

Bool LineReader::ReadLine(std::string_view& line) {
  if (!file_ || atEnd_) return false;
  long_.clear();
  Bool crossed = false;    // the line began in an earlier buffer
  Bool truncated = false;  // the line is longer than kMaxLineBytes
  for (;;) {
    if (begin_ == end_ && !Refill()) {
      atEnd_ = true;
      line = long_;
      return true;
    }
    const Char* const start = buffer_ + begin_;
    const size_t available = end_ - begin_;
    const auto* const feed = static_cast<const Char*>(std::memchr(start, '\n', available));
    const size_t length = feed ? static_cast<size_t>(feed - start) : available;
    begin_ += feed ? length + 1 : length;
    if (feed && !crossed) {
      line = std::string_view(start, length);
    } else {
      const size_t room = kMaxLineBytes - long_.size();
      truncated = truncated || length > room;
      long_.append(start, std::min(length, room));
      crossed = true;
      if (!feed) continue;
      line = long_;
    }
    if (!truncated && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }
}
