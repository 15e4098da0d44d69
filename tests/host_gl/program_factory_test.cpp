// The host's GL program factory and vertex buffers on the real driver.
#include <cmath>

#include "gl_fixture.h"

namespace {

using glfixture::DrawProbe;
using glfixture::DrawWithProgram;
using glfixture::ProbeVertex;

// Transforms each position by the transmatrix uniform and passes the vertex colour on unchanged.
const std::vector<std::string> kPassThrough = {
    "oposition = transmatrix * vec4(iposition, 1.0);",
    "ocolor = icolor;",
};

class ProgramFactoryTest : public glfixture::GlViewTest {
 protected:
  // Pixel of a world position in the view.
  std::pair<Int32, Int32> PixelOf(const Vector& p) const {
    const Vector s = view_->WS(p);
    return {static_cast<Int32>(std::lround(s.x)), static_cast<Int32>(std::lround(s.y))};
  }
  // Set inside the drawer lambdas, which run only during DrawView, so each test reads it after the
  // draw returns.
  bool drawn_ = false;
};

TEST_F(ProgramFactoryTest, APointOfKnownColourLandsAtItsProjectedPixel) {
  probe_->SetMg(MatrixMove(Vector(5, -3, 0)));
  // The vertex sits at (20, 10, 0) in the probe's own space; with the probe moved by (5, -3, 0) it
  // lands at world (25, 7, 0), the position looked up below.
  const std::vector<ProbeVertex> vertices = {{20, 10, 0, 1.0f, 0.5f, 0.0f, 1.0f}};
  DrawProbe::drawer = [&](BaseObject* op, BaseDraw* view, BaseDrawHelp* help) {
    view->SetPointSize(3);
    drawn_ = DrawWithProgram(op, view, help, vertices, kPassThrough);
  };
  const auto [x, y] = PixelOf(Vector(25, 7, 0));
  const hostview::Pixel pixel = DrawAndRead(x, y);
  ASSERT_TRUE(drawn_);
  EXPECT_TRUE(glfixture::HoldsColour(pixel, Vector(1.0, 0.5, 0.0)));
  // A 3-pixel point covers its neighbours, and no more.
  EXPECT_EQ(hostview::ReadPixel(view_, x + 1, y).r, 255);
  EXPECT_EQ(hostview::ReadPixel(view_, x + 2, y), glfixture::kBackgroundPixel);
  EXPECT_TRUE(glfixture::errors().empty());
}

TEST_F(ProgramFactoryTest, EveryCompileErrorReachesTheErrorHandlerAndNothingIsDrawn) {
  GlProgramFactory* factory = nullptr;
  DrawProbe::drawer = [&](BaseObject* op, BaseDraw* view, BaseDrawHelp* help) {
    // Both vertex lines are invalid, so compiling fails and DrawWithProgram returns false without
    // drawing.
    drawn_ = DrawWithProgram(op, view, help, {{0, 0, 0, 1, 1, 1, 1}},
                             {"this is no program;", "ocolor = undefinedName;"});
    const Int32 identity = 7;
    // Asks again for the factory of identity 7, the identity DrawWithProgram uses, without a
    // layout, so its program state can be checked once the draw is over.
    factory = GlProgramFactory::GetFactory(view, op, 0, nullptr, &identity, sizeof identity, nullptr, 0, 0,
                                           nullptr, 0, nullptr, 0, nullptr);
  };
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  EXPECT_FALSE(drawn_);
  ASSERT_NE(factory, nullptr);
  // After the failed compile, no program of any type is held.
  EXPECT_FALSE(factory->IsProgram(kGlProgramMaskAll));
  ASSERT_FALSE(glfixture::errors().empty());
  // Every error received is checked; all must come from the vertex program, since the fragment
  // line DrawWithProgram adds is valid.
  for (const glfixture::Error& error : glfixture::errors()) {
    EXPECT_EQ(error.type, GlProgramType::VERTEX);
    EXPECT_FALSE(error.text.empty());
  }
  // The vertex at the origin would have landed on the view's centre pixel, which stays background.
  EXPECT_EQ(hostview::ReadPixel(view_, 32, 24), glfixture::kBackgroundPixel);
}

TEST_F(ProgramFactoryTest, AVertexLeftWithoutAPositivePointSizeDoesNotReachTheImage) {
  // Vertex 0 is shown, 1 has size 0, 2 a negative size, 3 a size that is not a number.
  const std::vector<ProbeVertex> vertices = {
      {-300, 0, 0, 1, 1, 1, 1}, {-100, 0, 0, 1, 1, 1, 1}, {100, 0, 0, 1, 1, 1, 1}, {300, 0, 0, 1, 1, 1, 1}};
  // The early returns leave gl_PointSize at zero, negative or NaN (zero divided by zero) for
  // vertices 1 to 3; vertex 0 never writes it.
  const std::vector<std::string> lines = {
      "oposition = transmatrix * vec4(iposition, 1.0);",
      "ocolor = icolor;",
      "float zero = 0.0;",
      "if (gl_VertexID == 1) {gl_PointSize = 0;return;}",
      "if (gl_VertexID == 2) {gl_PointSize = -2.0;return;}",
      "if (gl_VertexID == 3) {gl_PointSize = zero / zero;return;}",
  };
  DrawProbe::drawer = [&](BaseObject* op, BaseDraw* view, BaseDrawHelp* help) {
    view->SetPointSize(5);
    drawn_ = DrawWithProgram(op, view, help, vertices, lines);
  };
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  ASSERT_TRUE(drawn_);
  for (size_t i = 0; i < vertices.size(); ++i) {
    const auto [x, y] = PixelOf(Vector(vertices[i].x, 0, 0));
    const hostview::Pixel pixel = hostview::ReadPixel(view_, x, y);
    if (i == 0) {
      EXPECT_EQ(pixel, (hostview::Pixel{255, 255, 255, 255}));
    } else {
      EXPECT_EQ(pixel, glfixture::kBackgroundPixel) << "vertex " << i;
    }
  }
}

TEST_F(ProgramFactoryTest, UniformsAreDeclaredAndSetByTheirIdentifiers) {
  GlString colour, index, table, odd;
  const std::vector<ProbeVertex> vertices = {{-200, 0, 0, 0, 0, 0, 1}, {200, 0, 0, 0, 0, 0, 1}};
  const Int32 identity = 9;
  static const glfixture::ProbeLayout layout;
  DrawProbe::drawer = [&](BaseObject* op, BaseDraw* view, BaseDrawHelp* help) {
    GlProgramFactory* factory =
        GlProgramFactory::GetFactory(view, op, 0, nullptr, &identity, sizeof identity, nullptr, 0, 0,
                                     layout.attributes, 2, layout.inputs, 2, nullptr);
    GlVertexBuffer* buffer = GlVertexBuffer::GetVertexBuffer(view, op, 0, &identity, sizeof identity, 0);
    ASSERT_TRUE(factory && buffer);
    factory->LockFactory();
    factory->BindToView(view);
    factory->Init();
    factory->AddParameters(GL_PROGRAM_PARAM_TRANSFORM, 0);
    factory->AddErrorHandler(glfixture::RecordError);
    factory->AddVertexInputs();
    // The factory answers the name the uniform really gets in the program, and the lines below
    // must use these answers: the test expects colour to become u_colour and blanks to turn into
    // underscores.
    colour = factory->AddUniformParameter(GlProgramType::VERTEX, GlUniformType::VEC3, "colour");
    index = factory->AddUniformParameter(GlProgramType::VERTEX, GlUniformType::INT, "index");
    // An array of four floats, of which the program reads only element 2.
    table = factory->AddUniformArray(GlProgramType::VERTEX, GlUniformType::FLOAT, 4, "table");
    odd = factory->AddUniformParameter(GlProgramType::VERTEX, GlUniformType::FLOAT, "a name with blanks");
    factory->HeaderFinished();
    factory->AddLine(GlProgramType::VERTEX, "oposition = transmatrix * vec4(iposition, 1.0);");
    factory->AddLine(GlProgramType::VERTEX, ("ocolor = vec4(" + colour + ", 1.0);").GetStdString());
    // For the vertex whose gl_VertexID equals the index uniform, green becomes table[2] times the
    // odd uniform: 0.5 * 2.0 = 1.0, turning vertex 1 from red to yellow.
    factory->AddLine(
        GlProgramType::VERTEX,
        ("if (gl_VertexID == " + index + ") ocolor.g = " + table + "[2] * " + odd + ";").GetStdString());
    factory->AddLine(GlProgramType::FRAGMENT, "ocolor = icolor;");
    ASSERT_TRUE(factory->CompilePrograms());
    factory->BindPrograms();
    view->SetMatrix_Matrix(op, help->GetMg());
    factory->SetParameterMatrixTransform(factory->GetParameterHandle(GlProgramType::VERTEX, "transmatrix"));
    // Handles are looked up by the answered names, not by the names passed to the factory.
    factory->SetParameterVector(factory->GetParameterHandle(GlProgramType::VERTEX, colour.GetCString()),
                                Vector32(1.0f, 0.0f, 0.0f));
    factory->SetParameterInt(factory->GetParameterHandle(GlProgramType::VERTEX, index.GetCString()), 1);
    const Float32 values[4] = {0.0f, 0.0f, 0.5f, 0.0f};
    factory->SetParameterArray(factory->GetParameterHandle(GlProgramType::VERTEX, table.GetCString()), 4,
                               values);
    factory->SetParameterReal(factory->GetParameterHandle(GlProgramType::VERTEX, odd.GetCString()), 2.0f);
    GlVertexSubBufferData* sub =
        buffer->AllocSubBuffer(view, GlSubBufferKind::VERTICES, sizeof(ProbeVertex) * 2, vertices.data());
    Int32 count = 0;
    const GlVertexBufferVectorInfo* const* info = nullptr;
    factory->GetVectorInfo(count, info);
    // Two points taken from the start of the sub-buffer, so gl_VertexID runs 0 and 1.
    const GlVertexBufferDrawSubbuffer draw{GlPrimitive::POINTS, 2, 0};
    drawn_ = buffer->DrawSubBuffer(view, sub, nullptr, 1, &draw, count, info);
    buffer->FreeBuffer(view, sub);
    factory->UnbindPrograms();
    factory->BindToView(nullptr);
    factory->UnlockFactory();
  };
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  ASSERT_TRUE(drawn_) << (glfixture::errors().empty() ? "" : glfixture::errors().front().text);
  EXPECT_EQ(colour, "u_colour");
  EXPECT_EQ(odd, "u_a_name_with_blanks");
  const auto [x0, y0] = PixelOf(Vector(-200, 0, 0));
  const auto [x1, y1] = PixelOf(Vector(200, 0, 0));
  EXPECT_EQ(hostview::ReadPixel(view_, x0, y0), (hostview::Pixel{255, 0, 0, 255}));
  // Vertex 1 at x = 200 matches index 1 and so gets full green on top of the red of the colour
  // uniform.
  EXPECT_EQ(hostview::ReadPixel(view_, x1, y1), (hostview::Pixel{255, 255, 0, 255}));
}

TEST_F(ProgramFactoryTest, ADrawThatWouldReadPastItsSubBufferIsRefused) {
  const Int32 identity = 1;
  Bool inside = false, past = false, badStart = false;
  DrawProbe::drawer = [&](BaseObject* op, BaseDraw* view, BaseDrawHelp* help) {
    // An ordinary draw through the factory comes first and is expected to succeed alongside the
    // refused ones below.
    drawn_ = DrawWithProgram(op, view, help, {{0, 0, 0, 1, 1, 1, 1}}, kPassThrough);
    GlVertexBuffer* buffer = GlVertexBuffer::GetVertexBuffer(view, op, 0, &identity, sizeof identity, 0);
    const std::vector<ProbeVertex> vertices(4, ProbeVertex{0, 0, 0, 1, 1, 1, 1});
    GlVertexSubBufferData* sub =
        buffer->AllocSubBuffer(view, GlSubBufferKind::VERTICES, sizeof(ProbeVertex) * 4, vertices.data());
    static const glfixture::ProbeLayout layout;
    // Attribute 0 reads three floats at offset 0 and attribute 3 four floats at offset 12, each
    // with the 28-byte stride of a ProbeVertex, as in ProbeLayout.
    const GlVertexBufferVectorInfo position{0, 0x1406, 3, 0, 28, false};
    const GlVertexBufferVectorInfo colour{3, 0x1406, 4, 12, 28, false};
    const GlVertexBufferVectorInfo* info[2] = {&position, &colour};
    GlVertexBufferDrawSubbuffer draw{GlPrimitive::POINTS, 4, 0};
    // Four vertices starting at 0 exactly fill the 4 * 28 = 112 bytes allocated.
    inside = buffer->DrawSubBuffer(view, sub, nullptr, 1, &draw, 2, info);
    draw.count = 5;
    // Five vertices would read one ProbeVertex past the 112 bytes.
    past = buffer->DrawSubBuffer(view, sub, nullptr, 1, &draw, 2, info);
    draw = {GlPrimitive::POINTS, 1, 4};
    // Start 4 with count 1 asks for the fifth vertex, again one past the end.
    badStart = buffer->DrawSubBuffer(view, sub, nullptr, 1, &draw, 2, info);
    buffer->FreeBuffer(view, sub);
  };
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  EXPECT_TRUE(drawn_);
  EXPECT_TRUE(inside);
  EXPECT_FALSE(past);
  EXPECT_FALSE(badStart);
}

TEST_F(ProgramFactoryTest, SubBuffersAreGpuBuffersReleasedOneByOneOrWithTheirObject) {
  const Int32 identity = 3;
  DrawProbe::drawer = [&](BaseObject* op, BaseDraw* view, BaseDrawHelp*) {
    GlVertexBuffer* buffer = GlVertexBuffer::GetVertexBuffer(view, op, 0, &identity, sizeof identity, 0);
    ASSERT_NE(buffer, nullptr);
    // The same owner, index and identity bytes answer the same buffer.
    EXPECT_EQ(buffer, GlVertexBuffer::GetVertexBuffer(view, op, 0, &identity, sizeof identity, 0));
    const Int32 other = 4;
    // Different identity bytes answer a different buffer.
    EXPECT_NE(buffer, GlVertexBuffer::GetVertexBuffer(view, op, 0, &other, sizeof other, 0));
    const std::vector<ProbeVertex> vertices(8);
    GlVertexSubBufferData* first =
        buffer->AllocSubBuffer(view, GlSubBufferKind::VERTICES, 28 * 8, vertices.data());
    // This second sub-buffer is never freed in the drawer, so it is still alive after the draw.
    buffer->AllocSubBuffer(view, GlSubBufferKind::VERTICES, 28 * 8, vertices.data());
    EXPECT_EQ(hostview::LiveSubBufferCount(), 2);
    buffer->FreeBuffer(view, first);
    EXPECT_EQ(hostview::LiveSubBufferCount(), 1);
  };
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  EXPECT_EQ(hostview::LiveSubBufferCount(), 1);
  // Removing the probe's buffers releases the sub-buffer left over from the drawer.
  GlVertexBuffer::RemoveObject(probe_, 0);
  EXPECT_EQ(hostview::LiveSubBufferCount(), 0);
}

TEST_F(ProgramFactoryTest, TestSwitchesMakeTheServicesFail) {
  const Int32 identity = 3;
  GlVertexSubBufferData* granted = nullptr;
  // Starts non-null, so the check after the draw shows the refused allocation really wrote a null.
  GlVertexSubBufferData* refused = reinterpret_cast<GlVertexSubBufferData*>(1);
  Bool drawRefused = true;
  DrawProbe::drawer = [&](BaseObject* op, BaseDraw* view, BaseDrawHelp* help) {
    hostview::FailVertexBufferRequests(true);
    hostview::FailFactoryRequests(true);
    // With both switches on, neither a buffer nor a factory is handed out.
    EXPECT_EQ(GlVertexBuffer::GetVertexBuffer(view, op, 0, &identity, sizeof identity, 0), nullptr);
    EXPECT_EQ(GlProgramFactory::GetFactory(view, op, 0, nullptr, &identity, sizeof identity, nullptr, 0, 0,
                                           nullptr, 0, nullptr, 0, nullptr),
              nullptr);
    // Turns the switches off again so the buffer below can be obtained; the fixture's TearDown
    // clears them too.
    hostview::ClearGlFailures();
    GlVertexBuffer* buffer = GlVertexBuffer::GetVertexBuffer(view, op, 0, &identity, sizeof identity, 0);
    // With 1, the first allocation after this succeeds and the next one is refused, as the two
    // checks after the draw expect.
    hostview::FailSubBufferAllocations(1);
    const ProbeVertex vertex{0, 0, 0, 1, 1, 1, 1};
    granted = buffer->AllocSubBuffer(view, GlSubBufferKind::VERTICES, 28, &vertex);
    refused = buffer->AllocSubBuffer(view, GlSubBufferKind::VERTICES, 28, &vertex);
    // With 0, no sub-buffer draw is allowed, so DrawWithProgram reports failure.
    hostview::FailSubBufferDraws(0);
    drawRefused = !DrawWithProgram(op, view, help, {vertex}, kPassThrough);
  };
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  EXPECT_NE(granted, nullptr);
  EXPECT_EQ(refused, nullptr);
  EXPECT_TRUE(drawRefused);
}

}  // namespace
