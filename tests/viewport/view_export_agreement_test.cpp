// The export writes the points the view shows: a grid of points, far enough apart on screen to tell
// each one's pixel, is exported before any draw, drawn, and exported again, under settings that hide
// points in the view (height range, band, clip radius, hidden classes, size modes, size bounds,
// nested clouds) and at the defaults, which hide none; every export holds exactly the drawn points.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "export/export_point_cloud.h"
#include "las_read_back.h"
#include "test_paths.h"
#include "viewport_fixture.h"

namespace {

namespace fs = std::filesystem;
using viewportfixture::CloudPoint;
using viewportfixture::LayerPoints;

constexpr Int32 kColumns = 8;
constexpr Int32 kRows = 6;
constexpr Float kGap = 10.0;

// Off the origin, where the falloff centre stands until the first draw refreshes it.
const Vector kGridCentre(4.0, 2.0, 0.0);

Vector GridPosition(Int32 column, Int32 row) {
  return kGridCentre + Vector((column - (kColumns - 1) * 0.5) * kGap, (row - (kRows - 1) * 0.5) * kGap, 0.0);
}

Int32 GridIndex(Int32 column, Int32 row) {
  return row * kColumns + column;
}

// Red grows along x from 0, blue along y; green keeps every colour off the background.
Vector32 GridColour(Int32 column, Int32 row) {
  return {static_cast<Float32>(column) / (kColumns - 1), 0.6f, static_cast<Float32>(row) / (kRows - 1)};
}

// The grid as layers: one of class 0, or even columns in class 1 and odd ones in class 2.
std::vector<LayerPoints> GridLayers(Bool twoClasses) {
  std::vector<LayerPoints> layers =
      twoClasses ? std::vector<LayerPoints>{{1, {}}, {2, {}}} : std::vector<LayerPoints>{{0, {}}};
  for (Int32 row = 0; row < kRows; ++row)
    for (Int32 column = 0; column < kColumns; ++column)
      layers[twoClasses ? static_cast<size_t>(column % 2) : 0].points.push_back(
          {GridPosition(column, row), GridColour(column, row)});
  return layers;
}

struct Scene {
  BaseObject* cloud = nullptr;
  BaseObject* parent = nullptr;  // the outermost cloud of a nested case
};

struct Case {
  std::string name;
  Bool twoClasses = false;
  Bool nested = false;
  std::function<void(BaseContainer& cloud, BaseContainer* parent)> settings;
  Bool showsEveryPoint = false;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class ViewExportAgreementTest : public viewportfixture::ViewportTest,
                                public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    ViewportTest::SetUp();
    hostview::SetViewSize(view_, 401, 301);
  }

  Scene MakeScene(const Case& c) {
    Scene scene;
    if (c.nested) {
      // Off screen, but its box (centre 0, half diagonal about 1000) measures the grid below it.
      scene.parent = AddCloud({{0, {{Vector(-1000, -40, 0)}, {Vector(1000, 40, 0)}}}});
    }
    scene.cloud = AddCloud(GridLayers(c.twoClasses), scene.parent);
    return scene;
  }

  // The grid points the exported LAS file holds (the box's corner points left aside).
  std::set<Int32> Exported(BaseObject* cloud, const std::string& name) {
    const fs::path path = scratch_ / name;
    Data(cloud).SetInt32(objparam::kExportFormat, 0);
    hostctl::QueueFileDialogAnswer(path.string());
    ExportPointCloud(cloud, document_);
    const std::optional<lastest::ReadBack> back = lastest::Read(path);
    EXPECT_TRUE(back) << name;
    std::set<Int32> indices;
    if (!back) return indices;
    for (const lastest::ReadPoint& p : back->points) {
      if (p.synthetic) continue;
      const Float column = (back->FileX(p) - kGridCentre.x) / kGap + (kColumns - 1) * 0.5;
      const Float row = (back->FileZ(p) - kGridCentre.y) / kGap + (kRows - 1) * 0.5;
      EXPECT_NEAR(column, std::round(column), 1e-6);
      EXPECT_NEAR(row, std::round(row), 1e-6);
      indices.insert(
          GridIndex(static_cast<Int32>(std::lround(column)), static_cast<Int32>(std::lround(row))));
    }
    return indices;
  }

  std::set<Int32> Drawn() const {
    std::set<Int32> indices;
    for (Int32 row = 0; row < kRows; ++row)
      for (Int32 column = 0; column < kColumns; ++column)
        if (Shown(GridPosition(column, row))) indices.insert(GridIndex(column, row));
    return indices;
  }

  testpaths::ScratchDir scratch_;
};

