// The scene-file stream's values: kind tags, plain values, memory, arrays, containers and GeData.
#include <algorithm>
#include <cstring>

#include "c4d_customdata.h"
#include "c4d_hyperfile.h"
#include "c4d_nodes.h"
#include "generated/particle_links.h"
#include "host_internal.h"
#include "object_order.h"
#include "stream_tags.h"

using namespace scenestream;

namespace {

// Smallest stored container entry: its id, the value's tag and its kind.
constexpr Int64 kMinContainerEntryBytes = sizeof(Int32) + 1 + sizeof(Int32);

// Containers get room for at most this many entries before their entries are read.
constexpr Int32 kMaxReservedEntries = 1 << 20;

// Values nest (containers in containers, links in custom data); a damaged file must not nest them
// deep enough to exhaust the stack.
constexpr Int32 kMaxNesting = 100;

// Counts how deeply ReadGeData calls are active on one stream. Construction adds a level and
// destruction removes it, so every return path gives its level back.
class NestingScope {
 public:
  explicit NestingScope(Int32& depth) : depth_(depth) { ++depth_; }
  ~NestingScope() { --depth_; }
  NestingScope(const NestingScope&) = delete;
  NestingScope& operator=(const NestingScope&) = delete;
  // The limit is passed on the 101st nested level, so 100 levels are still accepted.
  Bool TooDeep() const { return depth_ > kMaxNesting; }

 private:
  // Refers to the stream's own counter, so nested calls through containers and custom data all add
  // to one count.
  Int32& depth_;
};

// The byte width of each array element type. WriteArray requires the caller's elementSize to equal
// this width.
Int32 NaturalElementSize(HYPERFILEARRAY type) {
  switch (type) {
    case HYPERFILEARRAY::CHAR:
      return 1;
    case HYPERFILEARRAY::WORD:
      return 2;
    case HYPERFILEARRAY::LONG:
    case HYPERFILEARRAY::SREAL:
      return 4;
    case HYPERFILEARRAY::LLONG:
    case HYPERFILEARRAY::LREAL:
    case HYPERFILEARRAY::REAL:
      return 8;
  }
  // A type value outside the switch gives 0. WriteArray then rejects it, because elementSize must
  // be positive and equal to this width.
  return 0;
}

// The index of a link's target among the document's objects (depth-first pre-order), looked up in
// the order a save keeps, else among the objects the document holds now; a particle group of the
// document's particle system as hostinternal::kFirstGroupLink minus its place among the groups; else -1.
Int32 LinkTargetIndex(const GeData& link, BaseDocument* doc, const hostinternal::ObjectOrder* order) {
  // Without a document, or without a link target, the link is stored as -1.
  const BaseList2D* target = doc ? link.GetLink() : nullptr;
  if (!target) return -1;
  // When no saved order is given, a fresh ObjectOrder is built from the document on each call.
  const Int32 index = order ? order->IndexOf(target) : hostinternal::ObjectOrder(doc).IndexOf(target);
  if (index >= 0) return index;
  const Int32 group = hostinternal::ParticleGroupIndex(doc, target);
  // Group 0 becomes kFirstGroupLink and group 2 becomes kFirstGroupLink - 2, so group links count
  // down from kFirstGroupLink.
  return group >= 0 ? hostinternal::kFirstGroupLink - group : -1;
}

// Reads a value with one of the stream's typed readers into a GeData.
template <typename T>
Bool ReadValueInto(HyperFile& hf, Bool (HyperFile::*read)(T*), GeData* out) {
  // out is assigned only after a successful read, so a failed read leaves it untouched.
  T value{};
  if (!(hf.*read)(&value)) return false;
  *out = GeData(value);
  return true;
}

}  // namespace

// Every value starts with a one-byte kind tag that the matching reader checks.
Bool HyperFile::WriteTag(UChar tag) {
  return WriteRaw(&tag, 1);
}

Bool HyperFile::ReadTag(UChar tag) {
  UChar stored = 0;
  if (!ReadRaw(&stored, 1)) return false;
  // A different tag records WRONG_VALUE and returns false, because Fail always returns false.
  return stored == tag || Fail(FILEERROR::WRONG_VALUE);
}

