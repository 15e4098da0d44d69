// Real files opened and exported before the view has ever drawn them, as a batch export does, and
// again after a draw: both exports hold the same points, which are every point of the file (the
// height band reaches from the lowest point to the highest, both shown) and no corner point.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "c4d.h"
#include "host/hostctl.h"
#include "host/hostview.h"
#include "las_read_back.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

constexpr Int32 kExportButton = 1022;

class ExportBeforeDrawTest : public testmodule::ModuleTest,
                             public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_NE(LoadModule("sparvo", testmodule::ApiVersionOf("sparvo")), nullptr);
    cloud_ = OpenExternalFile(GetParam(), &document_);
    ASSERT_NE(cloud_, nullptr);
  }

  std::optional<lastest::ReadBack> Export(const std::string& name) {
    EXPECT_TRUE(hostctl::SetParameterLikeUser(cloud_, DescID(1023), GeData(Int32{0})));
    hostctl::QueueFileDialogAnswer((scratch_ / name).string());
    EXPECT_TRUE(hostctl::PressButton(cloud_, kExportButton));
    return lastest::Read(scratch_ / name);
  }

  BaseDocument* document_ = nullptr;
  BaseObject* cloud_ = nullptr;
  testpaths::ScratchDir scratch_;
};

TEST_P(ExportBeforeDrawTest, HoldsWhatAnExportAfterADrawHolds) {
  const std::optional<lastest::ReadBack> file = lastest::Read(testpaths::ExternalFile(GetParam()));
  ASSERT_TRUE(file);

  const std::optional<lastest::ReadBack> before = Export("before.las");
  BaseDraw* view = document_->GetActiveBaseDraw();
  hostview::SetViewSize(view, 80, 60);
  ASSERT_TRUE(hostview::DrawView(view, document_));
  const std::optional<lastest::ReadBack> after = Export("after.las");
  ASSERT_TRUE(before && after);
  ASSERT_EQ(before->points.size(), file->points.size());
  EXPECT_TRUE(std::none_of(before->points.begin(), before->points.end(),
                           [](const lastest::ReadPoint& p) { return p.synthetic; }));
  ASSERT_EQ(after->points.size(), before->points.size());
  for (size_t i = 0; i < before->points.size(); ++i) {
    ASSERT_EQ(before->FileX(before->points[i]), after->FileX(after->points[i])) << i;
    ASSERT_EQ(before->FileY(before->points[i]), after->FileY(after->points[i])) << i;
    ASSERT_EQ(before->FileZ(before->points[i]), after->FileZ(after->points[i])) << i;
  }
}

// Files of other projects whose points a batch export lost: a geo-referenced one and a LAS 1.4 one.
INSTANTIATE_TEST_SUITE_P(Files, ExportBeforeDrawTest,
                         ::testing::Values("pdal/las/epsg_4326.las", "laspy/simple1_4.las"));

}  // namespace
