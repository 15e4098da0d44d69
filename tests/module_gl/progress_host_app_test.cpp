// Long work on a large cloud shows what it does and how far it is, on the host application's
// progress line as a user sees it on a terminal: the first draw, a render, a LAZ export and a scene's
// saving and loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host_app_run.h"
#include "test_paths.h"

namespace {

constexpr int kPoints = 300000;

// A prefix test: rfind from position 0 can only match at index 0, so the text is never scanned
// further; an empty start always matches.
bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// The index of the first progress state at or after from that starts with start; the count when none.
size_t FindState(const std::vector<std::string>& states, const std::string& start, size_t from = 0) {
  for (size_t i = from; i < states.size(); ++i)
    if (StartsWith(states[i], start)) return i;
  return states.size();
}

// Indents each line by two spaces and ends it with a newline, so a failure message lists the
// captured screen or progress states one per line.
std::string Joined(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines)
    joined += "  " + line + "\n";
  return joined;
}

class HostAppProgressTest : public ::testing::Test {
 protected:
  // Writes the cloud once for the whole suite into a scratch directory held by a static pointer,
  // which TearDownTestSuite deletes. Each line is x y z r g b on a 600-wide grid; for example i =
  // 601 gives "1 1 7 89 85 128".
  static void SetUpTestSuite() {
    cloud_ = new testpaths::ScratchDir;
    std::ofstream out(*cloud_ / "large.xyz");
    char line[96];
    for (int i = 0; i < kPoints; ++i) {
      std::snprintf(line, sizeof line, "%d %d %d %d %d %d\n", i % 600, i / 600, (i * 7) % 50, i % 256,
                    (i / 7) % 256, 128);
      out << line;
    }
  }
  static void TearDownTestSuite() {
    delete cloud_;
    cloud_ = nullptr;
  }

  std::string Cloud() const { return (*cloud_ / "large.xyz").string(); }
  std::string Path(const std::string& name) const { return (scratch_ / name).string(); }

  // Every run first opens the shared cloud in a 160x120 view. A failed status is reported without
  // stopping the test, so the caller still gets the screen and the progress states.
  testapp::TerminalRun Run(const std::string& actions) const {
    testapp::TerminalRun run =
        testapp::RunHostAppOnTerminal("--size 160x120 open " + Cloud() + " " + actions);
    EXPECT_EQ(run.status, 0) << Joined(run.screen);
    return run;
  }

  static testpaths::ScratchDir* cloud_;
  testpaths::ScratchDir scratch_;
};

testpaths::ScratchDir* HostAppProgressTest::cloud_ = nullptr;

TEST_F(HostAppProgressTest, TheFirstDrawShowsBuildingUploadingAndDrawing) {
  const testapp::TerminalRun run = Run("draw " + Path("draw.png"));
  const std::vector<std::string>& p = run.progress;
  const size_t building = FindState(p, "Building Layer(0 ) [");
  const size_t uploading = FindState(p, "Uploading the vertices [", building);
  const size_t drawing = FindState(p, "Drawing the vertices [", uploading);
  // Each search starts at the index found before it, and a missing state yields p.size(), which
  // makes every later search return p.size() as well. Checking only the last index therefore
  // proves that all three states came, and in this order.
  ASSERT_LT(drawing, p.size()) << Joined(p);
  EXPECT_LT(FindState(p, "Drawing the vertices [9", drawing), p.size()) << Joined(p);
  // The line is cleared when the draw is done.
  ASSERT_FALSE(run.screen.empty());
  EXPECT_TRUE(StartsWith(run.screen.back(), "drew ")) << Joined(run.screen);
}

TEST_F(HostAppProgressTest, ARenderSaysWhatItDoesFromTheStart) {
  const testapp::TerminalRun run = Run("render " + Path("render.png"));
  const std::vector<std::string>& p = run.progress;
  // The render must show "Rendering [0%]" before its three renderer phases, which must then follow
  // in order.
  const size_t started = FindState(p, "Rendering [0%]");
  const size_t preparing = FindState(p, "Sparvo Renderer : preparing the points [", started);
  const size_t placing = FindState(p, "Sparvo Renderer : placing the splats on the pixels [", preparing);
  const size_t compositing = FindState(p, "Sparvo Renderer : compositing the splats [", placing);
  ASSERT_LT(compositing, p.size()) << Joined(p);
  EXPECT_LT(FindState(p, "Sparvo Renderer : compositing the splats [100%]", compositing), p.size())
      << Joined(p);
  ASSERT_FALSE(run.screen.empty());
  // The last screen line no longer holds the renderer's text, so the progress line was cleared
  // after the render.
  EXPECT_EQ(run.screen.back().find("Sparvo Renderer"), std::string::npos) << Joined(run.screen);
}

TEST_F(HostAppProgressTest, ALazExportShowsItsProgressBeforeItWritesAndSavedToOnce) {
  const std::string laz = Path("export.laz");
  const testapp::TerminalRun run = Run("set 1023=2 export " + laz);
  const std::vector<std::string>& p = run.progress;
  const std::string total = " of " + std::to_string(kPoints);
  // Both the 0% and the 50% states still count 0 of 300000 points, so half the bar passes before
  // any point is counted as written.
  const size_t preparing = FindState(p, "Saving : 0" + total + " [0%]");
  const size_t writing = FindState(p, "Saving : 0" + total + " [50%]", preparing);
  ASSERT_LT(writing, p.size()) << Joined(p);
  const std::string saved = "Saved to : " + laz;
  // The saved message appears on exactly one screen line, and find equal to rfind means no line
  // holds it twice.
  EXPECT_EQ(std::count(run.screen.begin(), run.screen.end(), saved), 1) << Joined(run.screen);
  for (const std::string& line : run.screen)
    EXPECT_EQ(line.find(saved), line.rfind(saved)) << line;
}

TEST_F(HostAppProgressTest, ASceneSaveAndLoadShowTheirPoints) {
  const std::string scene = Path("large.scn");
  const testapp::TerminalRun saved = Run("save " + scene);
  const std::string all = std::to_string(kPoints);
  EXPECT_LT(FindState(saved.progress, "Saving the points : " + all + " of " + all + " [100%]"),
            saved.progress.size())
      << Joined(saved.progress);
  // The save must also report its start at 0 points, not only its finish.
  EXPECT_LT(FindState(saved.progress, "Saving the points : 0 of " + all + " ["), saved.progress.size())
      << Joined(saved.progress);

  // Runs without Run, which would open the cloud first; the scene has to bring back the points by
  // itself.
  const testapp::TerminalRun loaded = testapp::RunHostAppOnTerminal("load " + scene);
  EXPECT_EQ(loaded.status, 0) << Joined(loaded.screen);
  EXPECT_LT(FindState(loaded.progress, "Loading the points : "), loaded.progress.size())
      << Joined(loaded.progress);
}

}  // namespace
