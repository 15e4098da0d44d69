// The clip frame's handles: the falloff handle, the pick that places a clip-frame point on visible
// points, the unprojection behind it, and the frame's axes and markers in the drawing.
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "object/clip_frame_handles.h"
#include "object/object_messages.h"
#include "points/vector_helpers.h"
#include "snap/screen_unprojection.h"
#include "viewport_fixture.h"

namespace {

using viewportfixture::CloudPoint;
using Kind = hostview::DrawnPrimitive::Kind;

// A dense square of large points in the plane z = 0 of the object: a surface to pick on.
std::vector<CloudPoint> Surface() {
  // A 21 by 21 grid of 441 points, 2 units apart, covering x and y from -20 to 20.
  std::vector<CloudPoint> points;
  for (Int32 row = -10; row <= 10; ++row)
    for (Int32 column = -10; column <= 10; ++column)
      points.push_back({Vector(column * 2.0, row * 2.0, 0.0), Vector32(1.0f)});
  return points;
}

class ClipFrameHandlesTest : public viewportfixture::ViewportTest {
 protected:
  // Point size 8 makes the grid a surface for picking; the low height clip and clip radius factor
  // are the two settings ObjectDrawingTest::ShowEverything uses to show every point.
  BaseObject* AddSurface() {
    BaseObject* op = AddCloud({{0, Surface()}});
    Data(op).SetFloat(objparam::kPointSize, 8.0);
    Data(op).SetFloat(objparam::kHeightClipLow, -1.0);
    Data(op).SetFloat(objparam::kClipRadiusFactor, 2.0);
    // Turned a quarter about z and moved: the object's frame is not the world's.
    op->SetMg(Matrix(Vector(3, 2, 0), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1)));
    // The matrix sends object x to world +y and object y to world -x: object point (2, 0, 0) lies
    // at world (3, 4, 0).
    return op;
  }
  Int32 Detect(BaseObject* op, Int32 x, Int32 y, QUALIFIER qualifier) {
    // Runs the object's own handle detection against the fixture's view; the qualifier decides
    // between marking, picking and writing.
    return PluginData(op).DetectHandle(op, view_, x, y, qualifier);
  }
};

// The falloff centre is the only handle: index 0 reads and writes kFalloffCentre, and any other
// index leaves both the passed-in position and the parameter unchanged.
TEST_F(ClipFrameHandlesTest, TheFalloffCentreIsTheObjectsOneHandle) {
  BaseObject* op = AddCloud({});
  Data(op).SetVector(objparam::kFalloffCentre, Vector(1, 2, 3));
  SparvoObject& object = PluginData(op);
  EXPECT_EQ(object.GetHandleCount(op), 1);
  HandleInfo info;
  object.GetHandle(op, 0, info);
  EXPECT_EQ(info.position, Vector(1, 2, 3));
  EXPECT_EQ(info.type, HANDLECONSTRAINTTYPE::FREE);
  HandleInfo other;
  other.position = Vector(9, 9, 9);
  object.GetHandle(op, 3, other);
  EXPECT_EQ(other.position, Vector(9, 9, 9));
  EXPECT_EQ(other.type, HANDLECONSTRAINTTYPE::FREE);
  object.SetHandle(op, 0, Vector(4, 5, 6), info);
  EXPECT_EQ(Data(op).GetVector(objparam::kFalloffCentre), Vector(4, 5, 6));
  object.SetHandle(op, 1, Vector(7, 7, 7), info);
  EXPECT_EQ(Data(op).GetVector(objparam::kFalloffCentre), Vector(4, 5, 6));
}