// ---- plain values ----

Bool HyperFile::WriteInt16(Int16 v) {
  return WritePlain(kTagInt16, v);
}
Bool HyperFile::WriteUInt16(UInt16 v) {
  return WritePlain(kTagUInt16, v);
}
Bool HyperFile::WriteInt32(Int32 v) {
  return WritePlain(kTagInt32, v);
}
Bool HyperFile::WriteUInt32(UInt32 v) {
  return WritePlain(kTagUInt32, v);
}
Bool HyperFile::WriteInt64(Int64 v) {
  return WritePlain(kTagInt64, v);
}
Bool HyperFile::WriteFloat(Float v) {
  return WritePlain(kTagFloat, v);
}
Bool HyperFile::WriteFloat32(Float32 v) {
  return WritePlain(kTagFloat32, v);
}
Bool HyperFile::WriteChar(Char v) {
  return WritePlain(kTagChar, v);
}
Bool HyperFile::WriteUChar(UChar v) {
  return WritePlain(kTagUChar, v);
}

Bool HyperFile::WriteBool(Bool v) {
  // Stored as one byte, 0 or 1. ReadBool rejects any other byte.
  const UChar stored = v ? 1 : 0;
  return WriteTag(kTagBool) && WriteRaw(&stored, 1);
}

Bool HyperFile::WriteVector(const Vector& v) {
  const Float xyz[3] = {v.x, v.y, v.z};
  return WriteTag(kTagVector) && WriteRaw(xyz, sizeof(xyz));
}

Bool HyperFile::WriteVector32(const Vector32& v) {
  const Float32 xyz[3] = {v.x, v.y, v.z};
  return WriteTag(kTagVector32) && WriteRaw(xyz, sizeof(xyz));
}

Bool HyperFile::WriteMatrix(const Matrix& v) {
  // The offset comes first, then v1, v2 and v3, three components each. ReadMatrix takes the twelve
  // values back in this order.
  const Float m[12] = {v.off.x, v.off.y, v.off.z, v.v1.x, v.v1.y, v.v1.z,
                       v.v2.x,  v.v2.y,  v.v2.z,  v.v3.x, v.v3.y, v.v3.z};
  return WriteTag(kTagMatrix) && WriteRaw(m, sizeof(m));
}

Bool HyperFile::WriteString(const String& v) {
  const std::string& text = v.GetStdString();
  // A string is its own tag followed by a memory record, which is a memory tag, an Int64 length
  // and the bytes.
  return WriteTag(kTagString) && WriteMemory(text.data(), static_cast<Int>(text.size()));
}

Bool HyperFile::WriteFilename(const Filename& v) {
  // A filename nests three tags: filename, string, then memory.
  return WriteTag(kTagFilename) && WriteString(v.GetString());
}

Bool HyperFile::WriteTime(const BaseTime& v) {
  // Time is stored as its seconds value, as one Float.
  const Float seconds = v.Get();
  return WriteTag(kTagTime) && WriteRaw(&seconds, sizeof(seconds));
}

Bool HyperFile::WriteMemory(const void* data, Int size) {
  // A negative size fails before the tag is written.
  if (size < 0) return Fail(FILEERROR::WRITE);
  const Int64 stored = size;
  // The length is always stored as Int64, whatever the width of Int on the host.
  return WriteTag(kTagMemory) && WriteRaw(&stored, sizeof(stored)) && WriteRaw(data, size);
}

Bool HyperFile::WriteArray(const void* data, HYPERFILEARRAY type, Int32 elementSize, Int32 count) {
  // The element size must match the type exactly, for example LREAL with 8. Other sizes are
  // rejected rather than converted.
  if (elementSize <= 0 || elementSize != NaturalElementSize(type) || count < 0)
    return Fail(FILEERROR::WRONG_VALUE);
  const auto typeCode = static_cast<Int32>(type);
  return WriteTag(kTagArray) && WriteRaw(&typeCode, sizeof(typeCode)) &&
         WriteRaw(&elementSize, sizeof(elementSize)) && WriteRaw(&count, sizeof(count)) &&
         WriteRaw(data, Int64(elementSize) * count);
}

