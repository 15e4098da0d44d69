// The release-20 module writes the host's GL messages with its own prefix.
#include <gtest/gtest.h>

#include "host/hostctl.h"
#include "viewport/point_cloud_draw.h"

namespace {

TEST(GlErrorRelease20Test, TheLineHasNoBlankAfterItsPrefix) {
  hostctl::ClearConsole();
  EXPECT_FALSE(PrintGLError(GlProgramType::FRAGMENT, "0:3(1): error: syntax error"));
  ASSERT_FALSE(hostctl::ConsoleLines().empty());
  EXPECT_EQ(hostctl::ConsoleLines().back(), "glerror0:3(1): error: syntax error");
  hostctl::ClearConsole();
}

}  // namespace
