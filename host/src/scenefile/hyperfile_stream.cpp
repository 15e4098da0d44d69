// The scene-file stream's bytes: opening and closing a file or memory stream, raw reads and writes,
// positions and blocks.
#include "c4d_hyperfile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "c4d_memory.h"
#include "stream_tags.h"

// Values are copied in host byte order; the stream is little-endian.
static_assert(std::endian::native == std::endian::little);

using namespace scenestream;

namespace {

// File header: magic, format version, then the ident of the stream's owner.
constexpr UChar kMagic[4] = {'H', 'Y', 'P', 'F'};
constexpr UInt32 kFormatVersion = 1;
constexpr Int64 kHeaderSize = sizeof(kMagic) + sizeof(UInt32) + sizeof(Int32);

// Block head after the tag: body length, id, level.
constexpr Int64 kBlockHeadBytes = sizeof(Int64) + 2 * sizeof(Int32);

void AppendHeader(std::vector<UChar>& bytes, Int32 ident) {
  const auto append = [&bytes](const void* data, size_t size) {
    const auto* first = static_cast<const UChar*>(data);
    bytes.insert(bytes.end(), first, first + size);
  };
  append(kMagic, sizeof(kMagic));
  append(&kFormatVersion, sizeof(kFormatVersion));
  append(&ident, sizeof(ident));
}

FILEERROR CheckHeader(const std::vector<UChar>& bytes, Int32 ident) {
  const size_t magicBytes = std::min(bytes.size(), sizeof(kMagic));
  if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(magicBytes), kMagic))
    return FILEERROR::WRONG_VALUE;
  if (static_cast<Int64>(bytes.size()) < kHeaderSize) return FILEERROR::READ;
  UInt32 version = 0;
  Int32 storedIdent = 0;
  std::memcpy(&version, bytes.data() + sizeof(kMagic), sizeof(version));
  std::memcpy(&storedIdent, bytes.data() + sizeof(kMagic) + sizeof(version), sizeof(storedIdent));
  if (version != kFormatVersion || storedIdent != ident) return FILEERROR::WRONG_VALUE;
  return FILEERROR::NONE;
}

Bool ReadWholeFile(const Filename& name, std::vector<UChar>& bytes) {
  std::ifstream in(name.GetString().GetStdString(), std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes.resize(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  return static_cast<bool>(in);
}

// Writes beside the file and then replaces it, so that a failed write never leaves a damaged file.
Bool WriteWholeFile(const Filename& name, const std::vector<UChar>& bytes) {
  const std::filesystem::path target(name.GetString().GetStdString());
  std::filesystem::path temporary = target;
  temporary += ".writing";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, target, ec);
  if (!ec) return true;
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return false;
}
}  // namespace

HyperFile::HyperFile() = default;

HyperFile::~HyperFile() {
  if (open_) Close();
}

HyperFile* HyperFile::Alloc() {
  return NewObjClear<HyperFile>();
}

void HyperFile::Free(HyperFile*& hf) {
  DeleteObj(hf);
}

// ---- opening and closing ----

Bool HyperFile::Open(Int32 ident, const Filename& name, FILEOPEN mode) {
  if (open_) Close();
  memory_.clear();
  blockEnds_.clear();
  blockStarts_.clear();
  error_ = FILEERROR::NONE;
  fileName_ = name;
  inMemory_ = false;
  mode_ = mode;
  if (mode == FILEOPEN::WRITE) {
    AppendHeader(memory_, ident);
  } else {
    if (!ReadWholeFile(name, memory_)) return Fail(FILEERROR::OPEN);
    if (const FILEERROR headerError = CheckHeader(memory_, ident); headerError != FILEERROR::NONE) {
      memory_.clear();
      return Fail(headerError);
    }
  }
  position_ = kHeaderSize;
  open_ = true;
  return true;
}

Bool HyperFile::OpenMemory(Int32 ident, const std::vector<UChar>* bytes) {
  if (open_) Close();
  memory_.clear();
  blockEnds_.clear();
  blockStarts_.clear();
  error_ = FILEERROR::NONE;
  fileName_ = Filename();
  inMemory_ = true;
  mode_ = bytes ? FILEOPEN::READ : FILEOPEN::WRITE;
  if (!bytes) {
    AppendHeader(memory_, ident);
  } else {
    if (const FILEERROR headerError = CheckHeader(*bytes, ident); headerError != FILEERROR::NONE)
      return Fail(headerError);
    memory_ = *bytes;
  }
  position_ = kHeaderSize;
  open_ = true;
  return true;
}

