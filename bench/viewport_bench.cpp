// The viewport's hot paths on 5 million points: the parallel bucket build against copying the same
// vertex bytes into arrays of the buckets' sizes on the same threads; a user's first draw of the cloud
// (bucket build, upload and draw, on fresh pages) against a bare upload and GL_POINTS draw of the same
// vertices; and a redraw of the object (point program, 32 sub-buffers, uniforms) against a bare
// GL_POINTS draw of the same vertices from one buffer.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "c4d.h"
#include "cube_cloud.h"
#include "host/hostctl.h"
#include "host/hostview.h"
#include "maxon/parallelfor.h"
#include "module/registration.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "ratio.h"
#include "store/cloud_record.h"
#include "store/layer_build_record.h"
#include "store/record_keys.h"
#include "store/sparvo_data_hook.h"
#include "viewport/vertex_attributes.h"
#include "viewport/vertex_bucket_store.h"

namespace {

constexpr Int32 kPoints = 5'000'000;
constexpr Int32 kViewWidth = 640;
constexpr Int32 kViewHeight = 480;

// A document with one point-cloud object of 5 million points in a cube, and its view.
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

// The scene every benchmark draws, made once.
Scene& TheScene() {
  static std::unique_ptr<Scene> scene;
  if (!scene) {
    scene = std::make_unique<Scene>();
    benchratio::AtEnd([] { scene.reset(); });
  }
  return *scene;
}

// Builds the buckets again and again into the same store, as every rebuild of the object does.
void BucketBuild5M(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    BoundingBox box;
    const Bool built = BuildLayerVertexBuffers(scene.Record(), *scene.Node(), scene.Object().GetRenderState(),
                                               kPoints, box, 200.0, Matrix());
    benchmark::DoNotOptimize(built);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// The vertices of the scene's points as the build writes them, in the order of the layer.
const std::vector<BucketVertex>& SceneVertices() {
  static const std::vector<BucketVertex> vertices = [] {
    std::vector<BucketVertex> v;
    v.reserve(kPoints);
    for (const CacheLayer& layer : TheScene().Record().sets[0].layers) {
      for (Int32 i = 0; i < layer.count; ++i) {
        const Vector& p = layer.positions[i];
        v.push_back({static_cast<Float32>(p.x), static_cast<Float32>(p.y), static_cast<Float32>(p.z), 0.2f,
                     0.6f, 0.9f, 0.0f});
      }
    }
    return v;
  }();
  return vertices;
}

// Copying the same vertex bytes on the same threads into 32 arrays of the buckets' sizes, each
// renewed from the host allocator before it is filled, as the build renews the buckets' arrays.
void CopyVertexBytes5M(benchmark::State& state) {
  const std::vector<BucketVertex>& source = SceneVertices();
  const Int32 perBucket = kPoints / kVertexBucketCount;
  std::array<BucketVertex*, kVertexBucketCount> arrays{};
  for (auto _ : state) {
    for (BucketVertex*& array : arrays) {
      DeleteMem(array);
      array = NewMem<BucketVertex>(perBucket);
    }
    maxon::ParallelFor::Static(
        0, kVertexBucketCount,
        [&](Int k) {
          std::memcpy(arrays[k], source.data() + k * perBucket, perBucket * sizeof(BucketVertex));
        },
        maxon::PARALLELFOR_USEMAXIMUMTHREADS, 1);
    benchmark::ClobberMemory();
  }
  for (BucketVertex*& array : arrays)
    DeleteMem(array);
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// A redraw from the buffers uploaded before.
void DrawCloud5M(benchmark::State& state) {
  Scene& scene = TheScene();
  hostview::DrawView(scene.View(), scene.Document());
  for (auto _ : state) {
    benchmark::DoNotOptimize(hostview::DrawView(scene.View(), scene.Document()));
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// A user's first draw of the cloud: the buckets are built, uploaded and drawn, on pages fresh from the
// system (the host lets go of the memory it keeps before every run).
void FirstDrawCloud5M(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    state.PauseTiming();
    hostctl::ReleaseKeptMemory();
    scene.Object().GetRenderState().dirty = true;
    state.ResumeTiming();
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

// A bare GL_POINTS draw: a program that only places and colours the vertices, into an image of the
// view's size, cleared the same way, with the view's own projection and camera, so that the points
// cover the same pixels as in the object's draw.
class BareDraw {
 public:
  BareDraw() {
    Scene& scene = TheScene();
    hostview::DrawView(scene.View(), scene.Document());  // makes the context current
    glCreateRenderbuffers(1, &colour_);
    glNamedRenderbufferStorage(colour_, GL_SRGB8_ALPHA8, kViewWidth, kViewHeight);
    glCreateRenderbuffers(1, &depth_);
    glNamedRenderbufferStorage(depth_, GL_DEPTH24_STENCIL8, kViewWidth, kViewHeight);
    glCreateFramebuffers(1, &framebuffer_);
    glNamedFramebufferRenderbuffer(framebuffer_, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glNamedFramebufferRenderbuffer(framebuffer_, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    glCreateVertexArrays(1, &vertexArray_);
    glEnableVertexArrayAttrib(vertexArray_, 0);
    glVertexArrayAttribFormat(vertexArray_, 0, 3, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribBinding(vertexArray_, 0, 0);
    glEnableVertexArrayAttrib(vertexArray_, 3);
    glVertexArrayAttribFormat(vertexArray_, 3, 4, GL_FLOAT, GL_FALSE, 12);
    glVertexArrayAttribBinding(vertexArray_, 3, 0);
    program_ = glCreateProgram();
    glAttachShader(program_, Compile(GL_VERTEX_SHADER, kBareVertexProgram));
    glAttachShader(program_, Compile(GL_FRAGMENT_SHADER, kBareFragmentProgram));
    glLinkProgram(program_);
    const Matrix4d projection = scene.View()->GetProjection();
    const Matrix camera = ~scene.View()->GetMg();
    const Float affine[4][4] = {{camera.v1.x, camera.v2.x, camera.v3.x, camera.off.x},
                                {camera.v1.y, camera.v2.y, camera.v3.y, camera.off.y},
                                {camera.v1.z, camera.v2.z, camera.v3.z, camera.off.z},
                                {0.0, 0.0, 0.0, 1.0}};
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        Float sum = 0.0;
        for (int k = 0; k < 4; ++k)
          sum += projection(row, k) * affine[k][column];
        transform_[column * 4 + row] = static_cast<float>(sum);
      }
    }
  }
  ~BareDraw() {
    glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
  }
  BareDraw(const BareDraw&) = delete;
  BareDraw& operator=(const BareDraw&) = delete;

  // A new buffer holding the vertices.
  static GLuint Upload(const std::vector<BucketVertex>& vertices) {
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    glNamedBufferData(buffer, static_cast<GLsizeiptr>(vertices.size() * sizeof(BucketVertex)),
                      vertices.data(), GL_STATIC_DRAW);
    return buffer;
  }

  void Draw(GLuint buffer, GLsizei count) {
    glVertexArrayVertexBuffer(vertexArray_, 0, buffer, 0, sizeof(BucketVertex));
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, kViewWidth, kViewHeight);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.05f, 0.05f, 0.05f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glUseProgram(program_);
    glProgramUniformMatrix4fv(program_, glGetUniformLocation(program_, "transform"), 1, GL_FALSE, transform_);
    glBindVertexArray(vertexArray_);
    glDrawArrays(GL_POINTS, 0, count);
    glFinish();
  }

 private:
  GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0, vertexArray_ = 0, program_ = 0;
  float transform_[16] = {};
};

BareDraw& TheBareDraw() {
  static std::unique_ptr<BareDraw> draw;
  if (!draw) {
    draw = std::make_unique<BareDraw>();
    benchratio::AtEnd([] { draw.reset(); });
  }
  return *draw;
}

void BareDraw5M(benchmark::State& state) {
  BareDraw& bare = TheBareDraw();
  const GLuint buffer = BareDraw::Upload(SceneVertices());
  for (auto _ : state)
    bare.Draw(buffer, kPoints);
  glDeleteBuffers(1, &buffer);
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// The same vertex bytes uploaded into a new buffer and drawn, on fresh pages as the first draw.
void BareUploadAndDraw5M(benchmark::State& state) {
  BareDraw& bare = TheBareDraw();
  const std::vector<BucketVertex>& vertices = SceneVertices();
  for (auto _ : state) {
    state.PauseTiming();
    hostctl::ReleaseKeptMemory();
    state.ResumeTiming();
    const GLuint buffer = BareDraw::Upload(vertices);
    bare.Draw(buffer, kPoints);
    glDeleteBuffers(1, &buffer);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

}  // namespace

BENCHMARK(BucketBuild5M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(CopyVertexBytes5M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(FirstDrawCloud5M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BareUploadAndDraw5M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(DrawCloud5M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BareDraw5M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCH_RATIO(BucketBuild5M, CopyVertexBytes5M);
BENCH_RATIO(FirstDrawCloud5M, BareUploadAndDraw5M);
BENCH_RATIO(DrawCloud5M, BareDraw5M);
