// Reading back the sequence of values a scene stream holds, whatever they are: for tests and tools
// that check a stream's exact layout.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "c4d_hyperfile.h"
#include "host/hostctl.h"
#include "host_internal.h"

// Reports the kind of the next value without reading it, and for an array also its head. At the
// end of the data the kind stays NONE, and the result is true unless the stream has already
// failed.
Bool HyperFile::PeekValue(HYPERFILEVALUE* kind, HyperFileArrayHead* array) {
  if (kind) *kind = HYPERFILEVALUE::NONE;
  if (GetRemaining() <= 0) return error_ == FILEERROR::NONE;
  const Int64 start = position_;
  UChar tag = 0;
  HyperFileArrayHead head;
  Bool read = ReadRaw(&tag, 1);
  // An array's type, element size and count follow its tag. Peeking them lets a caller size the
  // array before reading it.
  if (read && tag == static_cast<UChar>(HYPERFILEVALUE::ARRAY))
    read = ReadRaw(&head.type, sizeof(head.type)) && ReadRaw(&head.elementSize, sizeof(head.elementSize)) &&
           ReadRaw(&head.count, sizeof(head.count));
  // The position is restored before read is checked, so a failed peek also leaves the stream where
  // it was.
  position_ = start;
  if (!read) return false;
  // The tag byte is cast straight to the enum. A byte that matches no case goes on to ReadValue
  // and fails there.
  if (kind) *kind = static_cast<HYPERFILEVALUE>(tag);
  if (array) *array = head;
  return true;
}

namespace {

std::string Number(Float value) {
  char text[32];
  // Seventeen significant digits keep a double distinguishable from its neighbours; for example,
  // 0.1 prints as 0.10000000000000001.
  std::snprintf(text, sizeof(text), "%.17g", value);
  return text;
}

std::string VectorText(const Vector& v) {
  return Number(v.x) + " " + Number(v.y) + " " + Number(v.z);
}

template <typename T>
std::string IntegerText(T value) {
  return std::to_string(value);
}

// Reads one value of a plain kind with the stream's reader for it and describes it.
template <typename T, typename Describe>
Bool ReadAndDescribe(HyperFile& hf, Bool (HyperFile::*read)(T*), const char* name, Describe describe,
                     std::string& text) {
  // text is set only when the read succeeds. For example, an Int32 of 7 becomes "Int32 7".
  T value{};
  if (!(hf.*read)(&value)) return false;
  text = std::string(name) + " " + describe(value);
  return true;
}

// Builds a flat list of values in which each block is bracketed by a Block entry and an EndBlock
// entry of kind NONE. Nesting comes from TraceRun and TraceBlock calling each other.
class Tracer {
 public:
  explicit Tracer(HyperFile& hf) : hf_(hf) {}

  // Lists values until the stream or the current block ends; false at the first it cannot read.
  Bool TraceRun() {
    for (;;) {
      HYPERFILEVALUE kind = HYPERFILEVALUE::NONE;
      HyperFileArrayHead array;
      if (!hf_.PeekValue(&kind, &array)) return false;
      // NONE means the data or the current block has ended.
      if (kind == HYPERFILEVALUE::NONE) return true;
      if (kind == HYPERFILEVALUE::BLOCK) {
        // Blocks are not read as values: their contents are traced one level deeper.
        if (!TraceBlock()) return false;
        continue;
      }
      std::string text;
      if (!ReadValue(kind, array, text)) return false;
      values_.push_back({kind, text});
    }
  }

  // Also called after a failed run, so the values before the failure are returned.
  std::vector<hostctl::TracedValue> Take() { return std::move(values_); }

 private:
  Bool TraceBlock() {
    Int32 id = 0;
    Int32 level = 0;
    if (!hf_.BeginReadBlock(&id, &level)) return false;
    // Records the id and level, for example "Block 5 0".
    values_.push_back({HYPERFILEVALUE::BLOCK, "Block " + IntegerText(id) + " " + IntegerText(level)});
    if (!TraceRun()) return false;
    // Recorded before EndReadBlock, so it appears even when closing the block fails.
    values_.push_back({HYPERFILEVALUE::NONE, "EndBlock"});
    return hf_.EndReadBlock();
  }