Bool HyperFile::ReadInt16(Int16* v) {
  return ReadPlain(kTagInt16, v);
}

Bool HyperFile::ReadUInt16(UInt16* v) {
  return ReadPlain(kTagUInt16, v);
}

Bool HyperFile::ReadInt32(Int32* v) {
  return ReadPlain(kTagInt32, v);
}

Bool HyperFile::ReadUInt32(UInt32* v) {
  return ReadPlain(kTagUInt32, v);
}

Bool HyperFile::ReadInt64(Int64* v) {
  return ReadPlain(kTagInt64, v);
}

Bool HyperFile::ReadFloat(Float* v) {
  return ReadPlain(kTagFloat, v);
}

Bool HyperFile::ReadFloat32(Float32* v) {
  return ReadPlain(kTagFloat32, v);
}

Bool HyperFile::ReadBool(Bool* v) {
  UChar stored = 0;
  if (!ReadTag(kTagBool) || !ReadRaw(&stored, 1)) return false;
  // Only 0 and 1 are accepted, which mirrors WriteBool.
  if (stored > 1) return Fail(FILEERROR::WRONG_VALUE);
  // A null pointer still consumes the value from the stream, which lets callers skip it.
  if (v) *v = stored == 1;
  return true;
}

Bool HyperFile::ReadChar(Char* v) {
  return ReadPlain(kTagChar, v);
}

Bool HyperFile::ReadUChar(UChar* v) {
  return ReadPlain(kTagUChar, v);
}

Bool HyperFile::ReadVector(Vector* v) {
  Float xyz[3] = {};
  if (!ReadTag(kTagVector) || !ReadRaw(xyz, sizeof(xyz))) return false;
  if (v) *v = Vector(xyz[0], xyz[1], xyz[2]);
  return true;
}

Bool HyperFile::ReadVector32(Vector32* v) {
  Float32 xyz[3] = {};
  if (!ReadTag(kTagVector32) || !ReadRaw(xyz, sizeof(xyz))) return false;
  if (v) *v = Vector32(xyz[0], xyz[1], xyz[2]);
  return true;
}

Bool HyperFile::ReadMatrix(Matrix* v) {
  Float m[12] = {};
  if (!ReadTag(kTagMatrix) || !ReadRaw(m, sizeof(m))) return false;
  if (v) {
    *v = Matrix(Vector(m[0], m[1], m[2]), Vector(m[3], m[4], m[5]), Vector(m[6], m[7], m[8]),
                Vector(m[9], m[10], m[11]));
  }
  return true;
}

Bool HyperFile::ReadString(String* v) {
  std::vector<UChar> bytes;
  if (!ReadTag(kTagString) || !ReadMemory(&bytes)) return false;
  if (v) *v = String(std::string(bytes.begin(), bytes.end()));
  return true;
}

Bool HyperFile::ReadFilename(Filename* v) {
  String path;
  if (!ReadTag(kTagFilename) || !ReadString(&path)) return false;
  if (v) *v = Filename(path);
  return true;
}

Bool HyperFile::ReadTime(BaseTime* v) {
  Float seconds = 0.0;
  if (!ReadTag(kTagTime) || !ReadRaw(&seconds, sizeof(seconds))) return false;
  if (v) *v = BaseTime(seconds);
  return true;
}

Bool HyperFile::ReadMemory(std::vector<UChar>* data) {
  Int64 size = 0;
  if (!ReadTag(kTagMemory) || !ReadRaw(&size, sizeof(size))) return false;
  if (size < 0) return Fail(FILEERROR::WRONG_VALUE);
  // The stored size is checked before anything is allocated for it.
  if (size > GetRemaining()) return Fail(ShortageError(!blockEnds_.empty()));
  std::vector<UChar> bytes(static_cast<size_t>(size));
  if (!ReadRaw(bytes.data(), size)) return false;
  // data is replaced only when the whole record has been read.
  if (data) *data = std::move(bytes);
  return true;
}

