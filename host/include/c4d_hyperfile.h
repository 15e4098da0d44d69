// Scene-file streams: a tagged little-endian binary format in which every value carries its kind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "c4d_gedata.h"

class BaseDocument;

enum class FILEERROR : Int32 {
  NONE = 0,
  OPEN = -1,
  CLOSE = -2,
  MEMORY = -3,
  RANGE = -4,
  READ = -5,
  WRITE = -6,
  WRONG_VALUE = -7,
  USERBREAK = -8,
};

enum class FILEOPEN : Int32 { READ = 1, WRITE = 2 };

// Element types of arrays.
enum class HYPERFILEARRAY : Int32 { CHAR = 1, WORD = 2, LONG = 3, LLONG = 4, SREAL = 5, LREAL = 6, REAL = 7 };

// The kinds of stored values, as PeekValue reports them (NONE: the stream or block has ended).
enum class HYPERFILEVALUE : Int32 {
  NONE = 0,
  INT16,
  UINT16,
  INT32,
  UINT32,
  INT64,
  FLOAT,
  FLOAT32,
  BOOL,
  CHAR,
  UCHAR,
  VECTOR,
  VECTOR32,
  MATRIX,
  STRING,
  FILENAME,
  TIME,
  MEMORY,
  ARRAY,
  CONTAINER,
  GEDATA,
  BLOCK,
};

// The head of a stored array.
struct HyperFileArrayHead {
  Int32 type = 0;
  Int32 elementSize = 0;
  Int32 count = 0;
};

enum class SCENEFILTER : Int32 { NONE = 0, OBJECTS = 1, MATERIALS = 2, MERGESCENE = 16 };
HOST_ENUM_FLAGS(SCENEFILTER)

class HyperFile {
 public:
  HyperFile();
  ~HyperFile();
  HyperFile(const HyperFile&) = delete;
  HyperFile& operator=(const HyperFile&) = delete;

  static HyperFile* Alloc();
  static void Free(HyperFile*& hf);

  // Opens a file; ident is written after the header and must match on reading.
  Bool Open(Int32 ident, const Filename& name, FILEOPEN mode);
  // Opens an in-memory stream: for writing (bytes == nullptr) or over a copy of bytes for reading.
  Bool OpenMemory(Int32 ident, const std::vector<UChar>* bytes);
  Bool Close();
  // The bytes written to an in-memory stream.
  const std::vector<UChar>& GetMemory() const { return memory_; }

  BaseDocument* GetDocument() const { return document_; }
  void SetDocument(BaseDocument* doc) { document_ = doc; }
  // What the host reads or writes the stream for (MERGESCENE while a scene file is merged).
  SCENEFILTER GetFilterFlags() const { return filterFlags_; }
  void SetFilterFlags(SCENEFILTER flags) { filterFlags_ = flags; }
  FILEERROR GetError() const { return error_; }
  void SetError(FILEERROR error);
  Int64 GetPosition() const { return position_; }
  // Bytes left before the end of the stream, or of the block being read.
  Int64 GetRemaining() const;

  Bool WriteInt16(Int16 v);
  Bool WriteUInt16(UInt16 v);
  Bool WriteInt32(Int32 v);
  Bool WriteUInt32(UInt32 v);
  Bool WriteInt64(Int64 v);
  Bool WriteFloat(Float v);
  Bool WriteFloat32(Float32 v);
  Bool WriteBool(Bool v);
  Bool WriteChar(Char v);
  Bool WriteUChar(UChar v);
  Bool WriteVector(const Vector& v);
  Bool WriteVector32(const Vector32& v);
  Bool WriteMatrix(const Matrix& v);
  Bool WriteString(const String& v);
  Bool WriteFilename(const Filename& v);
  Bool WriteTime(const BaseTime& v);
  Bool WriteMemory(const void* data, Int size);
  Bool WriteArray(const void* data, HYPERFILEARRAY type, Int32 elementSize, Int32 count);
  Bool WriteContainer(const BaseContainer& v);
  Bool WriteGeData(const GeData& v);

