// Vertex buffers and their sub-buffers: GL buffer objects holding a plug-in's vertices.
#include <algorithm>
#include <memory>

#include "gl/gl_api.h"
#include "gl/gl_context.h"
#include "gl/gl_registry.h"
#include "view/view_internal.h"

class GlVertexSubBufferData {
 public:
  GLuint name = 0;
  Int size = 0;
};

namespace {

// Only the host makes vertex buffers.
struct HostVertexBuffer final : GlVertexBuffer {};

struct BufferEntry {
  hostgl::ResourceKey key;
  std::unique_ptr<HostVertexBuffer> buffer;
  std::vector<std::unique_ptr<GlVertexSubBufferData>> subBuffers;
};

struct Registry {
  std::vector<BufferEntry> entries;
  bool failRequests = false;
  hostgl::FailureCountdown failAllocations;
  hostgl::FailureCountdown failDraws;
  Int64 draws = 0;
  GLuint vertexArray = 0;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

BufferEntry* EntryOf(const GlVertexBuffer* buffer) {
  for (BufferEntry& entry : TheRegistry().entries)
    if (entry.buffer.get() == buffer) return &entry;
  return nullptr;
}

void DeleteSubBuffer(std::unique_ptr<GlVertexSubBufferData>& sub) {
  if (sub->name && hostgl::MakeContextCurrent()) glDeleteBuffers(1, &sub->name);
  sub.reset();
}

GLuint SharedVertexArray() {
  Registry& registry = TheRegistry();
  if (!registry.vertexArray) glCreateVertexArrays(1, &registry.vertexArray);
  return registry.vertexArray;
}

Int64 ByteSize(GLenum dataType) {
  switch (dataType) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
      return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT:
      return 2;
    case GL_DOUBLE:
      return 8;
    default:
      return 4;
  }
}

// The draw records must read inside the sub-buffer with every attribute.
bool ReadsInside(const GlVertexSubBufferData& sub, const GlVertexBufferDrawSubbuffer& draw,
                 Int32 vectorInfoCount, const GlVertexBufferVectorInfo* const* vectorInfo) {
  if (draw.primitive != GlPrimitive::POINTS || draw.count < 0 || draw.first < 0) return false;
  if (draw.count == 0) return true;
  const Int64 last = static_cast<Int64>(draw.first) + draw.count - 1;
  for (Int32 i = 0; i < vectorInfoCount; ++i) {
    const GlVertexBufferVectorInfo* info = vectorInfo[i];
    if (!info || info->byteOffset < 0 || info->stride < 0 || info->componentCount < 1 ||
        info->componentCount > 4)
      return false;
    const Int64 end = info->byteOffset + last * info->stride +
                      info->componentCount * ByteSize(static_cast<GLenum>(info->dataType));
    if (end > sub.size) return false;
  }
  return true;
}

}  // namespace

GlVertexBuffer* GlVertexBuffer::GetVertexBuffer(const BaseDraw* /*view*/, const C4DAtom* node, Int32 index,
                                                const void* identity, Int identityLength, UInt32 /*flags*/) {
  Registry& registry = TheRegistry();
  if (registry.failRequests || !hostgl::MakeContextCurrent()) return nullptr;
  const hostgl::ResourceKey key = hostgl::ResourceKey::Of(node, index, identity, identityLength);
  for (BufferEntry& entry : registry.entries)
    if (entry.key == key) return entry.buffer.get();
  registry.entries.push_back({key, std::make_unique<HostVertexBuffer>(), {}});
  return registry.entries.back().buffer.get();
}

namespace {

template <typename Matches>
void RemoveBuffers(Matches matches) {
  std::erase_if(TheRegistry().entries, [&](BufferEntry& entry) {
    if (!matches(entry.key)) return false;
    for (auto& sub : entry.subBuffers)
      DeleteSubBuffer(sub);
    return true;
  });
}

}  // namespace

void GlVertexBuffer::RemoveObject(C4DAtom* node, Int32 index) {
  RemoveBuffers([&](const hostgl::ResourceKey& key) { return key.node == node && key.index == index; });
}

namespace hostgl {

void RemoveVertexBuffersOf(const C4DAtom* node) {
  RemoveBuffers([&](const ResourceKey& key) { return key.node == node; });
}

}  // namespace hostgl

