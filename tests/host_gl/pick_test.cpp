// Object picking with depth: which objects lie under a position, how deep, and the projection that
// turns the depth back into a world position.
#include <cmath>

#include "gl_fixture.h"

namespace {

using glfixture::DrawProbe;
using glfixture::DrawWithProgram;
using glfixture::ProbeVertex;

const std::vector<std::string> kBigPoints = {
    "oposition = transmatrix * vec4(iposition, 1.0);",
    "ocolor = icolor;",
};

class PickTest : public glfixture::GlViewTest {
 protected:
  void SetUp() override {
    GlViewTest::SetUp();
    hostview::LookAt(view_, Vector(0, 0, -500), Vector(0, 0, 0));
    hostview::SetClipRange(view_, 10, 2000);
    // Every probe draws one large point at its own origin.
    DrawProbe::drawer = [](BaseObject* op, BaseDraw* view, BaseDrawHelp* help) {
      view->SetPointSize(7);
      DrawWithProgram(op, view, help, {{0, 0, 0, 1, 1, 1, 1}}, kBigPoints);
    };
  }

  BaseObject* AddProbe(const Vector& at) {
    BaseObject* op = BaseObject::Alloc(glfixture::kDrawProbe);
    document_->InsertObject(op, nullptr, nullptr);
    op->SetMg(MatrixMove(at));
    return op;
  }

  // The world position of a screen position at a picked depth, through the pick's projection.
  Vector Unproject(const Matrix4d& p, Float x, Float y, Float z) const {
    // The projection has the form of a perspective: solve it for camera space directly.
    const Float ndcX = x / 64.0 * 2.0 - 1.0;
    const Float ndcY = -(y / 48.0 * 2.0 - 1.0);
    const Float ndcZ = z * 2.0 - 1.0;
    const Float depth = p(2, 3) / (ndcZ - p(2, 2));
    return view_->GetMg() * Vector(ndcX * depth / p(0, 0), ndcY * depth / p(1, 1), depth);
  }
};

TEST_F(PickTest, ListsTheObjectsUnderThePositionNearestFirstWithTheirDepth) {
  probe_->SetMg(MatrixMove(Vector(0, 0, 300)));
  BaseObject* front = AddProbe(Vector(0, 0, 100));
  AddProbe(Vector(60, 0, 0));  // elsewhere on the screen
  hostview::DrawView(view_, document_);
  C4DObjectList* list = C4DObjectList::Alloc();
  Matrix4d projection;
  // Both points are 7 pixels large; the nearer one covers the farther one completely.
  const Vector screen = view_->WS(Vector(0, 0, 100));
  ASSERT_TRUE(ViewportSelect::PickObject(view_, document_, static_cast<Int32>(screen.x),
                                         static_cast<Int32>(screen.y), 1, VIEWPORT_PICK_FLAGS::ALLOW_OGL,
                                         nullptr, list, &projection));
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->GetObject(0), front);
  EXPECT_EQ(projection, view_->GetProjection());
  // The depth leads back to the point's plane, the screen position to its pixel.
  const Vector world = Unproject(projection, screen.x + 0.25, screen.y + 0.25, list->GetZ(0));
  EXPECT_NEAR(world.z, 100, 0.05);
  EXPECT_NEAR(view_->WS(world).x, screen.x + 0.25, 1e-3);
  EXPECT_NEAR(view_->WS(world).y, screen.y + 0.25, 1e-3);
  C4DObjectList::Free(list);
}

TEST_F(PickTest, ARadiusReachesNeighboursAndTopmostKeepsTheNearestOnly) {
  BaseObject* left = AddProbe(Vector(-16, 0, 0));
  BaseObject* right = AddProbe(Vector(16, 0, -50));
  probe_->SetMg(MatrixMove(Vector(0, 300, 0)));  // out of the way
  hostview::DrawView(view_, document_);
  C4DObjectList* list = C4DObjectList::Alloc();
  ASSERT_TRUE(
      ViewportSelect::PickObject(view_, document_, 32, 24, 6, VIEWPORT_PICK_FLAGS::ALLOW_OGL, nullptr, list));
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetObject(0), right);  // nearer to the camera
  EXPECT_EQ(list->GetObject(1), left);
  EXPECT_LT(list->GetZ(0), list->GetZ(1));
  ASSERT_TRUE(ViewportSelect::PickObject(
      view_, document_, 32, 24, 6, VIEWPORT_PICK_FLAGS::ALLOW_OGL | VIEWPORT_PICK_FLAGS::OGL_ONLY_TOPMOST,
      nullptr, list));
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->GetObject(0), right);
  C4DObjectList::Free(list);
}

TEST_F(PickTest, EmptySpaceAndDrawingCallsPickNothing) {
  DrawProbe::drawer = [](BaseObject*, BaseDraw* view, BaseDrawHelp*) {
    view->DrawCircle2D(32, 24, 3);
    view->DrawHandle(Vector(0, 0, 0), DRAWHANDLE::BIG, 0);
  };
  C4DObjectList* list = C4DObjectList::Alloc();
  ASSERT_TRUE(
      ViewportSelect::PickObject(view_, document_, 32, 24, 3, VIEWPORT_PICK_FLAGS::ALLOW_OGL, nullptr, list));
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(list->GetZ(0), -1.0);
  // Without permission for a GL pick, or without a list, nothing is picked.
  EXPECT_FALSE(
      ViewportSelect::PickObject(view_, document_, 32, 24, 3, VIEWPORT_PICK_FLAGS::NONE, nullptr, list));
  EXPECT_FALSE(ViewportSelect::PickObject(view_, document_, 32, 24, 3, VIEWPORT_PICK_FLAGS::ALLOW_OGL,
                                          nullptr, nullptr));
  // A position outside the image finds nothing either.
  ASSERT_TRUE(ViewportSelect::PickObject(view_, document_, -50, 400, 3, VIEWPORT_PICK_FLAGS::ALLOW_OGL,
                                         nullptr, list));
  EXPECT_EQ(list->GetCount(), 0);
  C4DObjectList::Free(list);
}

TEST_F(PickTest, MoreObjectsThanTheStencilCanNameAreStillTellApart) {
  // 300 objects on a 20 x 15 grid of points 10 pixels apart.
  hostview::SetViewSize(view_, 201, 151);
  hostview::LookAt(view_, Vector(0, 0, -100), Vector(0, 0, 0));
  std::vector<BaseObject*> objects;
  BaseObject::Free(probe_);
  const Int32 n = 300;
  for (Int32 i = 0; i < n; ++i) {
    objects.push_back(AddProbe(Vector(0, 0, 0)));
  }
  for (Int32 i = 0; i < n; ++i) {
    // Place object i at pixel (5 + 10 (i % 20), 5 + 10 (i / 20)).
    const Vector target = view_->SW(Vector(5 + 10 * (i % 20), 5 + 10 * (i / 20), 100));
    objects[static_cast<size_t>(i)]->SetMg(MatrixMove(target));
  }
  hostview::DrawView(view_, document_);
  C4DObjectList* list = C4DObjectList::Alloc();
  for (const Int32 i : {0, 254, 255, 270, 299}) {
    ASSERT_TRUE(ViewportSelect::PickObject(view_, document_, 5 + 10 * (i % 20), 5 + 10 * (i / 20), 1,
                                           VIEWPORT_PICK_FLAGS::ALLOW_OGL, nullptr, list));
    ASSERT_EQ(list->GetCount(), 1) << i;
    EXPECT_EQ(list->GetObject(0), objects[static_cast<size_t>(i)]) << i;
  }
  C4DObjectList::Free(list);
}

}  // namespace
