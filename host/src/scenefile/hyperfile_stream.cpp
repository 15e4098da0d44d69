// The scene-file stream's bytes: opening and closing a file or memory stream, its header, raw reads
// and writes, positions and blocks.
#include "c4d_hyperfile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "byte_stream.h"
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

// The header as it is written: magic, format version and ident.
std::vector<UChar> Header(Int32 ident) {
  std::vector<UChar> bytes;
  const auto append = [&bytes](const void* data, size_t size) {
    const auto* first = static_cast<const UChar*>(data);
    bytes.insert(bytes.end(), first, first + size);
  };
  append(kMagic, sizeof(kMagic));
  append(&kFormatVersion, sizeof(kFormatVersion));
  append(&ident, sizeof(ident));
  return bytes;
}

// Checks the first bytes of a stream (as many as it holds, up to the header's size).
FILEERROR CheckHeader(const UChar* bytes, Int64 size, Int32 ident) {
  const auto magicBytes = static_cast<size_t>(std::min<Int64>(size, sizeof(kMagic)));
  if (!std::equal(bytes, bytes + magicBytes, kMagic)) return FILEERROR::WRONG_VALUE;
  if (size < kHeaderSize) return FILEERROR::READ;
  UInt32 version = 0;
  Int32 storedIdent = 0;
  std::memcpy(&version, bytes + sizeof(kMagic), sizeof(version));
  std::memcpy(&storedIdent, bytes + sizeof(kMagic) + sizeof(version), sizeof(storedIdent));
  if (version != kFormatVersion || storedIdent != ident) return FILEERROR::WRONG_VALUE;
  return FILEERROR::NONE;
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

void HyperFile::Reset(FILEOPEN mode, Bool inMemory) {
  if (open_) Close();
  inMemory_ = inMemory;
  bytes_ = std::make_unique<hostinternal::ByteStream>();
  blockEnds_.clear();
  blockStarts_.clear();
  error_ = FILEERROR::NONE;
  mode_ = mode;
}

Bool HyperFile::Open(Int32 ident, const Filename& name, FILEOPEN mode) {
  Reset(mode, false);
  const std::string path = name.GetString().GetStdString();
  if (mode == FILEOPEN::WRITE) {
    if (!bytes_->CreateFileForWriting(path)) return Fail(FILEERROR::OPEN);
    return Begin(ident);
  }
  if (!bytes_->OpenFileForReading(path)) return Fail(FILEERROR::OPEN);
  UChar header[kHeaderSize] = {};
  const Int64 headerBytes = std::min(bytes_->GetSize(), kHeaderSize);
  if (!bytes_->Read(header, headerBytes)) return Fail(FILEERROR::READ);
  if (const FILEERROR headerError = CheckHeader(header, headerBytes, ident); headerError != FILEERROR::NONE)
    return Fail(headerError);
  open_ = true;
  return true;
}

Bool HyperFile::OpenMemory(Int32 ident, const std::vector<UChar>* bytes) {
  Reset(bytes ? FILEOPEN::READ : FILEOPEN::WRITE, true);
  if (!bytes) {
    bytes_->OpenMemoryForWriting();
    return Begin(ident);
  }
  const auto size = static_cast<Int64>(bytes->size());
  if (const FILEERROR headerError = CheckHeader(bytes->data(), size, ident); headerError != FILEERROR::NONE)
    return Fail(headerError);
  bytes_->OpenMemoryForReading(*bytes);
  bytes_->Seek(kHeaderSize);
  open_ = true;
  return true;
}

Bool HyperFile::Begin(Int32 ident) {
  const std::vector<UChar> header = Header(ident);
  if (!bytes_->Write(header.data(), static_cast<Int64>(header.size()))) return Fail(FILEERROR::WRITE);
  open_ = true;
  return true;
}

Bool HyperFile::Close() {
  if (!open_) return false;
  open_ = false;
  if (mode_ == FILEOPEN::WRITE) {
    // A block left open would leave its length unpatched.
    if (!blockStarts_.empty()) Fail(FILEERROR::WRITE);
    // A file is written beside its target and moved over it only when everything went well, so a
    // failed stream never replaces a good file.
    if (!inMemory_ && error_ == FILEERROR::NONE && !bytes_->Commit()) Fail(FILEERROR::CLOSE);
  }
  // A memory stream keeps what was written to it; everything else is let go.
  if (mode_ == FILEOPEN::READ || !inMemory_) bytes_.reset();
  blockEnds_.clear();
  blockStarts_.clear();
  return error_ == FILEERROR::NONE;
}

const std::vector<UChar>& HyperFile::GetMemory() const {
  static const std::vector<UChar> kNone;
  return bytes_ ? bytes_->GetMemory() : kNone;
}

void HyperFile::SetError(FILEERROR error) {
  error_ = error;
}

Int64 HyperFile::GetPosition() const {
  return bytes_ ? bytes_->GetPosition() : 0;
}

Int64 HyperFile::GetRemaining() const {
  if (!open_ || mode_ != FILEOPEN::READ) return 0;
  const Int64 end = blockEnds_.empty() ? bytes_->GetSize() : blockEnds_.back();
  return end - bytes_->GetPosition();
}

// ---- raw access ----

Bool HyperFile::Fail(FILEERROR error) {
  if (error_ == FILEERROR::NONE) error_ = error;
  return false;
}

Bool HyperFile::WriteRaw(const void* data, Int size) {
  if (error_ != FILEERROR::NONE) return false;
  if (!open_ || mode_ != FILEOPEN::WRITE || size < 0 || (size > 0 && !data)) return Fail(FILEERROR::WRITE);
  if (size > 0 && !bytes_->Write(data, size)) return Fail(FILEERROR::WRITE);
  return true;
}

Bool HyperFile::ReadRaw(void* data, Int size) {
  if (error_ != FILEERROR::NONE) return false;
  if (!open_ || mode_ != FILEOPEN::READ || size < 0 || (size > 0 && !data)) return Fail(FILEERROR::READ);
  if (size > GetRemaining()) return Fail(ShortageError(!blockEnds_.empty()));
  // The file may have changed since it was opened.
  if (size > 0 && !bytes_->Read(data, size)) return Fail(FILEERROR::READ);
  return true;
}

// ---- blocks ----

Bool HyperFile::BeginWriteBlock(Int32 id, Int32 level) {
  if (!WriteTag(kTagBlock)) return false;
  const Int64 lengthAt = GetPosition();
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
  const Int64 bodyLength = GetPosition() - (lengthAt + kBlockHeadBytes);
  if (!bytes_->Patch(lengthAt, &bodyLength, sizeof(bodyLength))) return Fail(FILEERROR::WRITE);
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
  blockEnds_.push_back(GetPosition() + bodyLength);
  if (id) *id = storedId;
  if (level) *level = storedLevel;
  return true;
}

Bool HyperFile::EndReadBlock() {
  if (error_ != FILEERROR::NONE) return false;
  if (!open_ || mode_ != FILEOPEN::READ || blockEnds_.empty()) return Fail(FILEERROR::READ);
  bytes_->Seek(blockEnds_.back());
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
