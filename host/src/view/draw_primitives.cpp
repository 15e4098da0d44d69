// The drawing calls of a view: pens, transparency, point size, drawing matrices, lines, circles and
// handle markers. They draw at once into the view's current image with a small program of the host
// and leave the GL state of the caller as it was.
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "gl/gl_api.h"
#include "gl/gl_context.h"
#include "gl/shader_compile.h"
#include "view/view_internal.h"

namespace {

// Circles are drawn as a closed loop through this many evenly spaced points.
constexpr int kCircleSegments = 64;

// Every vertex goes through one matrix per draw, either clip or screen, and the point size in
// pixels applies only to GL_POINTS.
const char* const kPrimitiveVertexProgram =
    "#version 450 core\n"
    "layout(location = 0) in vec3 position;\n"
    "uniform mat4 transform;\n"
    "uniform float pointSize;\n"
    "void main() { gl_Position = transform * vec4(position, 1.0); gl_PointSize = pointSize; }\n";
// A single colour for the whole draw; its alpha is the opacity worked out from the view's
// transparency.
const char* const kPrimitiveFragmentProgram =
    "#version 450 core\n"
    "uniform vec4 colour;\n"
    "layout(location = 0) out vec4 result;\n"
    "void main() { result = colour; }\n";

// The host's program, vertex array and buffer for drawing calls, made once in the context.
struct PrimitiveProgram {
  // Zero until Ready has built the program; the other handles mean nothing until then.
  GLuint program = 0;
  GLuint vertexArray = 0;
  GLuint buffer = 0;
  GLint transform = -1;
  GLint pointSize = -1;
  GLint colour = -1;

  // Builds everything on the first call only. If compiling fails, program stays 0, this returns
  // false, and the next call tries again. The vertex array reads attribute 0 as three floats at
  // offset 0 of binding 0, with a stride of three floats, which is the layout AppendVertex writes.
  bool Ready() {
    if (program) return true;
    const hostgl::CompiledProgram compiled =
        hostgl::CompileProgramPair(kPrimitiveVertexProgram, kPrimitiveFragmentProgram);
    if (!compiled.program) return false;
    program = compiled.program;
    transform = glGetUniformLocation(program, "transform");
    pointSize = glGetUniformLocation(program, "pointSize");
    colour = glGetUniformLocation(program, "colour");
    glCreateVertexArrays(1, &vertexArray);
    glCreateBuffers(1, &buffer);
    glVertexArrayVertexBuffer(vertexArray, 0, buffer, 0, 3 * sizeof(float));
    glEnableVertexArrayAttrib(vertexArray, 0);
    glVertexArrayAttribFormat(vertexArray, 0, 3, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribBinding(vertexArray, 0, 0);
    return true;
  }
};

// One instance per process, shared by every view, and built in whichever context is current at the
// first draw.
PrimitiveProgram& Primitives() {
  static PrimitiveProgram primitives;
  return primitives;
}

// Keeps the caller's program, vertex array and switches while a drawing call draws.
class StateGuard {
 public:
  // Saves only the current program, the vertex array binding and three switches. The depth and
  // blend functions are not saved, so DrawBoundVertices puts the depth function back itself.
  StateGuard() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
    depthTest_ = glIsEnabled(GL_DEPTH_TEST);
    blend_ = glIsEnabled(GL_BLEND);
    programPointSize_ = glIsEnabled(GL_PROGRAM_POINT_SIZE);
  }
  ~StateGuard() {
    glUseProgram(static_cast<GLuint>(program_));
    glBindVertexArray(static_cast<GLuint>(vertexArray_));
    Set(GL_DEPTH_TEST, depthTest_);
    Set(GL_BLEND, blend_);
    Set(GL_PROGRAM_POINT_SIZE, programPointSize_);
  }
  StateGuard(const StateGuard&) = delete;
  StateGuard& operator=(const StateGuard&) = delete;