GlVertexSubBufferData* GlVertexBuffer::AllocSubBuffer(const BaseDraw* /*view*/, GlSubBufferKind kind,
                                                      Int size, const void* data) {
  BufferEntry* entry = EntryOf(this);
  Registry& registry = TheRegistry();
  if (!entry || kind != GlSubBufferKind::VERTICES || size < 0 || registry.failAllocations.ShouldFail() ||
      !hostgl::MakeContextCurrent())
    return nullptr;
  auto sub = std::make_unique<GlVertexSubBufferData>();
  sub->size = size;
  glCreateBuffers(1, &sub->name);
  while (glGetError() != GL_NO_ERROR) {
  }
  glNamedBufferData(sub->name, static_cast<GLsizeiptr>(size), data, GL_STATIC_DRAW);
  if (glGetError() != GL_NO_ERROR) {
    DeleteSubBuffer(sub);
    return nullptr;
  }
  entry->subBuffers.push_back(std::move(sub));
  return entry->subBuffers.back().get();
}

void GlVertexBuffer::FreeBuffer(const BaseDraw* /*view*/, GlVertexSubBufferData* buffer) {
  BufferEntry* entry = EntryOf(this);
  if (!entry || !buffer) return;
  const auto found = std::find_if(entry->subBuffers.begin(), entry->subBuffers.end(),
                                  [buffer](const auto& sub) { return sub.get() == buffer; });
  if (found == entry->subBuffers.end()) return;
  DeleteSubBuffer(*found);
  entry->subBuffers.erase(found);
}

Bool GlVertexBuffer::DrawSubBuffer(const BaseDraw* view, GlVertexSubBufferData* buffer,
                                   GlVertexSubBufferData* elements, Int32 drawCount,
                                   const GlVertexBufferDrawSubbuffer* draws, Int32 vectorInfoCount,
                                   const GlVertexBufferVectorInfo* const* vectorInfo, GlDrawCallback callback,
                                   void* userData) {
  BufferEntry* entry = EntryOf(this);
  if (!entry || !buffer || elements || drawCount < 0 || (drawCount > 0 && !draws) || vectorInfoCount < 0 ||
      (vectorInfoCount > 0 && !vectorInfo))
    return false;
  const bool owned = std::any_of(entry->subBuffers.begin(), entry->subBuffers.end(),
                                 [buffer](const auto& sub) { return sub.get() == buffer; });
  if (!owned) return false;
  for (Int32 i = 0; i < drawCount; ++i)
    if (!ReadsInside(*buffer, draws[i], vectorInfoCount, vectorInfo)) return false;
  Registry& registry = TheRegistry();
  if (registry.failDraws.ShouldFail() || !hostviewinternal::BindViewTarget(view)) return false;
  if (callback) callback(view, userData);
  while (glGetError() != GL_NO_ERROR) {
  }
  glPointSize(static_cast<GLfloat>(std::max(HostViewAccess::PointSize(view), 1.0)));
  glBindVertexArray(SharedVertexArray());
  glBindBuffer(GL_ARRAY_BUFFER, buffer->name);
  for (Int32 i = 0; i < vectorInfoCount; ++i) {
    const GlVertexBufferVectorInfo& info = *vectorInfo[i];
    const auto location = static_cast<GLuint>(info.location);
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, info.componentCount, static_cast<GLenum>(info.dataType),
                          info.normalised ? GL_TRUE : GL_FALSE, info.stride,
                          reinterpret_cast<const void*>(static_cast<std::uintptr_t>(info.byteOffset)));
  }
  for (Int32 i = 0; i < drawCount; ++i) {
    if (draws[i].count > 0) glDrawArrays(GL_POINTS, draws[i].first, draws[i].count);
  }
  for (Int32 i = 0; i < vectorInfoCount; ++i)
    glDisableVertexAttribArray(static_cast<GLuint>(vectorInfo[i]->location));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  ++registry.draws;
  return glGetError() == GL_NO_ERROR;
}

namespace hostview {

void FailVertexBufferRequests(Bool on) {
  TheRegistry().failRequests = on;
}

void FailSubBufferAllocations(Int64 skip, Int64 count) {
  TheRegistry().failAllocations.Set(skip, count);
}

void FailSubBufferDraws(Int64 skip, Int64 count) {
  TheRegistry().failDraws.Set(skip, count);
}

Int64 LiveSubBufferCount() {
  Int64 count = 0;
  for (const BufferEntry& entry : TheRegistry().entries)
    count += static_cast<Int64>(entry.subBuffers.size());
  return count;
}

Int64 SubBufferDrawCount() {
  return TheRegistry().draws;
}

}  // namespace hostview