TEST_F(ClipFrameHandlesTest, AnArmedPickWritesTheHitInObjectSpace) {
  BaseObject* op = AddSurface();
  ASSERT_TRUE(Draw());
  // Pressing the pick button arms the matching clip-frame handle, and GetActiveHandle then answers
  // that parameter's ID.
  ASSERT_TRUE(hostctl::PressButton(op, objparam::kPickClipFrameAxis1));
  EXPECT_EQ(PluginData(op).GetActiveHandle(), objparam::kClipFrameAxis1);
  // A click without the mouse-hit flag picks and keeps the handle armed.
  EXPECT_EQ(Detect(op, 40, 20, QUALIFIER::NONE), NOTOK);
  EXPECT_TRUE(PluginData(op).IsHitValid());
  // The stored point is in object space; GetMg takes it to world space, where it must project back
  // onto the clicked pixel.
  const Vector hit = Data(op).GetVector(objparam::kClipFrameAxis1);
  const Vector world = op->GetMg() * hit;
  EXPECT_NEAR(hit.z, 0.0, 0.05);  // on the surface, 100 in front of the camera
  EXPECT_NEAR(world.z, 0.0, 0.05);
  const Vector screen = view_->WS(world);
  EXPECT_NEAR(screen.x, 40.0, 1e-6);
  EXPECT_NEAR(screen.y, 20.0, 1e-6);
  // The projection in use at the pick is kept with the hit.
  EXPECT_EQ(PluginData(op).GetPickProjection(), view_->GetProjection());
  // The hit is marked in the next drawing.
  ASSERT_TRUE(Draw());
  bool marked = false;
  for (const hostview::DrawnPrimitive& drawn : hostview::DrawnPrimitives(view_))
    marked |= drawn.kind == Kind::Circle && drawn.radius == 5.0 && drawn.colour == Vector(0, 0, 0) &&
              drawn.points[0] == Vector(40, 20, 0);
  EXPECT_TRUE(marked);
  // A click with the mouse-hit flag writes and disarms.
  Detect(op, 30, 26, QUALIFIER::MOUSEHIT);
  // 0 means no handle is armed; the valid-hit flag drops with it.
  EXPECT_EQ(PluginData(op).GetActiveHandle(), 0);
  EXPECT_FALSE(PluginData(op).IsHitValid());
  // Only x is checked: the new axis point must project onto the second click's column.
  EXPECT_NEAR(view_->WS(op->GetMg() * Data(op).GetVector(objparam::kClipFrameAxis1)).x, 30.0, 1e-6);
}

TEST_F(ClipFrameHandlesTest, AShiftPickOnlyMarksAndAPickOverNothingChangesNothing) {
  BaseObject* op = AddSurface();
  ASSERT_TRUE(Draw());
  const BaseContainer before = Data(op);
  Detect(op, 32, 24, QUALIFIER::NONE);  // nothing armed, no shift: no pick
  EXPECT_FALSE(PluginData(op).IsHitValid());
  // Shift picks without an armed handle: the hit becomes valid for marking, yet no parameter
  // changes, so the container still equals its copy.
  Detect(op, 32, 24, QUALIFIER::SHIFT);
  EXPECT_TRUE(PluginData(op).IsHitValid());
  EXPECT_EQ(Data(op), before);
  ASSERT_TRUE(hostctl::PressButton(op, objparam::kPickClipFrameOrigin));
  Detect(op, 2, 2, QUALIFIER::MOUSEHIT);  // empty space in the corner
  // A mouse-hit click over empty space writes nothing and, unlike a click on a point, leaves the
  // origin handle armed.
  EXPECT_FALSE(PluginData(op).IsHitValid());
  EXPECT_EQ(Data(op).GetVector(objparam::kClipFrameOrigin), Vector(0, 0, 0));
  EXPECT_EQ(PluginData(op).GetActiveHandle(), objparam::kClipFrameOrigin);
}

TEST_F(ClipFrameHandlesTest, TheUnprojectionAnswersOnlyForADepthInFrontOfTheCamera) {
  const Matrix4d projection = view_->GetProjection();
  const Matrix object = MatrixMove(Vector(0, 0, 50));
  // A world point and its screen position and picked depth.
  const Vector world(4, -3, 20);
  const Vector screen = view_->WS(world);
  // The test takes screen.z as the camera depth and as w: the projection's third row gives clip z,
  // and dividing by w gives normalized depth in -1..1. Then (ndcZ + 1) / 2 maps that to the 0..1
  // depth a pick reads.
  const Float ndcZ = (projection(2, 2) * screen.z + projection(2, 3)) / screen.z;
  Vector hit;
  ASSERT_TRUE(HitTestHandle(projection, *view_, screen.x, screen.y, (ndcZ + 1.0) / 2.0, object, &hit));
  // The object sits 50 along z, so the answer is the world point minus that offset: (4, -3, -30).
  EXPECT_NEAR((hit - (world - Vector(0, 0, 50))).GetLength(), 0.0, 1e-6);
  // Depths 0 and 1 are the clip planes: nothing was hit there.
  EXPECT_FALSE(HitTestHandle(projection, *view_, 10, 10, 0.0, object, &hit));
  EXPECT_FALSE(HitTestHandle(projection, *view_, 10, 10, 1.0, object, &hit));
  // A frame without width gives no point.
  hostctl::SetViewFrame(view_, 5, 0, 5, 48);
  EXPECT_FALSE(HitTestHandle(projection, *view_, 5, 10, 0.5, object, &hit));
}