Bool HyperFile::ReadArray(void* data, HYPERFILEARRAY type, Int32 elementSize, Int32 count) {
  Int32 storedType = 0;
  Int32 storedSize = 0;
  Int32 storedCount = 0;
  if (!ReadTag(kTagArray) || !ReadRaw(&storedType, sizeof(storedType)) ||
      !ReadRaw(&storedSize, sizeof(storedSize)) || !ReadRaw(&storedCount, sizeof(storedCount)))
    return false;
  // The stored type, size and count must equal what the caller expects. No conversion or partial
  // read is done.
  if (storedType != static_cast<Int32>(type) || storedSize != elementSize || storedCount != count ||
      elementSize <= 0 || count < 0)
    return Fail(FILEERROR::WRONG_VALUE);
  // The byte count is computed in Int64 for the same reason as in WriteArray.
  return ReadRaw(data, Int64(elementSize) * count);
}

// ---- containers and parameter values ----

Bool HyperFile::WriteContainer(const BaseContainer& v) {
  const Int32 id = v.GetId();
  const Int32 count = v.GetCount();
  // Layout: tag, container id, entry count, then for each entry its Int32 id followed by a full
  // GeData record.
  if (!WriteTag(kTagContainer) || !WriteRaw(&id, sizeof(id)) || !WriteRaw(&count, sizeof(count)))
    return false;
  for (const auto& [entryId, value] : v) {
    if (!WriteRaw(&entryId, sizeof(entryId)) || !WriteGeData(value)) return false;
  }
  return true;
}

Bool HyperFile::ReadContainer(BaseContainer* v, Bool flush) {
  Int32 id = 0;
  Int32 count = 0;
  if (!ReadTag(kTagContainer) || !ReadRaw(&id, sizeof(id)) || !ReadRaw(&count, sizeof(count))) return false;
  if (count < 0) return Fail(FILEERROR::WRONG_VALUE);
  // Each entry needs at least 9 bytes, so with 90 bytes left a count above 10 fails before the
  // loop.
  if (count > GetRemaining() / kMinContainerEntryBytes) return Fail(ShortageError(!blockEnds_.empty()));
  BaseContainer read(id);
  // Room for the entries up front, as far as a damaged count cannot make that a burden: the count is
  // bounded by what the stream still holds, and the room by kMaxReservedEntries.
  read.Reserve(static_cast<size_t>(std::min(count, kMaxReservedEntries)));
  for (Int32 i = 0; i < count; ++i) {
    Int32 entryId = 0;
    GeData value;
    // Each entry's value is parsed fully, including nested containers and custom data, before the
    // next id is read.
    if (!ReadRaw(&entryId, sizeof(entryId)) || !ReadGeData(&value)) return false;
    // Every id is stored once; a repeated one would silently drop the earlier value.
    if (read.GetDataPointer(entryId)) return Fail(FILEERROR::WRONG_VALUE);
    read.SetData(entryId, std::move(value));
  }
  // A null target still parses and checks the whole container.
  if (!v) return true;
  // flush replaces the whole container. Otherwise the stored id is taken, entries with read ids
  // are overwritten, and all other entries are kept.
  if (flush) {
    *v = std::move(read);
  } else {
    v->SetId(id);
    for (auto& [entryId, value] : read)
      v->SetData(entryId, std::move(value));
  }
  return true;
}

