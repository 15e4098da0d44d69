// GL program factories: a plug-in hands over its program text piece by piece, the host assembles
// and compiles it, keeps the compiled pair and sets its uniforms.
#include <algorithm>
#include <memory>
#include <mutex>

#include "gl/gl_api.h"
#include "gl/gl_context.h"
#include "gl/gl_registry.h"
#include "gl/program_text.h"
#include "gl/shader_compile.h"
#include "host_internal.h"
#include "view/view_internal.h"

// The per-factory data behind GetState: identity key, vertex layout from the request, text
// gathered by the Add calls, and the linked GL program (0 when none).
struct GlProgramFactory::State {
  hostgl::ResourceKey key;
  hostgl::VertexLayout layout;
  // Taken and released only through LockFactory and UnlockFactory.
  std::mutex lock;
  hostgl::ProgramText text;
  GlProgramErrorHandler errorHandler = nullptr;
  GLuint program = 0;
  std::vector<GlVertexBufferVectorInfo> vectorInfo;
  // Points into vectorInfo; must be rebuilt whenever vectorInfo is replaced, as CompilePrograms
  // does.
  std::vector<const GlVertexBufferVectorInfo*> vectorInfoPointers;
  // Set by BindToView; the transform parameter needs it.
  const BaseDraw* view = nullptr;
};

