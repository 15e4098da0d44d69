// The host's OpenGL services for plug-in drawing: GL program factories that assemble and compile a
// plug-in's vertex and fragment program, and vertex buffers whose sub-buffers hold a plug-in's
// vertices on the GPU. Factories and buffers belong to (node, index, identity); one GL context serves
// every view, so they are shared by all views.
#pragma once

#include <memory>

#include "c4d_nodes.h"

class BaseDraw;

// How one attribute is laid out in a vertex buffer. The slot is the attribute's input location in
// the vertex program.
struct GlBufferAttribute {
  String typeText;
  String attributeName;
  Int32 dataType = 0;
  Int32 componentCount = 0;
  Int64 byteOffset = 0;
  Int32 stride = 0;
  Int32 slot = -1;
  Bool normalised = false;
  Int32 divisor = 0;
};

// How an attribute appears as an input of the vertex program: the declaration is placed verbatim
// (as a statement) before the program's own lines.
struct GlProgramInput {
  String declaration;
  String inputName;
  Int32 lead[3] = {-1, -1, -1};
  Int32 componentMap[4] = {-1, -1, -1, -1};
};

// The programs of a factory; IsProgram takes a mask of them.
enum class GlProgramType : Int32 { VERTEX = 1, FRAGMENT = 2 };
inline constexpr Int32 kGlProgramMaskAll = 3;

// Kinds of uniform parameters.
enum class GlUniformType : Int32 { FLOAT = 0, VEC2 = 1, VEC3 = 2, VEC4 = 3, INT = 4 };

// What AddParameters can ask for: the transformation parameter `transmatrix` (the projection, the
// view and the current drawing matrix in one), which programs multiply their positions with.
enum : UInt64 { GL_PROGRAM_PARAM_TRANSFORM = 0x10 };

// Identifier of a declared uniform as it is spliced into program text.
using GlString = String;
// Handle of a uniform in a compiled program; -1 for none.
using GlProgramParameter = Int32;

// Called once for every message of a failed compile or link; the answer is ignored.
using GlProgramErrorHandler = Bool (*)(GlProgramType type, const char* message);

// Where the vertex program finds one attribute in a sub-buffer (GetVectorInfo hands them out).
struct GlVertexBufferVectorInfo {
  Int32 location = -1;
  Int32 dataType = 0;
  Int32 componentCount = 0;
  Int64 byteOffset = 0;
  Int32 stride = 0;
  Bool normalised = false;
};

// Primitive kinds of a draw record.
enum class GlPrimitive : Int32 { POINTS = 5 };

// One draw of a sub-buffer: count vertices from the first one on.
struct GlVertexBufferDrawSubbuffer {
  GlPrimitive primitive = GlPrimitive::POINTS;
  Int32 count = 0;
  Int32 first = 0;
};

// Kinds of sub-buffer.
enum class GlSubBufferKind : Int32 { VERTICES = 0 };

// A GL buffer object of a vertex buffer, made by AllocSubBuffer and released by FreeBuffer or with
// its vertex buffer.
class GlVertexSubBufferData;

using GlDrawCallback = void (*)(const BaseDraw* view, void* userData);

class GlVertexBuffer {
 public:
  // The host's vertex buffer of (node, index, identity), made at the first request; nullptr when
  // the host cannot provide one.
  static GlVertexBuffer* GetVertexBuffer(const BaseDraw* view, const C4DAtom* node, Int32 index,
                                         const void* identity, Int identityLength, UInt32 flags);
  // Releases every vertex buffer the host keeps for (node, index), with all their sub-buffers.
  static void RemoveObject(C4DAtom* node, Int32 index);

