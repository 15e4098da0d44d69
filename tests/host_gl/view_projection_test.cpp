// A view's frame, cameras and projection between the world and its pixels.
#include <cmath>

#include "gl_fixture.h"

#include <vector>

namespace {

using ViewProjectionTest = glfixture::GlViewTest;

// Compares each axis on its own against the same tolerance, so a failure names the component that
// is off rather than one distance.
void ExpectNear(const Vector& a, const Vector& b, Float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(ViewProjectionTest, TheFrameIsTheImageSize) {
  Int32 left = -1, top = -1, right = -1, bottom = -1;
  view_->GetFrame(&left, &top, &right, &bottom);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(right, 64);
  EXPECT_EQ(bottom, 48);
  // Moves the frame away from the origin so that the centre checks below cannot pass by coinciding
  // with the default 64 x 48 frame.
  hostctl::SetViewFrame(view_, 10, 20, 109, 219);
  view_->GetFrame(&left, &top, &right, &bottom);
  EXPECT_EQ(std::vector<Int32>({left, top, right, bottom}), (std::vector<Int32>{10, 20, 109, 219}));
  // The frame's centre is the centre of the projection.
  EXPECT_NEAR(view_->WS(Vector(0, 0, 0)).x, 59.5, 1e-9);
  // The world origin lies on the camera axis, so it lands on the frame centre: (20 + 219) / 2 =
  // 119.5, as x gives (10 + 109) / 2 = 59.5.
  EXPECT_NEAR(view_->WS(Vector(0, 0, 0)).y, 119.5, 1e-9);
}

TEST_F(ViewProjectionTest, WorldAndScreenMapBothWays) {
  // The editor camera starts 1000 in front of the origin, looking along +z.
  ExpectNear(view_->WS(Vector(0, 0, 0)), Vector(32, 24, 1000), 1e-9);
  const Vector right = view_->WS(Vector(100, 0, 0));
  const Vector up = view_->WS(Vector(0, 100, 0));
  EXPECT_GT(right.x, 32);
  EXPECT_NEAR(right.y, 24, 1e-9);
  EXPECT_LT(up.y, 24);  // screen y grows downwards
  // The screen z is the depth in front of the eye, so with the eye at z = -1000 these points sit
  // at depths 1040, 2000 and 600; the point at z = -400 still lies in front of the eye.
  for (const Vector p : {Vector(13, -7, 40), Vector(-200, 90, 1000), Vector(1, 2, -400)}) {
    ExpectNear(view_->SW(view_->WS(p)), p, 1e-9);
  }
  // Depth 0 is the eye itself.
  ExpectNear(view_->SW(Vector(10, 10, 0)), view_->GetMg().off, 1e-9);
}

TEST_F(ViewProjectionTest, TheProjectionMapsCameraSpaceToTheSamePixelsAsWS) {
  hostview::SetClipRange(view_, 10, 5000);
  const Vector world(30, -20, 100);
  // The inverse of the view's matrix takes world coordinates into camera space, which is the space
  // the projection matrix expects.
  const Vector camera = ~view_->GetMg() * world;
  const Matrix4d p = view_->GetProjection();
  // The row-by-column product of the 4 x 4 projection with (camera, 1) gives homogeneous clip
  // coordinates; dividing x and y by the fourth row gives values from -1 to 1 across the frame.
  const Float clip[4] = {p(0, 0) * camera.x + p(0, 1) * camera.y + p(0, 2) * camera.z + p(0, 3),
                         p(1, 0) * camera.x + p(1, 1) * camera.y + p(1, 2) * camera.z + p(1, 3),
                         p(2, 0) * camera.x + p(2, 1) * camera.y + p(2, 2) * camera.z + p(2, 3),
                         p(3, 0) * camera.x + p(3, 1) * camera.y + p(3, 2) * camera.z + p(3, 3)};
  const Vector screen = view_->WS(world);
  // Maps x from -1..1 onto 0..64; for example 0 gives 32, the centre that WS reports for a point
  // on the axis.
  EXPECT_NEAR((clip[0] / clip[3] + 1) * 0.5 * 64, screen.x, 1e-9);
  // The sign of y is flipped because clip y grows upwards while screen y grows downwards.
  EXPECT_NEAR((1 - clip[1] / clip[3]) * 0.5 * 48, screen.y, 1e-9);
  // The depth range runs from the near to the far clip.
  const auto depthAt = [&](Float z) { return (p(2, 2) * z + p(2, 3)) / z; };
  EXPECT_NEAR(depthAt(10), -1, 1e-12);
  EXPECT_NEAR(depthAt(5000), 1, 1e-12);
}

TEST_F(ViewProjectionTest, ASceneCameraOfTheDocumentTakesOverFromTheEditorCamera) {
  EXPECT_EQ(view_->GetSceneCamera(document_), nullptr);
  BaseObject* camera = BaseObject::Alloc(Ocamera);
  ASSERT_NE(camera, nullptr);
  document_->InsertObject(camera, nullptr, nullptr);
  // The scene camera stands at z = -100 looking along +z, so the origin is 100 in front of it, as
  // the expectation below assumes.
  camera->SetMg(MatrixMove(Vector(0, 0, -100)));
  camera->GetDataInstance()->SetFloat(CAMERA_FOCUS, 72.0);  // a narrower view
  view_->SetSceneCamera(camera);
  EXPECT_EQ(view_->GetSceneCamera(document_), camera);
  EXPECT_EQ(view_->GetMg(), camera->GetMg());
  EXPECT_NE(view_->GetEditorCamera(), camera);
  // 10 units right at 100 in front: 4 * 10 / 100 of the half width.
  EXPECT_NEAR(view_->WS(Vector(10, 0, 0)).x, 32 + 0.4 * 32, 1e-9);
  // ... and the frame's outer pixel centres lie at the edges of the projection.
  EXPECT_NEAR(view_->WS(Vector(25, 0, 0)).x, 64, 1e-9);
  // Freeing the camera removes it from the document, so the view falls back to its editor camera.
  BaseObject::Free(camera);
  EXPECT_EQ(view_->GetSceneCamera(document_), nullptr);
  EXPECT_EQ(view_->GetMg(), view_->GetEditorCamera()->GetMg());
}

TEST_F(ViewProjectionTest, LookAtAndFrameBoxAimTheEditorCamera) {
  hostview::LookAt(view_, Vector(100, 0, 0), Vector(0, 0, 0));
  // Looking from (100, 0, 0) at the origin points the camera's z axis along -x, and its up axis
  // stays +y.
  ExpectNear(view_->GetMg().v3, Vector(-1, 0, 0), 1e-12);
  ExpectNear(view_->GetMg().v2, Vector(0, 1, 0), 1e-12);
  hostview::FrameBox(view_, Vector(-50, 0, 200), Vector(50, 20, 300));
  for (const Vector corner :
       {Vector(-50, 0, 200), Vector(50, 20, 300), Vector(-50, 20, 300), Vector(50, 0, 200)}) {
    const Vector s = view_->WS(corner);
    EXPECT_GT(s.x, 0);
    EXPECT_LT(s.x, 64);
    EXPECT_GT(s.y, 0);
    EXPECT_LT(s.y, 48);
    EXPECT_GT(s.z, view_->GetNearClip());
    EXPECT_LT(s.z, view_->GetFarClip());
  }
  // The box centre (0, 10, 250) lands on the picture centre (32, 24). Its own depth is passed as
  // the expected z, so only x and y are really checked.
  ExpectNear(view_->WS(Vector(0, 10, 250)), Vector(32, 24, view_->WS(Vector(0, 10, 250)).z), 1e-6);
}

TEST_F(ViewProjectionTest, DocumentsMakeTheirViewsOnDemand) {
  // The fixture's document starts with the one view that the fixture holds.
  EXPECT_EQ(document_->GetBaseDrawCount(), 1);
  EXPECT_EQ(document_->GetRenderBaseDraw(), view_);
  BaseDraw* second = hostview::AddView(document_);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(document_->GetBaseDrawCount(), 2);
  EXPECT_EQ(document_->GetBaseDraw(1), second);
  document_->SetActiveBaseDraw(1);
  EXPECT_EQ(document_->GetActiveBaseDraw(), second);
  // An index equal to the count is past the end and gives null.
  EXPECT_EQ(document_->GetBaseDraw(2), nullptr);
}

}  // namespace
