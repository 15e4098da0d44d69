// The drawing calls of a view and the host's redraw of a document: passes, flags and visibility.
#include <cmath>
#include <cstdint>
#include <vector>

#include "gl_fixture.h"

namespace {

using glfixture::DrawProbe;
using DrawCallsTest = glfixture::GlViewTest;
using Kind = hostview::DrawnPrimitive::Kind;

TEST_F(DrawCallsTest, LinesAreDrawnInTheDrawingMatrixWithThePen) {
  probe_->SetMg(MatrixMove(Vector(-20, 0, 0)));
  DrawProbe::drawer = [](BaseObject*, BaseDraw* view, BaseDrawHelp*) {
    view->SetPen(Vector(1, 0, 0));
    view->DrawLine(Vector(0, 0, 0), Vector(40, 0, 0), 0);  // in the object's space
  };
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  const auto& drawn = hostview::DrawnPrimitives(view_);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].kind, Kind::Line);
  EXPECT_EQ(drawn[0].colour, Vector(1, 0, 0));
  EXPECT_NEAR(drawn[0].points[0].x, view_->WS(Vector(-20, 0, 0)).x, 1e-9);
  EXPECT_NEAR(drawn[0].points[1].x, view_->WS(Vector(20, 0, 0)).x, 1e-9);
  EXPECT_EQ(hostview::ReadPixel(view_, 32, 24), (hostview::Pixel{255, 0, 0, 255}));
  EXPECT_EQ(hostview::ReadPixel(view_, 32, 20), glfixture::kBackgroundPixel);
}

TEST_F(DrawCallsTest, CirclesOfARadiusInPixelsAroundAScreenPosition) {
  DrawProbe::drawer = [](BaseObject*, BaseDraw* view, BaseDrawHelp*) {
    view->SetPen(Vector(0, 1, 0));
    view->DrawCircle2D(20, 20, 4.0);
    view->SetMatrix_Screen();
    view->DrawCircle(Matrix(Vector(40, 20, 0), Vector(6, 0, 0), Vector(0, 6, 0), Vector(0, 0, 1)));
  };
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  const auto& drawn = hostview::DrawnPrimitives(view_);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].kind, Kind::Circle);
  EXPECT_EQ(drawn[0].points[0], Vector(20, 20, 0));
  EXPECT_EQ(drawn[0].radius, 4.0);
  EXPECT_EQ(drawn[1].radius, 6.0);
  const auto green = [](const hostview::Pixel& p) { return p.g == 255; };
  EXPECT_TRUE(glfixture::AnyPixelNear(view_, 24, 20, 1, green));
  EXPECT_TRUE(glfixture::AnyPixelNear(view_, 20, 16, 1, green));
  EXPECT_FALSE(glfixture::AnyPixelNear(view_, 20, 20, 2, green));
  EXPECT_TRUE(glfixture::AnyPixelNear(view_, 46, 20, 1, green));
  EXPECT_FALSE(glfixture::AnyPixelNear(view_, 40, 20, 3, green));
}

TEST_F(DrawCallsTest, HandlesAreDrawnOnTopInTheirSize) {
  DrawProbe::drawer = [](BaseObject*, BaseDraw* view, BaseDrawHelp*) {
    view->SetPen(Vector(1, 1, 0));
    view->DrawLine(Vector(-100, 0, -100), Vector(100, 0, -100), 0);  // in front of the handle
    view->SetPen(Vector(0, 0, 1));
    view->DrawHandle(Vector(0, 0, 100), DRAWHANDLE::MIDDLE, 0);
  };
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  // The handle lies behind the line, yet depth does not hide it: 5 pixels around the centre.
  EXPECT_EQ(hostview::ReadPixel(view_, 32, 24), (hostview::Pixel{0, 0, 255, 255}));
  EXPECT_EQ(hostview::ReadPixel(view_, 30, 24), (hostview::Pixel{0, 0, 255, 255}));
  EXPECT_EQ(hostview::ReadPixel(view_, 29, 24), (hostview::Pixel{255, 255, 0, 255}));
  EXPECT_EQ(hostview::DrawnPrimitives(view_)[1].radius, 5.0);
}