Bool HyperFile::Close() {
  if (!open_) return false;
  open_ = false;
  if (mode_ == FILEOPEN::WRITE) {
    // A block left open would leave its length unpatched.
    if (!blockStarts_.empty()) Fail(FILEERROR::WRITE);
    // A stream that failed is not written at all, so no half-written file replaces a good one.
    if (!inMemory_ && error_ == FILEERROR::NONE && !WriteWholeFile(fileName_, memory_))
      Fail(FILEERROR::CLOSE);
  }
  if (mode_ == FILEOPEN::READ || !inMemory_) {
    memory_.clear();
    memory_.shrink_to_fit();
  }
  blockEnds_.clear();
  blockStarts_.clear();
  return error_ == FILEERROR::NONE;
}

void HyperFile::SetError(FILEERROR error) {
  error_ = error;
}

Int64 HyperFile::GetRemaining() const {
  if (!open_ || mode_ != FILEOPEN::READ) return 0;
  const Int64 end = blockEnds_.empty() ? static_cast<Int64>(memory_.size()) : blockEnds_.back();
  return end - position_;
}

// ---- raw access ----

Bool HyperFile::Fail(FILEERROR error) {
  if (error_ == FILEERROR::NONE) error_ = error;
  return false;
}

Bool HyperFile::WriteRaw(const void* data, Int size) {
  if (error_ != FILEERROR::NONE) return false;
  if (!open_ || mode_ != FILEOPEN::WRITE || size < 0 || (size > 0 && !data)) return Fail(FILEERROR::WRITE);
  const auto* first = static_cast<const UChar*>(data);
  memory_.insert(memory_.end(), first, first + size);
  position_ = static_cast<Int64>(memory_.size());
  return true;
}

Bool HyperFile::ReadRaw(void* data, Int size) {
  if (error_ != FILEERROR::NONE) return false;
  if (!open_ || mode_ != FILEOPEN::READ || size < 0 || (size > 0 && !data)) return Fail(FILEERROR::READ);
  if (size > GetRemaining()) return Fail(ShortageError(!blockEnds_.empty()));
  if (size > 0) std::memcpy(data, memory_.data() + position_, static_cast<size_t>(size));
  position_ += size;
  return true;
}

// ---- blocks ----

Bool HyperFile::BeginWriteBlock(Int32 id, Int32 level) {
  if (!WriteTag(kTagBlock)) return false;
  const Int64 lengthAt = position_;
  const Int64 unknownLength = 0;
  if (!WriteRaw(&unknownLength, sizeof(unknownLength)) || !WriteRaw(&id, sizeof(id)) ||
      !WriteRaw(&level, sizeof(level)))
    return false;
  blockStarts_.push_back(lengthAt);
  return true;
}

Bool HyperFile::EndWriteBlock() {
  if (error_ != FILEERROR::NONE) return false;
  if (blockStarts_.empty()) return Fail(FILEERROR::WRITE);
  const Int64 lengthAt = blockStarts_.back();
  blockStarts_.pop_back();
  const Int64 bodyLength = position_ - (lengthAt + kBlockHeadBytes);
  std::memcpy(memory_.data() + lengthAt, &bodyLength, sizeof(bodyLength));
  return true;
}

Bool HyperFile::BeginReadBlock(Int32* id, Int32* level) {
  Int64 bodyLength = 0;
  Int32 storedId = 0;
  Int32 storedLevel = 0;
  if (!ReadTag(kTagBlock) || !ReadRaw(&bodyLength, sizeof(bodyLength)) ||
      !ReadRaw(&storedId, sizeof(storedId)) || !ReadRaw(&storedLevel, sizeof(storedLevel)))
    return false;
  if (bodyLength < 0) return Fail(FILEERROR::WRONG_VALUE);
  if (bodyLength > GetRemaining()) return Fail(ShortageError(!blockEnds_.empty()));
  blockEnds_.push_back(position_ + bodyLength);
  if (id) *id = storedId;
  if (level) *level = storedLevel;
  return true;
}

Bool HyperFile::EndReadBlock() {
  if (error_ != FILEERROR::NONE) return false;
  if (!open_ || mode_ != FILEOPEN::READ || blockEnds_.empty()) return Fail(FILEERROR::READ);
  position_ = blockEnds_.back();
  blockEnds_.pop_back();
  return true;
}

Bool HyperFile::EndReadBlocksTo(Int32 depth) {
  if (depth < 0 || GetReadBlockDepth() < depth) return Fail(FILEERROR::READ);
  while (GetReadBlockDepth() > depth) {
    if (!EndReadBlock()) return false;
  }
  return true;
}
