// The viewport's hot paths on 10 million points: the parallel bucket build against copying the
// same vertex bytes on one thread, and a full draw of the object (point program, 32 sub-buffers,
// uniforms) against a bare GL_POINTS draw of the same vertices from one buffer.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "c4d.h"
#include "cube_cloud.h"
#include "host/hostctl.h"
#include "host/hostview.h"
#include "module/registration.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "ratio.h"
#include "store/cloud_record.h"
#include "store/data_key.h"
#include "store/layer_build_record.h"
#include "store/record_keys.h"
#include "store/record_lookup.h"
#include "store/sparvo_data_hook.h"
#include "viewport/vertex_attributes.h"
#include "viewport/vertex_bucket_store.h"

namespace {

constexpr Int32 kPoints = 10'000'000;
constexpr Int32 kViewWidth = 640;
constexpr Int32 kViewHeight = 480;

// A document with one point-cloud object of 10 million points in a cube, and its view.
class Scene {
 public:
  Scene() {
    RegisterSparvoDataHook();
    RegisterSparvoObject();
    document_ = BaseDocument::Alloc();
    InsertBaseDocument(document_);
    SetActiveDocument(document_);
    object_ = AddCubeCloud(document_, kPoints);
    BaseContainer& data = *object_->GetDataInstance();
    data.SetFloat(objparam::kHeightClipLow, -1.0);
    data.SetFloat(objparam::kClipRadiusFactor, 2.0);
    view_ = document_->GetActiveBaseDraw();
    hostview::SetViewSize(view_, kViewWidth, kViewHeight);
    hostview::LookAt(view_, Vector(0, 150, -400), Vector(0, 0, 0));
    hostview::SetClipRange(view_, 10, 2000);
  }
  ~Scene() {
    hostctl::CloseAllDocuments();
    FreeVertexAttributes();
    hostctl::ClearRegistry();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  CloudRecord& Record() { return *GetCloudRecord(*object_->GetNodeData<SparvoObject>(), object_); }
  SparvoObject& Object() { return *object_->GetNodeData<SparvoObject>(); }
  BaseObject* Node() { return object_; }
  BaseDraw* View() { return view_; }
  BaseDocument* Document() { return document_; }

 private:
  BaseDocument* document_ = nullptr;
  BaseObject* object_ = nullptr;
  BaseDraw* view_ = nullptr;
};

void BucketBuild10M(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    BoundingBox box;
    const Bool built = BuildLayerVertexBuffers(scene.Record(), *scene.Node(), scene.Object().GetRenderState(),
                                               kPoints, box, 200.0, Matrix());
    benchmark::DoNotOptimize(built);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// Copying the 28-byte vertices the build writes on one thread, into 32 arrays of the buckets' sizes
// that are new from the host allocator each time, as the build's arrays are.
void CopyVertexBytes10M(benchmark::State& state) {
  const std::vector<BucketVertex> source(kPoints, BucketVertex{1, 2, 3, 0.2f, 0.6f, 0.9f, 0});
  const Int32 perBucket = kPoints / kVertexBucketCount;
  for (auto _ : state) {
    std::array<BucketVertex*, kVertexBucketCount> arrays{};
    for (Int32 k = 0; k < kVertexBucketCount; ++k) {
      arrays[k] = NewMem<BucketVertex>(perBucket);
      std::memcpy(arrays[k], source.data() + static_cast<size_t>(k) * perBucket,
                  perBucket * sizeof(BucketVertex));
    }
    benchmark::ClobberMemory();
    for (BucketVertex*& array : arrays)
      DeleteMem(array);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// The same copy into one array that stays: what copying costs without new memory.
void CopyVertexBytesInPlace10M(benchmark::State& state) {
  const std::vector<BucketVertex> source(kPoints, BucketVertex{1, 2, 3, 0.2f, 0.6f, 0.9f, 0});
  std::vector<BucketVertex> target(kPoints);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size() * sizeof(BucketVertex));
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void DrawCloud10M(benchmark::State& state) {
  Scene scene;
  hostview::DrawView(scene.View(), scene.Document());  // builds and uploads once
  for (auto _ : state) {
    benchmark::DoNotOptimize(hostview::DrawView(scene.View(), scene.Document()));
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

const char* const kBareVertexProgram =
    "#version 450 core\n"
    "layout(location = 0) in vec3 position;\n"
    "layout(location = 3) in vec4 colour;\n"
    "uniform mat4 transform;\n"
    "out vec4 pointColour;\n"
    "void main() { gl_Position = transform * vec4(position, 1.0); pointColour = colour; }\n";
const char* const kBareFragmentProgram =
    "#version 450 core\n"
    "in vec4 pointColour;\n"
    "layout(location = 0) out vec4 result;\n"
    "void main() { result = pointColour; }\n";

GLuint Compile(GLenum kind, const char* text) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  return shader;
}

// The same vertices in one buffer, drawn as GL_POINTS with a program that only places and colours
// them, into an image of the view's size, cleared the same way.
void BareDraw10M(benchmark::State& state) {
  Scene scene;
  hostview::DrawView(scene.View(), scene.Document());  // makes the context current
  std::vector<BucketVertex> vertices(kPoints);
  Int64 at = 0;
  CloudRecord& record = scene.Record();
  for (const CacheLayer& layer : record.sets[0].layers) {
    for (Int32 i = 0; i < layer.count; ++i) {
      const Vector& p = layer.positions[i];
      vertices[static_cast<size_t>(at++)] = {static_cast<Float32>(p.x),
                                             static_cast<Float32>(p.y),
                                             static_cast<Float32>(p.z),
                                             0.2f,
                                             0.6f,
                                             0.9f,
                                             0.0f};
    }
  }
  GLuint framebuffer = 0, colour = 0, depth = 0, buffer = 0, vertexArray = 0;
  glCreateRenderbuffers(1, &colour);
  glNamedRenderbufferStorage(colour, GL_SRGB8_ALPHA8, kViewWidth, kViewHeight);
  glCreateRenderbuffers(1, &depth);
  glNamedRenderbufferStorage(depth, GL_DEPTH24_STENCIL8, kViewWidth, kViewHeight);
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferRenderbuffer(framebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glNamedFramebufferRenderbuffer(framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  glCreateBuffers(1, &buffer);
  glNamedBufferData(buffer, static_cast<GLsizeiptr>(vertices.size() * sizeof(BucketVertex)), vertices.data(),
                    GL_STATIC_DRAW);
  glCreateVertexArrays(1, &vertexArray);
  glVertexArrayVertexBuffer(vertexArray, 0, buffer, 0, sizeof(BucketVertex));
  glEnableVertexArrayAttrib(vertexArray, 0);
  glVertexArrayAttribFormat(vertexArray, 0, 3, GL_FLOAT, GL_FALSE, 0);
  glVertexArrayAttribBinding(vertexArray, 0, 0);
  glEnableVertexArrayAttrib(vertexArray, 3);
  glVertexArrayAttribFormat(vertexArray, 3, 4, GL_FLOAT, GL_FALSE, 12);
  glVertexArrayAttribBinding(vertexArray, 3, 0);
  const GLuint program = glCreateProgram();
  glAttachShader(program, Compile(GL_VERTEX_SHADER, kBareVertexProgram));
  glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kBareFragmentProgram));
  glLinkProgram(program);
  // The view's own projection and camera, so that the points cover the same pixels as in the full draw.
  const Matrix4d projection = scene.View()->GetProjection();
  const Matrix camera = ~scene.View()->GetMg();
  const Float affine[4][4] = {{camera.v1.x, camera.v2.x, camera.v3.x, camera.off.x},
                              {camera.v1.y, camera.v2.y, camera.v3.y, camera.off.y},
                              {camera.v1.z, camera.v2.z, camera.v3.z, camera.off.z},
                              {0.0, 0.0, 0.0, 1.0}};
  float transform[16];
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      Float sum = 0.0;
      for (int k = 0; k < 4; ++k)
        sum += projection(row, k) * affine[k][column];
      transform[column * 4 + row] = static_cast<float>(sum);
    }
  }
  for (auto _ : state) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, kViewWidth, kViewHeight);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.05f, 0.05f, 0.05f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glUseProgram(program);
    glProgramUniformMatrix4fv(program, glGetUniformLocation(program, "transform"), 1, GL_FALSE, transform);
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_POINTS, 0, kPoints);
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  glDeleteProgram(program);
  glDeleteVertexArrays(1, &vertexArray);
  glDeleteBuffers(1, &buffer);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(1, &colour);
  glDeleteRenderbuffers(1, &depth);
}

}  // namespace

BENCHMARK(BucketBuild10M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(CopyVertexBytes10M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(CopyVertexBytesInPlace10M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(DrawCloud10M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BareDraw10M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCH_RATIO(BucketBuild10M, CopyVertexBytes10M);
BENCH_RATIO(DrawCloud10M, BareDraw10M);