Bool HyperFile::WriteGeData(const GeData& v) {
  const Int32 type = v.GetType();
  // Layout: GeData tag, Int32 type, then the value with its own typed writer and tag.
  if (!WriteTag(kTagGeData) || !WriteRaw(&type, sizeof(type))) return false;
  switch (type) {
    case DA_NIL:
      return true;
    case DA_LONG:
      return WriteInt32(v.GetInt32());
    case DA_LLONG:
      return WriteInt64(v.GetInt64());
    case DA_REAL:
      return WriteFloat(v.GetFloat());
    case DA_BOOL:
      return WriteBool(v.GetBool());
    case DA_VECTOR:
      return WriteVector(v.GetVector());
    case DA_MATRIX:
      return WriteMatrix(v.GetMatrix());
    case DA_STRING:
      return WriteString(v.GetString());
    case DA_FILENAME:
      return WriteFilename(v.GetFilename());
    case DA_TIME:
      return WriteTime(v.GetTime());
    case DA_CONTAINER:
      return WriteContainer(*v.GetContainer());
    case DA_ALIASLINK:
      // A link is stored as an Int32 index, with -1 when there is no resolvable target.
      return WriteInt32(LinkTargetIndex(v, document_, objectOrder_));
    default:
      break;
  }
  // Custom data writes itself inside a block, so a reader can confine it.
  const CustomDataType* custom = v.GetCustomDataType(type);
  if (!custom) return Fail(FILEERROR::WRONG_VALUE);
  // The block id is the data type and the level is 0. ReadGeData checks the block id against the
  // stored type.
  if (!BeginWriteBlock(type, 0)) return false;
  if (!custom->WriteData(*this)) return Fail(FILEERROR::WRITE);
  return EndWriteBlock();
}

Bool HyperFile::ReadGeData(GeData* v) {
  // Every ReadGeData, including those reached through containers and custom data, adds a nesting
  // level.
  const NestingScope nesting(readNesting_);
  // Fails before any byte is read.
  if (nesting.TooDeep()) return Fail(FILEERROR::WRONG_VALUE);
  Int32 type = 0;
  if (!ReadTag(kTagGeData) || !ReadRaw(&type, sizeof(type))) return false;
  // The value is read into a local, so v is untouched when any step fails.
  GeData read;
  switch (type) {
    case DA_NIL:
      break;
    case DA_LONG:
      if (!ReadValueInto(*this, &HyperFile::ReadInt32, &read)) return false;
      break;
    case DA_LLONG:
      if (!ReadValueInto(*this, &HyperFile::ReadInt64, &read)) return false;
      break;
    case DA_REAL:
      if (!ReadValueInto(*this, &HyperFile::ReadFloat, &read)) return false;
      break;
    case DA_BOOL:
      if (!ReadValueInto(*this, &HyperFile::ReadBool, &read)) return false;
      break;
    case DA_VECTOR:
      if (!ReadValueInto(*this, &HyperFile::ReadVector, &read)) return false;
      break;
    case DA_MATRIX:
      if (!ReadValueInto(*this, &HyperFile::ReadMatrix, &read)) return false;
      break;
    case DA_STRING:
      if (!ReadValueInto(*this, &HyperFile::ReadString, &read)) return false;
      break;
    case DA_FILENAME:
      if (!ReadValueInto(*this, &HyperFile::ReadFilename, &read)) return false;
      break;
    case DA_TIME:
      if (!ReadValueInto(*this, &HyperFile::ReadTime, &read)) return false;
      break;
    case DA_CONTAINER: {
      BaseContainer bc;
      if (!ReadContainer(&bc)) return false;
      read = GeData(bc);
      break;
    }
    case DA_ALIASLINK: {
      Int32 index = 0;
      if (!ReadInt32(&index)) return false;
      // The target is found once every object (a group: the particle system) has been read.
      read.SetLinkValue(LinkValue{0, index});
      break;
    }
    default: {
      Int32 blockId = 0;
      Int32 level = 0;
      // The block bounds the custom data's reads: GetRemaining stops at the block's end, so
      // ReadData cannot run past it.
      if (!BeginReadBlock(&blockId, &level)) return false;
      std::unique_ptr<CustomDataType> custom = MakeCustomData(type);
      // The block's id must equal the stored type, and the type must be one MakeCustomData can
      // create.
      if (blockId != type || !custom) return Fail(FILEERROR::WRONG_VALUE);
      if (!custom->ReadData(*this)) return Fail(FILEERROR::WRONG_VALUE);
      // EndReadBlock seeks to the block's end, so bytes that ReadData left unread are skipped.
      if (!EndReadBlock()) return false;
      read = GeData(type, *custom);
      break;
    }
  }
  if (v) *v = std::move(read);
  return true;
}