TEST_P(ViewExportAgreementTest, TheExportHoldsThePointsTheViewDraws) {
  const Case& c = GetParam();
  const Scene scene = MakeScene(c);
  // Neighbours lie far enough apart for points of the largest size the table draws.
  const auto [x0, y0] = PixelOf(GridPosition(0, 0));
  const auto [x1, y1] = PixelOf(GridPosition(1, 1));
  ASSERT_GE(std::min(std::abs(x1 - x0), std::abs(y1 - y0)), 30);
  c.settings(Data(scene.cloud), scene.parent ? &Data(scene.parent) : nullptr);

  const std::set<Int32> beforeDraw = Exported(scene.cloud, "before.las");
  ASSERT_TRUE(Draw());
  const std::set<Int32> drawn = Drawn();
  EXPECT_FALSE(drawn.empty());
  if (c.showsEveryPoint) {
    EXPECT_EQ(drawn.size(), static_cast<size_t>(kColumns * kRows)) << "the settings hide no point";
  } else {
    EXPECT_LT(drawn.size(), static_cast<size_t>(kColumns * kRows)) << "the settings hide some points";
  }
  EXPECT_EQ(beforeDraw, drawn);
  EXPECT_EQ(Exported(scene.cloud, "after.las"), drawn);
}

const Case kCases[] = {
    // The band runs from the lowest row to the highest, both shown.
    {"Defaults", false, false, [](BaseContainer&, BaseContainer*) {}, true},
    // The band's lower limit on the second row hides the lowest row only.
    {"BandStartsOnARow", false, false,
     [](BaseContainer& d, BaseContainer*) { d.SetFloat(objparam::kHeightClipLow, 0.2); }},
    {"UsersHeightRange", false, false,
     [](BaseContainer& d, BaseContainer*) {
       d.SetBool(objparam::kRefreshRanges, false);
       d.SetFloat(objparam::kHeightRangeLow, -12.0);
       d.SetFloat(objparam::kHeightRangeHigh, 12.0);
       d.SetFloat(objparam::kClipRadius, 100.0);
     }},
    {"BandFractions", false, false,
     [](BaseContainer& d, BaseContainer*) {
       d.SetFloat(objparam::kHeightClipLow, 0.3);
       d.SetFloat(objparam::kHeightClipHigh, 0.7);
     }},
    {"ClipRadius", false, false,
     [](BaseContainer& d, BaseContainer*) {
       d.SetFloat(objparam::kHeightClipLow, -1.0);
       d.SetFloat(objparam::kClipRadiusFactor, 0.5);
     }},
    {"HiddenClass", true, false,
     [](BaseContainer& d, BaseContainer*) {
       d.SetFloat(objparam::kHeightClipLow, -1.0);
       d.SetBool(objparam::kClassShownFirst + 2, false);
     }},
    {"SizeByRed", false, false,
     [](BaseContainer& d, BaseContainer*) {
       d.SetFloat(objparam::kHeightClipLow, -1.0);
       d.SetInt32(objparam::kSizeMode, 1);
     }},
    {"SizeByHeightInverted", false, false,
     [](BaseContainer& d, BaseContainer*) {
       d.SetInt32(objparam::kSizeMode, 6);
       d.SetBool(objparam::kInvertSizeWeight, true);
     }},
    {"SizeByCameraDistance", false, false,
     [](BaseContainer& d, BaseContainer*) {
       d.SetFloat(objparam::kHeightClipLow, -1.0);
       d.SetInt32(objparam::kSizeMode, 8);
       d.SetFloat(objparam::kClipRadiusFactor, 2.4);
     }},
    // Sizes beyond the size bounds hide no point.
    {"PointSizeAboveTheBounds", false, false,
     [](BaseContainer& d, BaseContainer*) { d.SetFloat(objparam::kPointSize, 25.0); }, true},
    {"PointSizeBelowTheBounds", false, false,
     [](BaseContainer& d, BaseContainer*) {
       d.SetFloat(objparam::kPointSize, 0.4);
       d.SetFloat(objparam::kMinPointSize, 0.9);
     },
     true},
    {"NestedCloudTakesTheOutermostSettings", true, true,
     [](BaseContainer& d, BaseContainer* parent) {
       d.SetFloat(objparam::kClipRadiusFactor, 1e9);
       d.SetFloat(objparam::kHeightClipLow, -1.0);
       d.SetInt32(objparam::kSizeMode, 1);
       parent->SetFloat(objparam::kClipRadiusFactor, 0.03);
       parent->SetFloat(objparam::kHeightClipHigh, 0.6);
       d.SetBool(objparam::kClassShownFirst + 1, false);
     }},
};

INSTANTIATE_TEST_SUITE_P(Settings, ViewExportAgreementTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) { return row.param.name; });

}  // namespace