TEST_F(DrawCallsTest, TransparencyBlendsThePenWithWhatLiesBehind) {
  DrawProbe::drawer = [](BaseObject*, BaseDraw* view, BaseDrawHelp*) {
    view->SetPen(Vector(1, 1, 1));
    view->SetTransparency(-128);
    view->DrawCircle2D(30, 30, 5);
  };
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  // Half of white over the background.
  EXPECT_TRUE(glfixture::AnyPixelNear(view_, 35, 30, 1, [](const hostview::Pixel& p) {
    return glfixture::HoldsColour(p, Vector(0.5 * (1.0 + hostview::kBackground.x)));
  }));
  EXPECT_EQ(hostview::DrawnPrimitives(view_)[0].transparency, -128);
}

// Handles and lines wait to go to GL together, yet whatever draws between them keeps its place: the
// pixels are those of one GL call a handle or line (a plug-in's points drawn between them), a handle
// drawn last lies on top, and the same without the record of the primitives.
TEST_F(DrawCallsTest, WaitingHandlesAndLinesKeepTheirPlaceAmongOtherDraws) {
  DrawProbe::drawer = [](BaseObject* op, BaseDraw* view, BaseDrawHelp* help) {
    view->SetPen(Vector(1, 0, 0));
    for (int i = -5; i <= 5; ++i)
      view->DrawHandle(Vector(3.0 * i, 0, 0), DRAWHANDLE::BIG, 0);
    view->SetTransparency(-100);
    view->DrawLine(Vector(-30, -5, 0), Vector(30, -5, 0), 0);
    view->SetTransparency(0);
    EXPECT_TRUE(glfixture::DrawWithProgram(
        op, view, help, {{0, 0, 0, 0, 1, 0, 1}, {6, 0, 0, 0, 1, 0, 1}},
        {"gl_Position = transmatrix * vec4(iposition, 1.0);", "gl_PointSize = 9.0;"}));
    view->SetPen(Vector(0, 0, 1));
    view->DrawHandle(Vector(6, 0, 0), DRAWHANDLE::SMALL, 0);
    view->SetMatrix_Screen();
    view->DrawLine(Vector(0, 40, 0), Vector(64, 40, 0), 0);
  };
  hostview::DrawEachCallAlone(true);
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  const std::vector<std::uint8_t> reference = hostview::ReadImage(view_);
  hostview::DrawEachCallAlone(false);
  const Int64 before = hostview::PrimitiveDrawCount();
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  EXPECT_EQ(hostview::PrimitiveDrawCount() - before, 4);  // red handles, the line, the blue handle, the line
  EXPECT_EQ(hostview::DrawnPrimitives(view_).size(), 14u);
  EXPECT_TRUE(hostview::ReadImage(view_) == reference);
  const Vector blueHandle = view_->WS(Vector(6, 0, 0));  // drawn last, over the red handles
  EXPECT_EQ(hostview::ReadPixel(view_, static_cast<Int32>(std::lround(blueHandle.x)),
                                static_cast<Int32>(std::lround(blueHandle.y))),
            (hostview::Pixel{0, 0, 255, 255}));
  hostview::KeepDrawnPrimitives(false);
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  hostview::KeepDrawnPrimitives(true);
  EXPECT_TRUE(hostview::DrawnPrimitives(view_).empty());
  EXPECT_TRUE(hostview::ReadImage(view_) == reference);
}

TEST_F(DrawCallsTest, EveryVisibleObjectIsDrawnPassByPassWithTheFlags) {
  std::vector<std::pair<BaseObject*, DRAWFLAGS>> calls;
  DrawProbe::drawer = [&](BaseObject* op, BaseDraw* view, BaseDrawHelp* help) {
    calls.emplace_back(op, help->GetDrawFlags());
    EXPECT_EQ(help->GetDocument(), document_);
    EXPECT_EQ(help->GetMg(), op->GetMg());
    EXPECT_EQ(view->GetDrawMatrix(), op->GetMg());  // the host starts every object in its own matrix
  };
  BaseObject* hidden = BaseObject::Alloc(glfixture::kDrawProbe);
  BaseObject* underHidden = BaseObject::Alloc(glfixture::kDrawProbe);
  BaseObject* shownUnderHidden = BaseObject::Alloc(glfixture::kDrawProbe);
  document_->InsertObject(hidden, nullptr, nullptr);
  underHidden->InsertUnder(hidden);
  shownUnderHidden->InsertUnderLast(hidden);
  hidden->SetEditorMode(MODE_OFF);
  shownUnderHidden->SetEditorMode(MODE_ON);
  probe_->SetMg(MatrixMove(Vector(1, 2, 3)));
  ASSERT_TRUE(hostview::DrawView(view_, document_, DRAWFLAGS::INMOVE));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, shownUnderHidden);
  EXPECT_EQ(calls[1].first, probe_);
  EXPECT_EQ(calls[1].second, DRAWFLAGS::INMOVE);
  EXPECT_EQ(DrawProbe::passes, (std::vector<DRAWPASS>{DRAWPASS::OBJECT, DRAWPASS::OBJECT, DRAWPASS::HANDLES,
                                                      DRAWPASS::HANDLES}));
}