 private:
  static void Set(GLenum what, GLboolean on) {
    if (on) {
      glEnable(what);
    } else {
      glDisable(what);
    }
  }
  GLint program_ = 0;
  GLint vertexArray_ = 0;
  GLboolean depthTest_ = GL_FALSE;
  GLboolean blend_ = GL_FALSE;
  GLboolean programPointSize_ = GL_FALSE;
};

// Maps transparency to opacity as 1 - |t|/255, clamped to 0 to 1: 0 gives 1, 51 gives 0.8, 128
// gives about 0.498, and 300 gives 0.
Float Opacity(Int32 transparency) {
  const Float opacity = 1.0 - std::abs(static_cast<Float>(transparency)) / 255.0;
  return opacity < 0.0 ? 0.0 : (opacity > 1.0 ? 1.0 : opacity);
}

enum class Space { Drawing, Screen };

// Screen space uses the pixel transform. Drawing space projects through the view's current drawing
// matrix, so the result is only valid for that matrix.
std::vector<float> SpaceTransform(const BaseDraw* view, Space space) {
  return space == Space::Screen ? hostviewinternal::ScreenTransform(view)
                                : hostviewinternal::ClipTransform(view, view->GetDrawMatrix());
}

void AppendVertex(std::vector<float>& vertices, const Vector& p) {
  vertices.push_back(static_cast<float>(p.x));
  vertices.push_back(static_cast<float>(p.y));
  vertices.push_back(static_cast<float>(p.z));
}

// Counts the glDrawArrays calls of every view together; PrimitiveDrawCount reports this count.
Int64& DrawCalls() {
  static Int64 calls = 0;
  return calls;
}

// Draws vertices (three floats each) as the primitive kind into the bound image.
void DrawBoundVertices(const std::vector<float>& vertices, const std::vector<float>& transform,
                       const Vector& colour, Int32 transparency, GLenum mode, bool depthTested,
                       float pointSize) {
  // Needs the target image to be bound already. It returns silently when the program cannot be
  // built, and then no draw is counted.
  PrimitiveProgram& primitives = Primitives();
  if (!primitives.Ready()) return;
  const StateGuard guard;
  glNamedBufferData(primitives.buffer, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                    vertices.data(), GL_STREAM_DRAW);
  glUseProgram(primitives.program);
  glUniformMatrix4fv(primitives.transform, 1, GL_FALSE, transform.data());
  glUniform1f(primitives.pointSize, pointSize);
  const Float opacity = Opacity(transparency);
  glUniform4f(primitives.colour, static_cast<float>(colour.x), static_cast<float>(colour.y),
              static_cast<float>(colour.z), static_cast<float>(opacity));
  glBindVertexArray(primitives.vertexArray);
  // GL_LEQUAL lets a line at exactly the depth of a surface already drawn still show.
  if (depthTested) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // Blending is switched on only for partial opacity, so opaque draws overwrite pixels.
  if (opacity < 1.0) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  glEnable(GL_PROGRAM_POINT_SIZE);
  glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size() / 3));
  ++DrawCalls();
  // Returns to the GL_LESS that ClearImage sets up for object drawing.
  glDepthFunc(GL_LESS);
}

// Draws the points (in the drawing space or in screen pixels) as the primitive kind at once.
void DrawVertices(const BaseDraw* view, const Vector& colour, const std::vector<Vector>& points, GLenum mode,
                  Space space, bool depthTested, float pointSize) {
  // Binding the target flushes the view's waiting batch first, so earlier batched lines and
  // handles reach the image before this immediate draw. Nothing is drawn when the view has no
  // valid current image.
  if (!hostviewinternal::BindViewTarget(view)) return;
  std::vector<float> vertices;
  vertices.reserve(points.size() * 3);
  for (const Vector& p : points)
    AppendVertex(vertices, p);
  DrawBoundVertices(vertices, SpaceTransform(view, space), colour, view->GetTransparency(), mode, depthTested,
                    pointSize);
}

// When on, every batched call is flushed at once, giving one GL draw per call.
bool& EachCallAlone() {
  static bool alone = false;
  return alone;
}

