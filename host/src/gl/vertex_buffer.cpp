// Vertex buffers and their sub-buffers: GL buffer objects holding a plug-in's vertices.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "gl/gl_api.h"
#include "gl/gl_context.h"
#include "gl/gl_registry.h"
#include "maxon/parallelfor.h"
#include "view/view_internal.h"

class GlVertexSubBufferData {
 public:
  GLuint name = 0;
  Int size = 0;
  Int64 parkedAt = -1;  // where its vertices wait in its parking lane's file; -1 while they are in GL
  Int32 lane = 0;
};

namespace {

// The files where the vertices of sub-buffers wait while a render runs. The GL here is a driver on
// the processor that keeps its buffers in the process's memory, where a graphics card would keep them
// in its own: a render, which draws no view, would have them on top of its own memory. The vertices go
// out in a few lanes, a file each, written side by side (the system takes its time over the pages of
// any one file); a lane's file goes once no sub-buffer waits in it.
constexpr Int32 kParkingLanes = 4;

class ParkingLane {
 public:
  ParkingLane() = default;
  ParkingLane(const ParkingLane&) = delete;
  ParkingLane& operator=(const ParkingLane&) = delete;
  ~ParkingLane() { Close(); }

  // Room for size bytes at the end of the file (made first); where they will stand, or -1 without a
  // file.
  Int64 Reserve(Int64 size) {
    if (!file_) file_ = std::tmpfile();
    if (!file_) return -1;
    const Int64 at = end_;
    end_ += size;
    return at;
  }
  // Writes into reserved room, or reads back what was written there (from any thread).
  bool Write(Int64 at, const void* bytes, Int64 size) const {
    return Transfer(at, const_cast<void*>(bytes), size,
                    [](int fd, void* b, size_t n, off_t o) { return pwrite(fd, b, n, o); });
  }
  bool Read(Int64 at, void* bytes, Int64 size) const {
    return Transfer(at, bytes, size, [](int fd, void* b, size_t n, off_t o) { return pread(fd, b, n, o); });
  }
  // A sub-buffer's vertices wait in the file from now on, or no longer (read back or released).
  void Join() { ++waiting_; }
  void Leave() {
    if (--waiting_ == 0) Close();
  }
  // After writing: the file goes when nothing waits in it.
  void CloseWhenEmpty() {
    if (waiting_ == 0) Close();
  }
  Int64 Waiting() const { return waiting_; }

 private:
  template <typename Call>
  bool Transfer(Int64 at, void* bytes, Int64 size, const Call& call) const {
    auto* next = static_cast<char*>(bytes);
    for (Int64 left = size; left > 0;) {
      const ssize_t done =
          file_ ? call(fileno(file_), next, static_cast<size_t>(left), static_cast<off_t>(at)) : -1;
      if (done <= 0) return false;
      next += done;
      at += done;
      left -= done;
    }
    return true;
  }
  void Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    end_ = 0;
    waiting_ = 0;
  }

  std::FILE* file_ = nullptr;
  Int64 end_ = 0;
  Int64 waiting_ = 0;
};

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
  std::array<ParkingLane, kParkingLanes> lanes;
  bool failParking = false;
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
  if (sub->parkedAt >= 0) TheRegistry().lanes[static_cast<size_t>(sub->lane)].Leave();
  if (sub->name && hostgl::MakeContextCurrent()) glDeleteBuffers(1, &sub->name);
  sub.reset();
}

// Puts parked vertices back into GL (the context must be current); false when they cannot be read.
bool Unpark(GlVertexSubBufferData& sub) {
  if (sub.parkedAt < 0) return true;
  while (glGetError() != GL_NO_ERROR) {
  }
  const auto size = static_cast<GLsizeiptr>(sub.size);
  glNamedBufferData(sub.name, size, nullptr, GL_STATIC_DRAW);
  void* const vertices =
      glMapNamedBufferRange(sub.name, 0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
  ParkingLane& lane = TheRegistry().lanes[static_cast<size_t>(sub.lane)];
  const bool read = vertices && lane.Read(sub.parkedAt, vertices, sub.size);
  if (vertices && !glUnmapNamedBuffer(sub.name)) return false;
  if (!read || glGetError() != GL_NO_ERROR) return false;
  sub.parkedAt = -1;
  lane.Leave();
  return true;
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

void ParkVertexBuffers() {
  Registry& registry = TheRegistry();
  // A render on a thread other than the views' leaves their vertices where they are.
  if (registry.failParking || !ContextCurrentHere()) return;
  // A sub-buffer's vertices as the driver maps them, and where they go.
  struct Parking {
    GlVertexSubBufferData* sub;
    const void* vertices;
    Int32 lane;
    Int64 at;
    bool written = false;
  };
  std::vector<Parking> parkings;
  for (BufferEntry& entry : registry.entries)
    for (auto& sub : entry.subBuffers) {
      if (sub->parkedAt >= 0 || !sub->name || sub->size <= 0) continue;
      const auto lane = static_cast<Int32>(parkings.size() % kParkingLanes);
      const Int64 at = registry.lanes[static_cast<size_t>(lane)].Reserve(sub->size);
      const void* const vertices =
          at < 0 ? nullptr
                 : glMapNamedBufferRange(sub->name, 0, static_cast<GLsizeiptr>(sub->size), GL_MAP_READ_BIT);
      if (vertices) parkings.push_back({sub.get(), vertices, lane, at});
    }
  maxon::ParallelFor::Dynamic(
      0, kParkingLanes,
      [&](Int lane) {
        for (Parking& parking : parkings)
          if (parking.lane == lane)
            parking.written = registry.lanes[static_cast<size_t>(lane)].Write(parking.at, parking.vertices,
                                                                              parking.sub->size);
      },
      maxon::PARALLELFOR_USEMAXIMUMTHREADS, 1);
  bool parked = false;
  for (const Parking& parking : parkings) {
    GlVertexSubBufferData& sub = *parking.sub;
    glUnmapNamedBuffer(sub.name);
    if (!parking.written) continue;
    glNamedBufferData(sub.name, 0, nullptr, GL_STATIC_DRAW);
    sub.parkedAt = parking.at;
    sub.lane = parking.lane;
    registry.lanes[static_cast<size_t>(parking.lane)].Join();
    parked = true;
  }
  for (ParkingLane& lane : registry.lanes)
    lane.CloseWhenEmpty();
  // The driver's blocks go back to the system, not only to the heap.
  if (parked) malloc_trim(0);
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
  if (registry.failDraws.ShouldFail() || !hostviewinternal::BindViewTarget(view) || !Unpark(*buffer))
    return false;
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

void FailVertexParking(Bool on) {
  TheRegistry().failParking = on;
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

Int64 ParkedSubBufferCount() {
  Int64 waiting = 0;
  for (const ParkingLane& lane : TheRegistry().lanes)
    waiting += lane.Waiting();
  return waiting;
}

}  // namespace hostview
