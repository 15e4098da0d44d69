/*
 * Holds the point program's two vertex-attribute descriptions as module-wide arrays of records in
 * host memory, which are built and freed together. It hands the factory spans of pointers to those
 * records. The buffer side reads position (3 floats at byte 0) and colour with layer (4 floats at
 * byte 12) with a 28-byte stride, and the program side declares them as iposition and icolor.
 * GetVertexAttributes answers empty spans until a build succeeds.
 */
#include "viewport/vertex_attributes.h"

#include <array>
#include <memory>

namespace {

constexpr Int32 kGlFloat = 5126;
constexpr Int32 kAttributeCount = 2;

// An array of descriptor records in host memory, with the list of pointers to its records.
template <typename Record>
class HostRecordArray {
 public:
  HostRecordArray() = default;
  HostRecordArray(const HostRecordArray&) = delete;
  HostRecordArray& operator=(const HostRecordArray&) = delete;
  ~HostRecordArray() { Release(); }

  // Frees any earlier array first, then copy-constructs each record in place and keeps its
  // address.
  Bool Build(const std::array<Record, kAttributeCount>& records) {
    Release();
    records_ = NewMemClear<Record>(kAttributeCount);
    if (!records_) return false;
    for (Int32 i = 0; i < kAttributeCount; ++i) {
      pointers_[i] = std::construct_at(records_ + i, records[i]);
    }
    return true;
  }

  // Records are destroyed before the memory goes back, and the pointers are cleared so GetPointers
  // answers empty.
  void Release() {
    if (!records_) return;
    std::destroy_n(records_, kAttributeCount);
    DeleteMem(records_);
    pointers_ = {};
  }

  std::span<const Record* const> GetPointers() const {
    if (!records_) return {};
    return pointers_;
  }

 private:
  Record* records_ = nullptr;
  std::array<const Record*, kAttributeCount> pointers_{};
};

HostRecordArray<GlBufferAttribute> g_bufferAttributes;
HostRecordArray<GlProgramInput> g_programInputs;

GlBufferAttribute MakeBufferAttribute(const char* typeText, const char* name, Int32 components, Int64 offset,
                                      Int32 slot) {
  GlBufferAttribute attribute;
  attribute.typeText = typeText;
  attribute.attributeName = name;
  attribute.dataType = kGlFloat;
  attribute.componentCount = components;
  attribute.byteOffset = offset;
  attribute.stride = kBucketVertexStride;
  attribute.slot = slot;
  return attribute;
}

// The lead fields are zeroed, and the first components entries of componentMap map each component
// to itself.
GlProgramInput MakeProgramInput(const char* declaration, const char* name, Int32 components) {
  GlProgramInput input;
  input.declaration = declaration;
  input.inputName = name;
  for (Int32& field : input.lead)
    field = 0;
  for (Int32 i = 0; i < components; ++i)
    input.componentMap[i] = i;
  return input;
}

}  // namespace

Bool BuildVertexAttributes() {
  // Offset 12 is just past the three position floats.
  const std::array<GlBufferAttribute, kAttributeCount> bufferAttributes = {
      MakeBufferAttribute("vec3", "attrib_pos", 3, 0, 0),
      MakeBufferAttribute("vec4", "attrib2", 4, 12, 3),
  };
  const std::array<GlProgramInput, kAttributeCount> programInputs = {
      MakeProgramInput("vec3 iposition = attrib_pos.xyz", "iposition", 3),
      MakeProgramInput("vec4 icolor = attrib2", "icolor", 4),
  };
  // If either build fails, both are released, so no half-built state remains.
  if (!g_bufferAttributes.Build(bufferAttributes) || !g_programInputs.Build(programInputs)) {
    FreeVertexAttributes();
    return false;
  }
  return true;
}

void FreeVertexAttributes() {
  g_bufferAttributes.Release();
  g_programInputs.Release();
}

VertexAttributeLists GetVertexAttributes() {
  return {g_bufferAttributes.GetPointers(), g_programInputs.GetPointers()};
}