// Adds a handle or line to the view's waiting batch; a batch of other pen, transparency, size, space
// or kind is drawn first. Lines in the drawing space are depth tested, handles and screen lines not.
void Batch(const BaseDraw* view, const Vector& colour, std::initializer_list<Vector> points, GLenum mode,
           Space space, float pointSize) {
  // The drawing matrix is compared only in drawing space, since the screen transform does not
  // depend on it. The target is compared so a batch never spans two images. The transform is
  // computed once, from the state at the batch's first call. For example, two DrawLine calls with
  // the same pen and matrix share one GL_LINES batch of four vertices, while a pen change in
  // between flushes the first line alone.
  hostviewinternal::DrawBatch& batch = HostViewAccess::Gl(view).batch;
  const bool screenSpace = space == Space::Screen;
  const bool same = batch.mode == mode && batch.colour == colour &&
                    batch.transparency == view->GetTransparency() && batch.screenSpace == screenSpace &&
                    batch.pointSize == pointSize &&
                    (screenSpace || batch.drawMatrix == view->GetDrawMatrix()) &&
                    batch.target == HostViewAccess::Gl(view).current;
  if (!same) {
    hostviewinternal::FlushDrawBatch(view);
    batch.mode = mode;
    batch.colour = colour;
    batch.transparency = view->GetTransparency();
    batch.screenSpace = screenSpace;
    batch.pointSize = pointSize;
    batch.drawMatrix = view->GetDrawMatrix();
    batch.target = HostViewAccess::Gl(view).current;
    batch.transform = SpaceTransform(view, space);
  }
  for (const Vector& p : points)
    AppendVertex(batch.vertices, p);
  if (EachCallAlone()) hostviewinternal::FlushDrawBatch(view);
}

// Recording is on by default, so each drawing call also adds to the view's primitive list until
// this is switched off.
bool& KeepRecord() {
  static bool keep = true;
  return keep;
}

// Records the primitive for the view (made only while the record is kept); false while a pick draws
// (drawing calls draw nothing then).
template <typename MakePrimitive>
bool Record(const BaseDraw* view, const MakePrimitive& make) {
  // make runs only when the record is kept, so the screen projection of the points is skipped
  // otherwise.
  BaseDraw::ViewGl& gl = HostViewAccess::Gl(view);
  if (gl.picking) return false;
  if (KeepRecord()) gl.primitives.push_back(make());
  return true;
}

// Screen-space points keep their pixel x and y with depth 0. Drawing-space points go through the
// drawing matrix to the world and then to pixels, with camera depth as z.
Vector ToScreen(const BaseDraw* view, const Vector& p) {
  return view->IsScreenSpace() ? Vector(p.x, p.y, 0.0) : view->WS(view->GetDrawMatrix() * p);
}

// Point i lies at angle 2πi/64, so i = 16 gives centre + axisY. The axes' lengths are the radii,
// so unequal or non-perpendicular axes give an ellipse.
std::vector<Vector> CirclePoints(const Vector& centre, const Vector& axisX, const Vector& axisY) {
  std::vector<Vector> points;
  points.reserve(kCircleSegments);
  for (int i = 0; i < kCircleSegments; ++i) {
    const Float angle = 2.0 * std::numbers::pi * i / kCircleSegments;
    points.push_back(centre + axisX * std::cos(angle) + axisY * std::sin(angle));
  }
  return points;
}

}  // namespace

namespace hostviewinternal {

// The waiting batch is swapped out before drawing, so it is empty afterwards even when its target
// is gone or no context is current; in that case the vertices are dropped undrawn. The batch draws
// into its own target, not the view's current one.
void FlushDrawBatch(const BaseDraw* view) {
  DrawBatch& waiting = HostViewAccess::Gl(view).batch;
  if (waiting.vertices.empty()) return;
  DrawBatch batch = std::exchange(waiting, DrawBatch());
  if (batch.target && batch.target->IsValid() && hostgl::MakeContextCurrent()) {
    batch.target->Bind();
    glEnable(GL_FRAMEBUFFER_SRGB);
    // Lines in the drawing space are depth tested; handles and screen lines are not.
    const bool depthTested = batch.mode == GL_LINES && !batch.screenSpace;
    DrawBoundVertices(batch.vertices, batch.transform, batch.colour, batch.transparency, batch.mode,
                      depthTested, batch.pointSize);
  }
  // Emptied before being handed back, so only the allocation carries over.
  batch.vertices.clear();
  waiting.vertices = std::move(batch.vertices);  // keeps its capacity for the next batch
}

}  // namespace hostviewinternal

void hostview::DrawEachCallAlone(Bool on) {
  EachCallAlone() = on;
}

void hostview::KeepDrawnPrimitives(Bool on) {
  KeepRecord() = on;
}

Int64 hostview::PrimitiveDrawCount() {
  return DrawCalls();
}

