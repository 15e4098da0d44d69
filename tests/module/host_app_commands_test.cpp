// The host application's command line refuses what the point-cloud object cannot take, with a
// message and a failing exit status; export writes where it is told.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_app_run.h"
#include "test_paths.h"

namespace {

using testapp::RunHostApp;

// Turns a wait status into the child's exit code, or -1 when the child did not exit normally (for
// example, it was killed by a signal). A crash therefore never matches the expected 0 or 1.
int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The function-local static is built on the first call, and every later call returns the same
// string.
const std::string& ReferenceLas() {
  static const std::string path = testpaths::ExternalFile("pdal/las/1.2-with-color.las").string();
  return path;
}

// Each test gets its own scratch folder, and the export paths below are built inside it.
class HostAppCommandsTest : public ::testing::Test {
 protected:
  testpaths::ScratchDir scratch_;
};

TEST_F(HostAppCommandsTest, SetAndPressRefuseWhatTheObjectDoesNotDescribe) {
  struct Case {
    std::string actions;
    std::string message;
  };
  // The message for "set 1006=" has two spaces because the empty value sits between "read" and
  // "as".
  const std::vector<Case> cases{
      {"set 99999=3",
       "the point-cloud object has no parameter 99999 (its parameter and button ids: see --help)"},
      {"set 1006=2,5", "cannot read 2,5 as a value of parameter 1006 (a number)"},
      {"set 1006=", "cannot read  as a value of parameter 1006 (a number)"},
      {"set 1181=2.5", "cannot read 2.5 as a value of parameter 1181 (a whole number)"},
      {"set 1185=yes", "cannot read yes as a value of parameter 1185 (true or false)"},
      {"set 1271=1,2", "cannot read 1,2 as a value of parameter 1271 (three numbers x,y,z)"},
      {"set 1023=5", "parameter 1023 has no choice 5 (its choices: 0 (LAS), 2 (LAZ), 10 (ASCII))"},
      {"set 1007=2",
       "parameter 1007 has no choice 2 (its choices: 0 (Points), 1 (Point Object), 3 (Hair), "
       "4 (Particles), 5 (Particle Emitter), 6 (Spline), 7 (Instances))"},
      {"set 1024=1066", "parameter 1024 has no choice 1066"},
      {"set 1003=1", "1003 is a button of the point-cloud object: press it with press 1003"},
      {"press 1234",
       "1234 is no button of the point-cloud object (its parameter and button ids: see --help)"},
      {"press 1006", "1006 is no button of the point-cloud object"},
  };
  // Each case runs in its own process: "new" first, then the action under test, then "get 1006".
  // If the failing action did not end the run, the trailing get would print "1006=", and the third
  // expectation rejects that.
  for (const Case& c : cases) {
    std::string output;
    const int status = RunHostApp("new " + c.actions + " get 1006", &output);
    EXPECT_EQ(ExitCode(status), 1) << c.actions << "\n" << output;
    // The search is for a substring, so the message may sit anywhere in the combined output, but
    // it must follow the host's own prefix.
    EXPECT_NE(output.find("sparvo-host: " + c.message), std::string::npos) << c.actions << "\n" << output;
    // The action that failed is the last one run.
    EXPECT_EQ(output.find("1006="), std::string::npos) << c.actions << "\n" << output;
  }
}

// Values are accepted in any spelling the description allows and are printed back normalised:
// 2.5e0 becomes 2.5, 3e2 becomes 300 and +3 becomes 3.
TEST_F(HostAppCommandsTest, SetTakesEveryValueTheDescriptionAllows) {
  std::string output;
  ASSERT_EQ(
      RunHostApp("new set 1006=2.5e0 set 1023=10 set 1007=7 set 1185=false set 1271=1,-2,3e2 "
                 "set 1024=1065 set 1181=+3 get 1006 get 1023 get 1007 get 1185 get 1271 get 1024 get 1181",
                 &output),
      0)
      << output;
  // The gets print in the order given, one per line, and the leading newline pins 1006= to the
  // start of a line.
  EXPECT_NE(output.find("\n1006=2.5\n1023=10\n1007=7\n1185=false\n1271=1,-2,300\n1024=1065\n1181=3\n"),
            std::string::npos)
      << output;
}

TEST_F(HostAppCommandsTest, HelpShowsEveryOptionAndWhereTheIdsAreListed) {
  std::string output;
  ASSERT_EQ(RunHostApp("--help", &output), 0) << output;
  // The usage text runs up to the first blank line, so an option mentioned only in later help text
  // does not count.
  const std::string usage = output.substr(0, output.find("\n\n"));
  // The trailing space in "--module " keeps "--module-root " from satisfying it.
  for (const char* option : {"--module ", "--api ", "--module-root ", "--size ", "--camera ", "--editor",
                             "--connect-to ", "--ca-file "})
    EXPECT_NE(usage.find(option), std::string::npos) << option << "\n" << usage;
  EXPECT_NE(output.find("/sparvo/res/description/Oquellmark.res\n"), std::string::npos) << output;
  // The path runs from just after the two-space indent of the first "  /" to the end of
  // "Oquellmark.res" (14 characters). For example, with "  /" at p and the name at q, the length
  // is q+14-p-2. That file must exist.
  EXPECT_TRUE(std::filesystem::is_regular_file(
      output.substr(output.find("  /") + 2, output.find("Oquellmark.res") + 14 - output.find("  /") - 2)))
      << output;
}

// Answers queued for later dialogs do not take the export's place, and they stay for their dialogs.
TEST_F(HostAppCommandsTest, ExportWritesItsPathWhateverAnswersAreQueued) {
  const std::filesystem::path a1 = scratch_ / "a1";
  const std::filesystem::path a3 = scratch_ / "a3";
  std::string output;
  // Two answers are queued before the export. The press after the export still finds the first
  // queued answer, which makes a second load.
  ASSERT_EQ(RunHostApp("open " + ReferenceLas() + " answer " + ReferenceLas() + " answer " + a1.string() +
                           " export " + a3.string() + " press 1003 get 1303",
                       &output),
            0)
      << output;
  // The export appends .laz to the path it is given.
  EXPECT_TRUE(std::filesystem::exists(scratch_ / "a3.laz")) << output;
  // The queued a1 answer was not taken as the export's path.
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "a1.laz")) << output;
  EXPECT_NE(output.find("Saved to : " + a3.string() + ".laz"), std::string::npos) << output;
  // 1303 reads 2 only because the press used its queued answer after the export had run.
  EXPECT_NE(output.find("\n1303=2\n"), std::string::npos) << output;
}

TEST_F(HostAppCommandsTest, ExportRefusesAFolder) {
  const std::filesystem::path folder = scratch_ / "folder";
  // The target must already exist as a folder for the refusal to trigger.
  std::filesystem::create_directories(folder);
  std::string output;
  const int status = RunHostApp("open " + ReferenceLas() + " export " + folder.string(), &output);
  EXPECT_EQ(ExitCode(status), 1) << output;
  EXPECT_NE(output.find("sparvo-host: cannot export to " + folder.string() + ": it is a folder\n"),
            std::string::npos)
      << output;
  // No .laz file is written next to the refused folder either.
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "folder.laz"));
}

}  // namespace