  // A sub-buffer of size bytes filled from data; nullptr when the GPU memory cannot be had.
  GlVertexSubBufferData* AllocSubBuffer(const BaseDraw* view, GlSubBufferKind kind, Int size,
                                        const void* data);
  // Releases a sub-buffer of this vertex buffer (the view is not looked at).
  void FreeBuffer(const BaseDraw* view, GlVertexSubBufferData* buffer);
  // Draws from a sub-buffer into the view with the bound program, the attributes placed as the
  // vector infos say. False when the sub-buffer is not this buffer's, a record is invalid or the
  // driver reports an error.
  Bool DrawSubBuffer(const BaseDraw* view, GlVertexSubBufferData* buffer, GlVertexSubBufferData* elements,
                     Int32 drawCount, const GlVertexBufferDrawSubbuffer* draws, Int32 vectorInfoCount,
                     const GlVertexBufferVectorInfo* const* vectorInfo, GlDrawCallback callback = nullptr,
                     void* userData = nullptr);
  void SetDirty(Bool dirty) { dirty_ = dirty; }
  Bool IsDirty() const { return dirty_; }

 protected:
  // Only the host makes and destroys vertex buffers.
  GlVertexBuffer() = default;
  ~GlVertexBuffer() = default;

 private:
  Bool dirty_ = true;
};

class GlProgramFactory {
 public:
  GlProgramFactory(const GlProgramFactory&) = delete;
  GlProgramFactory& operator=(const GlProgramFactory&) = delete;

  // The factory of (node, index, identity), made at the first request with the vertex layout it
  // is given (the descriptions are copied); nullptr when the host cannot provide one. Lights and
  // additional textures are not supported and must be empty.
  static GlProgramFactory* GetFactory(const BaseDraw* view, const C4DAtom* node, Int32 index, void* callback,
                                      const void* identity, Int identityLength, const void* const* lights,
                                      Int32 lightCount, UInt64 flags,
                                      const GlBufferAttribute* const* bufferAttributes,
                                      Int32 bufferAttributeCount, const GlProgramInput* const* programInputs,
                                      Int32 programInputCount, const void* additionalTextures);
  // Releases every factory the host keeps for (node, index).
  static void RemoveReference(C4DAtom* node, Int32 index);

  void LockFactory();
  void UnlockFactory();
  // Draws go to this view from now on (nullptr: to none).
  void BindToView(const BaseDraw* view);
  // True when every program of the mask is compiled.
  Bool IsProgram(Int32 mask) const;

  // Starts a new program text (the compiled programs stay until CompilePrograms replaces them).
  void Init(UInt32 flags = 0);
  void AddParameters(UInt64 parameterFlags, UInt64 reserved);
  void AddData(Int32 kind, Int32 a, Int32 b, Int32 c);
  void AddErrorHandler(GlProgramErrorHandler handler);
  // Declares the inputs of the vertex program from the factory's vertex layout.
  void AddVertexInputs();
  // Declares a uniform of the program and answers the identifier to use in its text.
  GlString AddUniformParameter(GlProgramType program, GlUniformType type, const String& name);
  GlString AddUniformArray(GlProgramType program, GlUniformType type, Int32 count, const String& name);
  // A function placed before the program's main part.
  void AddFunction(GlProgramType program, const String& text);
  void HeaderFinished();
  // One line of the program's main part.
  void AddLine(GlProgramType program, const String& text);
  // Compiles and links both programs with the driver; every message of a failure goes to the error
  // handler. False when either program fails.
  Bool CompilePrograms();

  void BindPrograms();
  void UnbindPrograms();
  // The handle of a uniform by its identifier (or of `transmatrix`); -1 when there is none.
  GlProgramParameter GetParameterHandle(GlProgramType program, const char* identifier) const;
  // Sets the transformation parameter from the bound view's projection, camera and drawing matrix.
  void SetParameterMatrixTransform(GlProgramParameter parameter);
  void SetParameterInt(GlProgramParameter parameter, Int32 value);
  void SetParameterReal(GlProgramParameter parameter, Float32 value);
  void SetParameterVector(GlProgramParameter parameter, const Vector32& value);
  void SetParameterArray(GlProgramParameter parameter, Int32 floatCount, const Float32* values);
  // The attribute placement of the compiled vertex program for DrawSubBuffer.
  void GetVectorInfo(Int32& count, const GlVertexBufferVectorInfo* const*& info) const;

  struct State;

 protected:
  // Only the host makes and destroys factories.
  GlProgramFactory();
  ~GlProgramFactory();

  std::unique_ptr<State> state_;
};