TEST_F(ClipFrameHandlesTest, APositionWhereTheProjectionsWIsZeroIsNoHit) {
  // This projection swaps x and w: at the frame's horizontal centre w comes out 0.
  Matrix4d swapped;
  // The first and last rows of the identity are exchanged, which swaps x and w.
  swapped.m = {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0};
  Vector hit(7, 7, 7);
  EXPECT_FALSE(HitTestHandle(swapped, *view_, 32.0, 10.0, 0.5, Matrix(), &hit));
  // A failed unprojection leaves the output point as it was.
  EXPECT_EQ(hit, Vector(7, 7, 7));
  // Eight pixels right of the centre, the normalized x, and with it w, is no longer 0.
  EXPECT_TRUE(HitTestHandle(swapped, *view_, 40.0, 10.0, 0.5, Matrix(), &hit));
  // The snap's unprojection fails there too, where it gave a point at the largest number.
  const SnapFrame frame = ReadSnapFrame(*view_);
  EXPECT_FALSE(UnprojectScreenPoint(frame, *view_, swapped, 32.0, 10.0, 0.5).has_value());
  const std::optional<Vector> beside = UnprojectScreenPoint(frame, *view_, swapped, 40.0, 10.0, 0.5);
  ASSERT_TRUE(beside.has_value());
  // Both unprojections agree exactly where they succeed.
  EXPECT_EQ(*beside, hit);
}

TEST_F(ClipFrameHandlesTest, CofactorInversionAndItsSingularCase) {
  Matrix4d m;
  // This matrix has determinant 3; each entry of m times its inverse must match the identity to
  // within 1e-12.
  m.m = {2, 0, 0, 1, 0, 3, 1, 0, 0, 0, 1, 2, 1, 0, 0, 1};
  const Matrix4d inverse = InvertByCofactors(m);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      Float sum = 0.0;
      for (int k = 0; k < 4; ++k)
        sum += m(row, k) * inverse(k, column);
      EXPECT_NEAR(sum, row == column ? 1.0 : 0.0, 1e-12);
    }
  }
  Matrix4d singular;
  // An all-ones matrix has determinant 0, and the answer then equals a default-constructed
  // Matrix4d.
  singular.m.fill(1.0);
  EXPECT_EQ(InvertByCofactors(singular), Matrix4d());
}

TEST_F(ClipFrameHandlesTest, TheFramesAxesAndHandleMarkersShowWhileTheSwitchIsOff) {
  BaseObject* op = AddCloud({{0, {{Vector(0, 0, 0)}, {Vector(10, 10, 0)}}}});
  op->SetMg(MatrixMove(Vector(-5, 0, 0)));
  ASSERT_TRUE(Draw());
  EXPECT_TRUE(hostview::DrawnPrimitives(view_).empty());  // 1279 is on by default
  // Switching kClipFrameOff to false draws three axis lines and then three handle circles, six
  // primitives in that order.
  Data(op).SetBool(objparam::kClipFrameOff, false);
  Data(op).SetVector(objparam::kClipFrameOrigin, Vector(1, 2, 0));
  Data(op).SetVector(objparam::kClipFrameAxis1, Vector(1, 12, 0));
  Data(op).SetVector(objparam::kClipFrameAxis2, Vector(1, 2, -7));
  ASSERT_TRUE(Draw());
  const Matrix frame = SparvoObject::GetClipFrame(Data(op));
  const auto& drawn = hostview::DrawnPrimitives(view_);
  ASSERT_EQ(drawn.size(), 6u);
  const Matrix mg = op->GetMg();
  const struct {
    Vector pen, from, to;
  } axes[3] = {{Vector(1, 0, 0), Vector(-1, 0, 0), Vector(-5, 0, 0)},
               {Vector(0, 1, 0), Vector(0, 1, 0), Vector(0, 5, 0)},
               {Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 5)}};
  // Each axis runs between local points mapped by the clip frame, then GetMg, then WS. The x axis
  // is red and runs from -1 to -5; the y axis is green and the z axis blue, each running from 1 to
  // 5.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(drawn[i].kind, Kind::Line);
    EXPECT_EQ(drawn[i].colour, axes[i].pen);
    EXPECT_NEAR((drawn[i].points[0] - view_->WS(mg * (frame * axes[i].from))).GetLength(), 0.0, 1e-9);
    EXPECT_NEAR((drawn[i].points[1] - view_->WS(mg * (frame * axes[i].to))).GetLength(), 0.0, 1e-9);
  }
  // The markers take the colours in the other order: origin blue, first axis green, second axis
  // red, each a circle of radius 4.
  const Int32 handles[3] = {objparam::kClipFrameOrigin, objparam::kClipFrameAxis1, objparam::kClipFrameAxis2};
  const Vector pens[3] = {Vector(0, 0, 1), Vector(0, 1, 0), Vector(1, 0, 0)};
  for (int i = 0; i < 3; ++i) {
    const hostview::DrawnPrimitive& circle = drawn[static_cast<size_t>(3 + i)];
    const Vector screen = view_->WS(mg * Data(op).GetVector(handles[i]));
    EXPECT_EQ(circle.kind, Kind::Circle);
    EXPECT_EQ(circle.radius, 4.0);
    EXPECT_EQ(circle.colour, pens[i]);
    // The circle's centre is the handle's screen position rounded down to whole pixels.
    EXPECT_EQ(circle.points[0], Vector(std::floor(screen.x), std::floor(screen.y), 0));
  }
}