// A draw nobody looks at (before a render) still lets every object draw, pass by pass, and records
// what it draws, but leaves the last picture as it was; the next draw shows again.
TEST_F(DrawCallsTest, AnUnseenDrawLetsEveryObjectDrawButLeavesTheLastPicture) {
  const auto circleIn = [](Vector pen) {
    return [pen](BaseObject*, BaseDraw* view, BaseDrawHelp*) {
      view->SetPen(pen);
      view->DrawCircle2D(20, 20, 4.0);
    };
  };
  const auto penAt = [&](Int32 x, Int32 y, Vector pen) {
    return glfixture::AnyPixelNear(
        view_, x, y, 1, [pen](const hostview::Pixel& p) { return glfixture::HoldsColour(p, pen); });
  };
  DrawProbe::drawer = circleIn(Vector(1, 0, 0));
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  ASSERT_TRUE(penAt(24, 20, Vector(1, 0, 0)));
  const std::vector<std::uint8_t> shown = hostview::ReadImage(view_);

  DrawProbe::drawer = circleIn(Vector(0, 1, 0));
  DrawProbe::passes.clear();
  ASSERT_TRUE(hostview::DrawViewUnseen(view_, document_));
  EXPECT_EQ(DrawProbe::passes, (std::vector<DRAWPASS>{DRAWPASS::OBJECT, DRAWPASS::HANDLES}));
  ASSERT_EQ(hostview::DrawnPrimitives(view_).size(), 1u);
  EXPECT_EQ(hostview::DrawnPrimitives(view_)[0].colour, Vector(0, 1, 0));
  EXPECT_EQ(hostview::ReadImage(view_), shown);

  ASSERT_TRUE(hostview::DrawView(view_, document_));
  EXPECT_TRUE(penAt(24, 20, Vector(0, 1, 0)));
  EXPECT_FALSE(penAt(24, 20, Vector(1, 0, 0)));
}

// An unseen draw of a view that holds no picture of its size (its first draw, or after the view
// changed size) makes no image for it, and one of another size stays as the last picture; the next
// draw shows as if the unseen one had not been.
TEST_F(DrawCallsTest, AnUnseenDrawWithoutAPictureOfTheViewsSizeMakesNoImage) {
  DrawProbe::drawer = [](BaseObject*, BaseDraw* view, BaseDrawHelp*) {
    view->SetPen(Vector(0, 0, 1));
    view->DrawCircle2D(20, 20, 4.0);
  };
  ASSERT_TRUE(hostview::DrawViewUnseen(view_, document_));
  EXPECT_EQ(DrawProbe::passes, (std::vector<DRAWPASS>{DRAWPASS::OBJECT, DRAWPASS::HANDLES}));
  ASSERT_EQ(hostview::DrawnPrimitives(view_).size(), 1u);
  EXPECT_TRUE(hostview::ReadImage(view_).empty());
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  const std::vector<std::uint8_t> shown = hostview::ReadImage(view_);
  EXPECT_EQ(shown.size(), 65u * 49u * 4u);
  EXPECT_TRUE(glfixture::AnyPixelNear(
      view_, 24, 20, 1, [](const hostview::Pixel& p) { return glfixture::HoldsColour(p, Vector(0, 0, 1)); }));

  hostview::SetViewSize(view_, 33, 25);
  ASSERT_TRUE(hostview::DrawViewUnseen(view_, document_));
  EXPECT_EQ(hostview::ReadImage(view_), shown);
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  EXPECT_EQ(hostview::ReadImage(view_).size(), 33u * 25u * 4u);
}

TEST_F(DrawCallsTest, SnappingIsASwitchOfTheDocument) {
  EXPECT_FALSE(IsSnapEnabled(document_));
  hostview::SetSnapEnabled(document_, true);
  EXPECT_TRUE(IsSnapEnabled(document_, -1));
  SnapCore* core = SnapCore::Alloc();
  EXPECT_NE(core, nullptr);
  SnapCore::Free(core);
  EXPECT_EQ(core, nullptr);
}

}  // namespace