  Bool ReadInt16(Int16* v);
  Bool ReadUInt16(UInt16* v);
  Bool ReadInt32(Int32* v);
  Bool ReadUInt32(UInt32* v);
  Bool ReadInt64(Int64* v);
  Bool ReadFloat(Float* v);
  Bool ReadFloat32(Float32* v);
  Bool ReadBool(Bool* v);
  Bool ReadChar(Char* v);
  Bool ReadUChar(UChar* v);
  Bool ReadVector(Vector* v);
  Bool ReadVector32(Vector32* v);
  Bool ReadMatrix(Matrix* v);
  Bool ReadString(String* v);
  Bool ReadFilename(Filename* v);
  Bool ReadTime(BaseTime* v);
  // Reads a memory block into a vector (its size is checked against what the stream holds).
  Bool ReadMemory(std::vector<UChar>* data);
  // Reads an array into data, which has room for count elements of elementSize bytes; the stored
  // type, element size and count must match.
  Bool ReadArray(void* data, HYPERFILEARRAY type, Int32 elementSize, Int32 count);
  Bool ReadContainer(BaseContainer* v, Bool flush = true);
  Bool ReadGeData(GeData* v);

  // The kind of the next value (and the head of an array) without reading it, for tools that list a
  // stream's values; NONE at the end of the stream or of the block being read.
  Bool PeekValue(HYPERFILEVALUE* kind, HyperFileArrayHead* array = nullptr);

  // Blocks: a length-prefixed run of values that a reader can skip or confine itself to.
  Bool BeginWriteBlock(Int32 id, Int32 level);
  Bool EndWriteBlock();
  // Reads a block head; reads then stop at the block's end until EndReadBlock, which skips
  // whatever the block still holds.
  Bool BeginReadBlock(Int32* id, Int32* level);
  Bool EndReadBlock();

 private:
  Bool WriteTag(UChar tag);
  Bool ReadTag(UChar tag);
  Bool WriteRaw(const void* data, Int size);
  Bool ReadRaw(void* data, Int size);
  // A value stored as its bytes behind its tag.
  template <typename T>
  Bool WritePlain(UChar tag, const T& v) {
    return WriteTag(tag) && WriteRaw(&v, sizeof(v));
  }
  template <typename T>
  Bool ReadPlain(UChar tag, T* v) {
    T value{};
    if (!ReadTag(tag) || !ReadRaw(&value, sizeof(value))) return false;
    if (v) *v = value;
    return true;
  }
  Bool Fail(FILEERROR error);

  // The whole stream: read at Open, written at Close (unless it lives in memory only).
  std::vector<UChar> memory_;
  Filename fileName_;
  Bool inMemory_ = false;
  FILEOPEN mode_ = FILEOPEN::READ;
  Bool open_ = false;
  Int64 position_ = 0;
  std::vector<Int64> blockEnds_;    // while reading: the end of each open block
  std::vector<Int64> blockStarts_;  // while writing: where each open block's length is patched in
  FILEERROR error_ = FILEERROR::NONE;
  Int32 readNesting_ = 0;  // values being read inside one another
  BaseDocument* document_ = nullptr;
  SCENEFILTER filterFlags_ = SCENEFILTER::NONE;
};

// Reads a scene file into a new document (not yet among the open documents). On failure answers
// nullptr, leaves nothing behind and describes the problem in *errorText when given.
BaseDocument* LoadDocument(const Filename& name, SCENEFILTER flags, String* errorText);
// Merges a scene file into a document: the file's objects join the document's top level after its
// own, and the file's scene-hook data is read into the document's hooks with MERGESCENE among the
// stream's filter flags (each hook adds what it reads to what it holds). The file's document values
// and render settings are not taken. On failure the document keeps none of the file's objects.
Bool MergeDocument(BaseDocument* doc, const Filename& name, SCENEFILTER flags, String* errorText = nullptr);
// Writes a document with its objects, render settings and every scene hook's data.
Bool SaveDocument(BaseDocument* doc, const Filename& name, String* errorText = nullptr);
