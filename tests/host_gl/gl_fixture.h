// A document with one view and a probe object whose drawing the test chooses, and helpers that
// draw vertices through the host's program factory and vertex buffers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "host/hostview.h"

namespace glfixture {

inline constexpr Int32 kDrawProbe = 1999301;

// A vertex as the probe programs read it: position and colour.
struct ProbeVertex {
  Float32 x, y, z;
  Float32 r, g, b, a;
};

class DrawProbe : public ObjectData {
 public:
  static NodeData* Alloc() { return NewObjClear<DrawProbe>(); }
  // Runs in the OBJECT pass of every probe object.
  static inline std::function<void(BaseObject*, BaseDraw*, BaseDrawHelp*)> drawer;
  static inline std::vector<DRAWPASS> passes;

  DRAWRESULT Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help) override {
    passes.push_back(pass);
    if (pass == DRAWPASS::OBJECT && drawer) drawer(op, view, help);
    return DRAWRESULT::OK;
  }
};

// The layout of ProbeVertex for the factory.
struct ProbeLayout {
  GlBufferAttribute position, colour;
  GlProgramInput positionInput, colourInput;
  const GlBufferAttribute* attributes[2] = {&position, &colour};
  const GlProgramInput* inputs[2] = {&positionInput, &colourInput};

  ProbeLayout() {
    position = {"vec3", "attrib_pos", 0x1406, 3, 0, 28, 0};
    colour = {"vec4", "attrib2", 0x1406, 4, 12, 28, 3};
    positionInput.declaration = "vec3 iposition = attrib_pos.xyz";
    positionInput.inputName = "iposition";
    colourInput.declaration = "vec4 icolor = attrib2";
    colourInput.inputName = "icolor";
  }
};

struct Error {
  GlProgramType type;
  std::string text;
};
// The messages the error handler received.
inline std::vector<Error>& errors() {
  static std::vector<Error> all;
  return all;
}
inline Bool RecordError(GlProgramType type, const char* message) {
  errors().push_back({type, message});
  return false;
}

// Draws the vertices as points with a program made of the vertex lines (the fragment program
// passes the colour) into the view. Answers whether the program compiled and the draw succeeded.
inline bool DrawWithProgram(BaseObject* op, BaseDraw* view, BaseDrawHelp* help,
                            const std::vector<ProbeVertex>& vertices,
                            const std::vector<std::string>& vertexLines,
                            const std::vector<std::string>& functions = {}) {
  static const ProbeLayout layout;
  const Int32 identity = 7;
  GlVertexBuffer* buffer = GlVertexBuffer::GetVertexBuffer(view, op, 0, &identity, sizeof identity, 0);
  GlProgramFactory* factory =
      GlProgramFactory::GetFactory(view, op, 0, nullptr, &identity, sizeof identity, nullptr, 0, 0,
                                   layout.attributes, 2, layout.inputs, 2, nullptr);
  if (!buffer || !factory) return false;
  factory->LockFactory();
  factory->BindToView(view);
  factory->Init();
  factory->AddParameters(GL_PROGRAM_PARAM_TRANSFORM, 0);
  factory->AddErrorHandler(RecordError);
  factory->AddVertexInputs();
  for (const std::string& function : functions)
    factory->AddFunction(GlProgramType::VERTEX, function);
  factory->HeaderFinished();
  for (const std::string& line : vertexLines)
    factory->AddLine(GlProgramType::VERTEX, line);
  factory->AddLine(GlProgramType::FRAGMENT, "ocolor = icolor;");
  bool ok = factory->CompilePrograms();
  if (ok) {
    factory->BindPrograms();
    view->SetMatrix_Matrix(op, help->GetMg());
    factory->SetParameterMatrixTransform(factory->GetParameterHandle(GlProgramType::VERTEX, "transmatrix"));
    GlVertexSubBufferData* sub =
        buffer->AllocSubBuffer(view, GlSubBufferKind::VERTICES,
                               static_cast<Int>(vertices.size() * sizeof(ProbeVertex)), vertices.data());
    Int32 infoCount = 0;
    const GlVertexBufferVectorInfo* const* info = nullptr;
    factory->GetVectorInfo(infoCount, info);
    const GlVertexBufferDrawSubbuffer draw{GlPrimitive::POINTS, static_cast<Int32>(vertices.size()), 0};
    ok = sub && buffer->DrawSubBuffer(view, sub, nullptr, 1, &draw, infoCount, info);
    if (sub) buffer->FreeBuffer(view, sub);
    factory->UnbindPrograms();
  }
  factory->BindToView(nullptr);
  factory->UnlockFactory();
  return ok;
}

class GlViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterObjectPlugin(kDrawProbe, "Draw Probe", 0, DrawProbe::Alloc, "", nullptr, 0));
    document_ = BaseDocument::Alloc();
    InsertBaseDocument(document_);
    SetActiveDocument(document_);
    view_ = document_->GetActiveBaseDraw();
    ASSERT_NE(view_, nullptr);
    // An odd size puts the centre of the view on a pixel: (32, 24).
    hostview::SetViewSize(view_, 65, 49);
    probe_ = BaseObject::Alloc(kDrawProbe);
    document_->InsertObject(probe_, nullptr, nullptr);
    errors().clear();
    DrawProbe::passes.clear();
  }
  void TearDown() override {
    DrawProbe::drawer = nullptr;
    hostview::ClearGlFailures();
    hostctl::CloseAllDocuments();
    hostctl::ClearRegistry();
  }

  // Draws the document and answers the pixel at (x, y).
  hostview::Pixel DrawAndRead(Int32 x, Int32 y) {
    EXPECT_TRUE(hostview::DrawView(view_, document_)) << hostview::GlUnavailableReason();
    return hostview::ReadPixel(view_, x, y);
  }

  BaseDocument* document_ = nullptr;
  BaseDraw* view_ = nullptr;
  BaseObject* probe_ = nullptr;
};

// The stored (sRGB) byte of a linear colour channel.
inline int StoredByte(Float linear) {
  return static_cast<int>(
      std::lround(TransformColor(Vector(linear), COLORSPACETRANSFORMATION::LINEAR_TO_SRGB).x * 255.0));
}

inline const hostview::Pixel kBackgroundPixel{static_cast<std::uint8_t>(StoredByte(hostview::kBackground.x)),
                                              static_cast<std::uint8_t>(StoredByte(hostview::kBackground.y)),
                                              static_cast<std::uint8_t>(StoredByte(hostview::kBackground.z)),
                                              255};

// The pixel holds the linear colour as the image stores it (within one step of rounding).
inline ::testing::AssertionResult HoldsColour(const hostview::Pixel& pixel, const Vector& linear) {
  const int expected[3] = {StoredByte(linear.x), StoredByte(linear.y), StoredByte(linear.z)};
  const int actual[3] = {pixel.r, pixel.g, pixel.b};
  for (int i = 0; i < 3; ++i) {
    if (std::abs(expected[i] - actual[i]) > 1)
      return ::testing::AssertionFailure()
             << "pixel (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ") instead of ("
             << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
  }
  return ::testing::AssertionSuccess();
}

// Some pixel within reach of (x, y) (a square) satisfies the test; thin lines land within a pixel
// of where they are aimed.
inline bool AnyPixelNear(const BaseDraw* view, Int32 x, Int32 y, Int32 reach,
                         const std::function<bool(const hostview::Pixel&)>& test) {
  for (Int32 dy = -reach; dy <= reach; ++dy)
    for (Int32 dx = -reach; dx <= reach; ++dx)
      if (test(hostview::ReadPixel(view, x + dx, y + dy))) return true;
  return false;
}

}  // namespace glfixture