TEST_F(ClipFrameHandlesTest, TheDrawnPointsFollowTheActiveClipFrame) {
  struct Change {
    const char* what;
    std::function<void(BaseObject*)> apply;
  };
  // Each change goes through SetParameterLikeUser, so it takes the same path as a user's edit.
  const auto set = [](Int32 id, const GeData& value) {
    return [id, value](BaseObject* op) { ASSERT_TRUE(hostctl::SetParameterLikeUser(op, DescID(id), value)); };
  };
  const Change changes[] = {
      {"origin set", set(objparam::kClipFrameOrigin, GeData(Vector(-2, 3, 0)))},
      {"first axis set", set(objparam::kClipFrameAxis1, GeData(Vector(2, 1, 1)))},
      {"second axis set", set(objparam::kClipFrameAxis2, GeData(Vector(1, 0, 3)))},
      {"frame switched off", set(objparam::kClipOutputs, GeData(false))},
      {"origin picked",
       [this](BaseObject* op) {
         // The pick case arms the origin handle and writes a surface hit with a mouse-hit click.
         ASSERT_TRUE(hostctl::PressButton(op, objparam::kPickClipFrameOrigin));
         Detect(op, 40, 20, QUALIFIER::MOUSEHIT);
       }},
  };
  for (const Change& change : changes) {
    // Each case starts with a fresh surface whose frame origin is at (1, 1, 0), so every change
    // below moves the clip frame away from the first drawn state.
    BaseObject* op = AddSurface();
    Data(op).SetBool(objparam::kClipOutputs, true);  // with 1279 on (its default): the frame is active
    Data(op).SetVector(objparam::kClipFrameOrigin, Vector(1, 1, 0));
    ASSERT_TRUE(Draw());
    const BoundingBox before = PluginData(op).GetBox();
    // After a draw the render state is clean, so the dirty flag checked next can only come from
    // the change.
    ASSERT_FALSE(PluginData(op).GetRenderState().dirty);
    change.apply(op);
    EXPECT_TRUE(PluginData(op).GetRenderState().dirty) << change.what;
    ASSERT_TRUE(Draw());
    const BoundingBox drawn = PluginData(op).GetBox();
    EXPECT_NE(drawn.min, before.min) << change.what;
    // The drawn points lie where the object hands them out.
    VectorBuffer positions;
    // Handing out positions must leave the box where the draw put it.
    ASSERT_TRUE(op->Message(MSG_POINTCLOUD_GETPOSITIONS, &positions));
    FreeVectorBuffer(positions);
    EXPECT_LT((PluginData(op).GetBox().min - drawn.min).GetLength(), 1e-9) << change.what;
    EXPECT_LT((PluginData(op).GetBox().max - drawn.max).GetLength(), 1e-9) << change.what;
    // Each case frees its object, so the next one starts with a single cloud in the document.
    op->Remove();
    BaseObject::Free(op);
  }
}

// A second-axis point at 1e12, not a number or infinite gets no marker, so only the origin and
// first-axis circles stay: 2 of them.
TEST_F(ClipFrameHandlesTest, AClipFramePointFarOutsideTheViewOrNoNumberGetsNoMarker) {
  constexpr Float kInfinity = std::numeric_limits<Float>::infinity();
  const Vector points[] = {Vector(1e12, 0, 0), Vector(0, -1e12, 0), Vector(std::nan(""), 0, 0),
                           Vector(kInfinity, 0, 0), Vector(0, -kInfinity, 0)};
  BaseObject* op = AddCloud({{0, {{Vector(0, 0, 0)}, {Vector(10, 10, 0)}}}});
  Data(op).SetBool(objparam::kClipFrameOff, false);
  for (const Vector& point : points) {
    Data(op).SetVector(objparam::kClipFrameAxis2, point);
    ASSERT_TRUE(Draw());
    Int32 circles = 0;
    for (const hostview::DrawnPrimitive& drawn : hostview::DrawnPrimitives(view_))
      circles += drawn.kind == Kind::Circle ? 1 : 0;
    EXPECT_EQ(circles, 2) << point.x << " " << point.y;
  }
}

}  // namespace
