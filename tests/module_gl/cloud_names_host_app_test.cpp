// New clouds carry their plug-in's name, as the host names new objects, so that the object list and a
// snap (which draws the view) tell them apart from other objects.
#include <gtest/gtest.h>

#include <string>

#include "host_app_run.h"
#include "test_paths.h"

namespace {

TEST(CloudNamesHostAppTest, NewCloudsCarryThePluginsName) {
  std::string output;
  const std::string cloud = testpaths::ExternalFile("pdal/laz/autzen_trim.laz").string();
  ASSERT_EQ(testapp::RunHostApp("--size 200x150 open " + cloud + " objects snap 100 75", &output), 0)
      << output;
  EXPECT_NE(output.find("\n1039909 \"Sparvo Object\" "), std::string::npos) << output;
  EXPECT_NE(output.find(" on \"Sparvo Object\"\n"), std::string::npos) << output;
}

}  // namespace