void HostViewAccess::ResetDrawState(BaseDraw* view, const Matrix& objectMatrix) {
  view->pen_ = Vector(1, 1, 1);
  view->transparency_ = 0;
  view->drawMatrix_ = objectMatrix;
  view->screenSpace_ = false;
}

void BaseDraw::SetPointSize(Float size) {
  pointSize_ = size;
}

// The pen holds until the next SetPen or ResetDrawState, and every later line, circle or handle
// uses it.
void BaseDraw::SetPen(const Vector& colour, Int32 /*flags*/) {
  pen_ = colour;
}

// Read by Opacity at draw time: 0 is opaque and 255 is invisible.
void BaseDraw::SetTransparency(Int32 transparency) {
  transparency_ = transparency;
}

// Later drawing-space lines, circles and handles are placed by this matrix, and leaving screen
// space happens here too.
void BaseDraw::SetMatrix_Matrix(BaseObject* /*op*/, const Matrix& mg) {
  drawMatrix_ = mg;
  screenSpace_ = false;
}

// Coordinates are now pixels of the frame; the identity matrix keeps the batch comparison in step.
void BaseDraw::SetMatrix_Screen() {
  drawMatrix_ = Matrix();
  screenSpace_ = true;
}

// While a pick draws, Record returns false and nothing is drawn. Otherwise the line joins a batch,
// which is depth tested in drawing space.
void BaseDraw::DrawLine(const Vector& a, const Vector& b, Int32 /*flags*/) {
  if (!Record(this, [&] {
        return hostview::DrawnPrimitive{hostview::DrawnPrimitive::Kind::Line,
                                        pen_,
                                        transparency_,
                                        {ToScreen(this, a), ToScreen(this, b)},
                                        0.0};
      }))
    return;
  Batch(this, pen_, {a, b}, GL_LINES, screenSpace_ ? Space::Screen : Space::Drawing, 1.0f);
}

// Centre and radius are in pixels. The circle is drawn at once rather than batched, and without a
// depth test.
void BaseDraw::DrawCircle2D(Int32 mx, Int32 my, Float rad) {
  const Vector centre(mx, my, 0.0);
  if (!Record(this, [&] {
        return hostview::DrawnPrimitive{
            hostview::DrawnPrimitive::Kind::Circle, pen_, transparency_, {centre}, rad};
      }))
    return;
  DrawVertices(this, pen_, CirclePoints(centre, Vector(rad, 0, 0), Vector(0, rad, 0)), GL_LINE_LOOP,
               Space::Screen, false, 1.0f);
}

// The circle is centred at m.off and spanned by v1 and v2. The recorded radius is the length of v1
// in screen space and 0 in drawing space. It is depth tested only in drawing space.
void BaseDraw::DrawCircle(const Matrix& m) {
  const Float radius = screenSpace_ ? m.v1.GetLength() : 0.0;
  if (!Record(this, [&] {
        return hostview::DrawnPrimitive{
            hostview::DrawnPrimitive::Kind::Circle, pen_, transparency_, {ToScreen(this, m.off)}, radius};
      }))
    return;
  DrawVertices(this, pen_, CirclePoints(m.off, m.v1, m.v2), GL_LINE_LOOP,
               screenSpace_ ? Space::Screen : Space::Drawing, !screenSpace_, 1.0f);
}

// The pixel size comes from the enumerator's value: 0 gives 1, 1 gives 3 and 2 gives 5.
void BaseDraw::DrawHandle(const Vector& p, DRAWHANDLE type, Int32 /*flags*/) {
  const Float size = 1.0 + 2.0 * static_cast<Float>(type);
  if (!Record(this, [&] {
        return hostview::DrawnPrimitive{
            hostview::DrawnPrimitive::Kind::Handle, pen_, transparency_, {ToScreen(this, p)}, size};
      }))
    return;
  Batch(this, pen_, {p}, GL_POINTS, screenSpace_ ? Space::Screen : Space::Drawing, static_cast<float>(size));
}

// Only ids 23 and 43 have their own colours; any other id gives middle grey.
Vector GetViewColor(Int32 colourId) {
  switch (colourId) {
    case 23:  // edges of a preview
      return {1.0, 0.6, 0.1};
    case 43:  // inner points of a preview
      return {0.3, 0.6, 1.0};
    default:
      return {0.5, 0.5, 0.5};
  }
}