  Bool ReadValue(HYPERFILEVALUE kind, const HyperFileArrayHead& array, std::string& text) {
    // One generic lambda serves every integer kind.
    const auto integer = [](auto v) { return IntegerText(v); };
    switch (kind) {
      case HYPERFILEVALUE::INT16:
        return ReadAndDescribe(hf_, &HyperFile::ReadInt16, "Int16", integer, text);
      case HYPERFILEVALUE::UINT16:
        return ReadAndDescribe(hf_, &HyperFile::ReadUInt16, "UInt16", integer, text);
      case HYPERFILEVALUE::INT32:
        return ReadAndDescribe(hf_, &HyperFile::ReadInt32, "Int32", integer, text);
      case HYPERFILEVALUE::UINT32:
        return ReadAndDescribe(hf_, &HyperFile::ReadUInt32, "UInt32", integer, text);
      case HYPERFILEVALUE::INT64:
        return ReadAndDescribe(hf_, &HyperFile::ReadInt64, "Int64", integer, text);
      case HYPERFILEVALUE::FLOAT:
        return ReadAndDescribe(hf_, &HyperFile::ReadFloat, "Float", Number, text);
      case HYPERFILEVALUE::FLOAT32:
        return ReadAndDescribe(
            hf_, &HyperFile::ReadFloat32, "Float32", [](Float32 v) { return Number(v); }, text);
      case HYPERFILEVALUE::BOOL:
        return ReadAndDescribe(
            hf_, &HyperFile::ReadBool, "Bool", [](Bool v) { return std::string(v ? "true" : "false"); },
            text);
      case HYPERFILEVALUE::CHAR:
        return ReadAndDescribe(hf_, &HyperFile::ReadChar, "Char", integer, text);
      case HYPERFILEVALUE::UCHAR:
        return ReadAndDescribe(hf_, &HyperFile::ReadUChar, "UChar", integer, text);
      case HYPERFILEVALUE::VECTOR:
        return ReadAndDescribe(hf_, &HyperFile::ReadVector, "Vector", VectorText, text);
      case HYPERFILEVALUE::VECTOR32:
        return ReadAndDescribe(
            hf_, &HyperFile::ReadVector32, "Vector32",
            [](const Vector32& v) { return VectorText(Vector(v)); }, text);
      case HYPERFILEVALUE::MATRIX:
        return ReadAndDescribe(
            hf_, &HyperFile::ReadMatrix, "Matrix",
            [](const Matrix& m) {
              return VectorText(m.off) + " " + VectorText(m.v1) + " " + VectorText(m.v2) + " " +
                     VectorText(m.v3);
            },
            text);
      case HYPERFILEVALUE::STRING:
        return ReadAndDescribe(
            hf_, &HyperFile::ReadString, "String", [](const String& v) { return v.GetStdString(); }, text);
      case HYPERFILEVALUE::FILENAME:
        return ReadAndDescribe(
            hf_, &HyperFile::ReadFilename, "Filename",
            [](const Filename& v) { return v.GetString().GetStdString(); }, text);
      case HYPERFILEVALUE::TIME:
        return ReadAndDescribe(
            hf_, &HyperFile::ReadTime, "Time", [](const BaseTime& v) { return Number(v.Get()); }, text);
      case HYPERFILEVALUE::MEMORY:
        return ReadAndDescribe(
            hf_, &HyperFile::ReadMemory, "Memory",
            [](const std::vector<UChar>& v) { return IntegerText(v.size()); }, text);
      case HYPERFILEVALUE::CONTAINER:
        // A container is described only by its id and entry count.
        return ReadContainer(text);
      case HYPERFILEVALUE::GEDATA:
        return ReadAndDescribe(
            hf_, &HyperFile::ReadGeData, "GeData", [](const GeData& v) { return IntegerText(v.GetType()); },
            text);
      case HYPERFILEVALUE::ARRAY:
        return ReadArray(array, text);
      case HYPERFILEVALUE::NONE:
      case HYPERFILEVALUE::BLOCK:
        // NONE and BLOCK are handled in TraceRun; a kind that reaches here, or one matching no
        // case, fails the trace.
        break;
    }
    return false;
  }

  Bool ReadContainer(std::string& text) {
    BaseContainer container;
    if (!hf_.ReadContainer(&container)) return false;
    text = "Container " + IntegerText(container.GetId()) + " " + IntegerText(container.GetCount());
    return true;
  }

  // Arrays are read whole (their size checked against the stream first) and described by their head.
  Bool ReadArray(const HyperFileArrayHead& head, std::string& text) {
    // Worked in Int64: an element size of 16 and a count of 1000 give 16000 bytes. The check below
    // makes a head that claims more bytes than remain in the stream fail before any buffer is
    // allocated.
    const Int64 bytes = Int64(head.elementSize) * head.count;
    if (head.elementSize <= 0 || head.count < 0 || bytes > hf_.GetRemaining()) return false;
    std::vector<UChar> data(static_cast<size_t>(bytes));
    if (!hf_.ReadArray(data.data(), static_cast<HYPERFILEARRAY>(head.type), head.elementSize, head.count))
      return false;
    text = "Array " + IntegerText(head.type) + " " + IntegerText(head.elementSize) + " " +
           IntegerText(head.count);
    return true;
  }

  HyperFile& hf_;
  std::vector<hostctl::TracedValue> values_;
};

}  // namespace

namespace hostctl {

std::vector<TracedValue> TraceValues(HyperFile& hf, Bool* complete) {
  Tracer tracer(hf);
  // complete is false when tracing stopped at a value it could not read; the values before it are
  // still returned.
  const Bool traced = tracer.TraceRun();
  if (complete) *complete = traced;
  return tracer.Take();
}

std::vector<TracedValue> TraceValues(const std::vector<UChar>& bytes, Int32 ident, Bool* complete) {
  HyperFile hf;
  // If the stream cannot be opened, the list is empty and complete is false.
  if (!hf.OpenMemory(ident, &bytes)) {
    if (complete) *complete = false;
    return {};
  }
  return TraceValues(hf, complete);
}

std::vector<TracedValue> TraceSceneFile(const Filename& name, Bool* complete) {
  HyperFile hf;
  // Same as above for a file opened with the scene-file ident.
  if (!hf.Open(hostinternal::kSceneFileIdent, name, FILEOPEN::READ)) {
    if (complete) *complete = false;
    return {};
  }
  return TraceValues(hf, complete);
}

}  // namespace hostctl
