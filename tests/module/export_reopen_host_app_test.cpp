// A cloud exported, opened again and exported again in the host application at the default settings
// keeps every point and its size: the height band starts at the lowest point, and that point is shown
// and written.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "host_app_run.h"
#include "las_read_back.h"
#include "test_paths.h"

namespace {

// The spans of the file's points along its three axes; none of the points is synthetic (a corner
// point would mark a cloud that lost points).
std::array<double, 3> Spans(const lastest::ReadBack& file) {
  std::array<double, 3> low{1e308, 1e308, 1e308};
  std::array<double, 3> high{-1e308, -1e308, -1e308};
  for (const lastest::ReadPoint& p : file.points) {
    EXPECT_FALSE(p.synthetic);
    const std::array<double, 3> at{file.FileX(p), file.FileY(p), file.FileZ(p)};
    for (size_t axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], at[axis]);
      high[axis] = std::max(high[axis], at[axis]);
    }
  }
  return {high[0] - low[0], high[1] - low[1], high[2] - low[2]};
}

TEST(HostAppExportReopenTest, ThreePassesKeepEveryPointAndTheCloudsSize) {
  const testpaths::ScratchDir scratch;
  std::filesystem::path previous = testpaths::ExternalFile("pdal/las/1.2-with-color.las");
  std::optional<std::array<double, 3>> first;
  for (int pass = 1; pass <= 3; ++pass) {
    const std::filesystem::path next = scratch / ("pass" + std::to_string(pass) + ".las");
    std::string output;
    ASSERT_EQ(
        testapp::RunHostApp("open " + previous.string() + " set 1023=0 export " + next.string(), &output), 0)
        << output;
    const std::optional<lastest::ReadBack> file = lastest::Read(next);
    ASSERT_TRUE(file) << next;
    ASSERT_EQ(file->points.size(), 1065u) << "pass " << pass;
    const std::array<double, 3> spans = Spans(*file);
    if (!first) first = spans;
    // Each pass writes the positions again in the file's steps: a span may move by a step at each end.
    const std::array<double, 3> steps{file->header.x_scale_factor, file->header.y_scale_factor,
                                      file->header.z_scale_factor};
    for (size_t axis = 0; axis < 3; ++axis)
      EXPECT_NEAR(spans[axis], (*first)[axis], 2 * pass * steps[axis]) << "pass " << pass << " axis " << axis;
    previous = next;
  }
}

}  // namespace