namespace {

// Gives this file's code a way to reach a factory's State through the registry.
struct HostProgramFactory final : GlProgramFactory {
  State& GetState() const { return *state_; }
};

struct Registry {
  // Owns every factory; unique_ptr keeps the addresses handed to callers stable while the vector
  // grows, until RemoveFactories erases them.
  std::vector<std::unique_ptr<HostProgramFactory>> factories;
  bool failRequests = false;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

void DeleteProgram(GLuint& program) {
  // The name is zeroed even when no context can be made current, and then nothing is deleted in
  // GL.
  if (program && hostgl::MakeContextCurrent()) glDeleteProgram(program);
  program = 0;
}

// Where the compiled vertex program reads each attribute of the layout.
std::vector<GlVertexBufferVectorInfo> VectorInfoOf(const hostgl::VertexLayout& layout) {
  std::vector<GlVertexBufferVectorInfo> info;
  // One entry per layout attribute, in layout order, copying slot, type, component count, offset,
  // stride and normalisation.
  for (const GlBufferAttribute& attribute : layout.attributes) {
    info.push_back({attribute.slot, attribute.dataType, attribute.componentCount, attribute.byteOffset,
                    attribute.stride, attribute.normalised});
  }
  return info;
}

}  // namespace

GlProgramFactory::GlProgramFactory() : state_(std::make_unique<State>()) {}
// The program goes with RemoveReference, while the context still exists.
GlProgramFactory::~GlProgramFactory() = default;

GlProgramFactory* GlProgramFactory::GetFactory(
    const BaseDraw* /*view*/, const C4DAtom* node, Int32 index, void* /*callback*/, const void* identity,
    Int identityLength, const void* const* /*lights*/, Int32 lightCount, UInt64 /*flags*/,
    const GlBufferAttribute* const* bufferAttributes, Int32 bufferAttributeCount,
    const GlProgramInput* const* programInputs, Int32 programInputCount, const void* additionalTextures) {
  Registry& registry = TheRegistry();
  // Refuses while the test switch is on, for any lights or additional textures, for negative
  // counts, or when no context is available.
  if (registry.failRequests || lightCount != 0 || additionalTextures || bufferAttributeCount < 0 ||
      programInputCount < 0 || !hostgl::MakeContextCurrent())
    return nullptr;
  const hostgl::ResourceKey key = hostgl::ResourceKey::Of(node, index, identity, identityLength);
  // Linear search on the full key: node, index and identity bytes all must match. An existing
  // factory is returned with the layout of its first request, and later attributes are ignored.
  for (const auto& factory : registry.factories)
    if (factory->GetState().key == key) return factory.get();
  auto factory = std::make_unique<HostProgramFactory>();
  State& state = factory->GetState();
  state.key = key;
  for (Int32 i = 0; i < bufferAttributeCount; ++i)
    if (bufferAttributes && bufferAttributes[i]) state.layout.attributes.push_back(*bufferAttributes[i]);
  for (Int32 i = 0; i < programInputCount; ++i)
    if (programInputs && programInputs[i]) state.layout.inputs.push_back(*programInputs[i]);
  registry.factories.push_back(std::move(factory));
  return registry.factories.back().get();
}

namespace {

// Releases the factories of the node (of one index, or of all when index is nullptr).
void RemoveFactories(const C4DAtom* node, const Int32* index) {
  std::erase_if(TheRegistry().factories, [&](const auto& factory) {
    const hostgl::ResourceKey& key = factory->GetState().key;
    // A null index matches every index of the node.
    if (key.node != node || (index && key.index != *index)) return false;
    // The GL program goes first; erase_if then destroys the factory and its State.
    DeleteProgram(factory->GetState().program);
    return true;
  });
}

}  // namespace

void GlProgramFactory::RemoveReference(C4DAtom* node, Int32 index) {
  RemoveFactories(node, &index);
}

namespace hostinternal {

void ReleaseGlResourcesOf(const C4DAtom* node) {
  // Drops vertex buffers first, then every factory of the node whatever its index.
  hostgl::RemoveVertexBuffersOf(node);
  RemoveFactories(node, nullptr);
}

}  // namespace hostinternal

void GlProgramFactory::LockFactory() {
  // std::mutex is not recursive, and it must be unlocked on the thread that locked it.
  state_->lock.lock();
}

void GlProgramFactory::UnlockFactory() {
  state_->lock.unlock();
}

void GlProgramFactory::BindToView(const BaseDraw* view) {
  state_->view = view;
  // Also points drawing at the view's own target.
  if (view) hostviewinternal::BindViewTarget(view);
}

Bool GlProgramFactory::IsProgram(Int32 mask) const {
  // Both programs are compiled and linked together.
  return state_->program != 0 && (mask & ~kGlProgramMaskAll) == 0;
}

void GlProgramFactory::Init(UInt32 /*flags*/) {
  // Clears the gathered text and handler, but keeps the compiled program and layout until the next
  // successful compile.
  state_->text = hostgl::ProgramText();
  state_->errorHandler = nullptr;
}

void GlProgramFactory::AddParameters(UInt64 parameterFlags, UInt64 /*reserved*/) {
  // Only the transform flag is honoured; it makes the vertex program declare the transmatrix
  // uniform.
  if (parameterFlags & GL_PROGRAM_PARAM_TRANSFORM) state_->text.transform = true;
}

void GlProgramFactory::AddData(Int32 /*kind*/, Int32 /*a*/, Int32 /*b*/, Int32 /*c*/) {}

void GlProgramFactory::AddErrorHandler(GlProgramErrorHandler handler) {
  state_->errorHandler = handler;
}

void GlProgramFactory::AddVertexInputs() {
  state_->text.vertexInputs = true;
}

GlString GlProgramFactory::AddUniformParameter(GlProgramType program, GlUniformType type,
                                               const String& name) {
  // Array count 0 declares a single value; the returned identifier, not the name, is what the
  // plug-in's lines must use.
  return hostgl::DeclareUniform(state_->text, program, type, 0, name.GetStdString());
}

GlString GlProgramFactory::AddUniformArray(GlProgramType program, GlUniformType type, Int32 count,
                                           const String& name) {
  // Counts below 1 become 1, so this always declares an array.
  return hostgl::DeclareUniform(state_->text, program, type, count < 1 ? 1 : count, name.GetStdString());
}

void GlProgramFactory::AddFunction(GlProgramType program, const String& text) {
  // Every program type other than VERTEX goes to the fragment program.
  auto& functions =
      program == GlProgramType::VERTEX ? state_->text.vertexFunctions : state_->text.fragmentFunctions;
  functions.push_back(text.GetStdString());
}

void GlProgramFactory::HeaderFinished() {}

void GlProgramFactory::AddLine(GlProgramType program, const String& text) {
  auto& lines = program == GlProgramType::VERTEX ? state_->text.vertexLines : state_->text.fragmentLines;
  lines.push_back(text.GetStdString());
}

Bool GlProgramFactory::CompilePrograms() {
  if (!hostgl::MakeContextCurrent()) return false;
  const hostgl::CompiledProgram compiled =
      hostgl::CompileProgramPair(hostgl::AssembleVertexProgram(state_->text, state_->layout),
                                 hostgl::AssembleFragmentProgram(state_->text));
  // On failure the previous program stays in use, and the handler gets one call per log line.
  if (!compiled.program) {
    if (state_->errorHandler) {
      for (const hostgl::CompileMessage& message : compiled.errors)
        state_->errorHandler(message.program, message.text.c_str());
    }
    return false;
  }
  // Replaces the old program only after the new one has linked.
  DeleteProgram(state_->program);
  state_->program = compiled.program;
  // Attribute locations are reported only when the vertex program declared the layout's inputs.
  state_->vectorInfo =
      state_->text.vertexInputs ? VectorInfoOf(state_->layout) : std::vector<GlVertexBufferVectorInfo>();
  state_->vectorInfoPointers.clear();
  for (const GlVertexBufferVectorInfo& info : state_->vectorInfo)
    state_->vectorInfoPointers.push_back(&info);
  return true;
}

void GlProgramFactory::BindPrograms() {
  // Does nothing while no program exists.
  if (state_->program && hostgl::MakeContextCurrent()) glUseProgram(state_->program);
}

void GlProgramFactory::UnbindPrograms() {
  if (hostgl::MakeContextCurrent()) glUseProgram(0);
}

GlProgramParameter GlProgramFactory::GetParameterHandle(GlProgramType /*program*/,
                                                        const char* identifier) const {
  // -1 is GL's location for an unknown uniform, and every setter below ignores negative handles.
  // The program type is ignored because both stages live in one program.
  if (!state_->program || !identifier) return -1;
  return glGetUniformLocation(state_->program, identifier);
}

void GlProgramFactory::SetParameterMatrixTransform(GlProgramParameter parameter) {
  if (!state_->program || !state_->view || parameter < 0) return;
  const std::vector<float> transform =
      hostviewinternal::ClipTransform(state_->view, state_->view->GetDrawMatrix());
  // glProgramUniform* writes into the program without binding it. transpose GL_FALSE reads the
  // floats as one column-major 4x4 matrix.
  glProgramUniformMatrix4fv(state_->program, parameter, 1, GL_FALSE, transform.data());
}

void GlProgramFactory::SetParameterInt(GlProgramParameter parameter, Int32 value) {
  if (state_->program && parameter >= 0) glProgramUniform1i(state_->program, parameter, value);
}

void GlProgramFactory::SetParameterReal(GlProgramParameter parameter, Float32 value) {
  if (state_->program && parameter >= 0) glProgramUniform1f(state_->program, parameter, value);
}

void GlProgramFactory::SetParameterVector(GlProgramParameter parameter, const Vector32& value) {
  if (state_->program && parameter >= 0)
    glProgramUniform3f(state_->program, parameter, value.x, value.y, value.z);
}

void GlProgramFactory::SetParameterArray(GlProgramParameter parameter, Int32 floatCount,
                                         const Float32* values) {
  // Uploads floatCount single floats starting at the parameter's location.
  if (state_->program && parameter >= 0 && floatCount > 0 && values)
    glProgramUniform1fv(state_->program, parameter, floatCount, values);
}

void GlProgramFactory::GetVectorInfo(Int32& count, const GlVertexBufferVectorInfo* const*& info) const {
  count = static_cast<Int32>(state_->vectorInfoPointers.size());
  // The pointers stay valid only until the next successful CompilePrograms rebuilds vectorInfo.
  info = state_->vectorInfoPointers.data();
}

namespace hostview {

void FailFactoryRequests(Bool on) {
  TheRegistry().failRequests = on;
}

// Turns every GL failure switch off and zeroes the countdowns.
void ClearGlFailures() {
  FailFactoryRequests(false);
  FailVertexBufferRequests(false);
  FailSubBufferAllocations(0, 0);
  FailSubBufferDraws(0, 0);
  FailVertexParking(false);
}

}  // namespace hostview
