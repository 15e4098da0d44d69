// The host application's preference actions as a user runs them: the pages printed, fields set,
// buttons pressed against local servers, and the preferences kept from one run to the next.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "local_http_server.h"
#include "test_paths.h"

namespace {

using testhttp::LocalHttpServer;

// Holds the result of one run. exitCode stays -1 when the process did not exit normally.
struct AppRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr
};

// Wraps text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen). For example, it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class HostAppPrefsTest : public ::testing::Test {
 protected:
  // Runs the host application with its preferences in this test's folder.
  AppRun Run(const std::vector<std::string>& args) const {
    // XDG_CONFIG_HOME is set for this one command only, so the preferences go under the test's
    // folder and never touch the user's own.
    std::string command =
        "XDG_CONFIG_HOME=" + ShellQuoted(folder_.Path().string()) + " " + ShellQuoted(SPARVO_HOST_APP);
    for (const std::string& arg : args)
      command += " " + ShellQuoted(arg);
    const std::filesystem::path output = folder_ / "output.txt";
    // std::system returns a wait status. The output of both streams goes to a file in the test
    // folder and is then read whole.
    const int status = std::system((command + " >" + ShellQuoted(output.string()) + " 2>&1").c_str());
    std::ifstream in(output, std::ios::binary);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            std::string(std::istreambuf_iterator<char>(in), {})};
  }

  // This is where the application keeps preferences under the XDG folder set in Run.
  std::filesystem::path PreferencesFile() const { return folder_ / "sparvo-host" / "preferences"; }

  testpaths::ScratchDir folder_;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(HostAppPrefsTest, PrintsBothPagesAsTheDialogShowsThem) {
  const AppRun run = Run({"prefs"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string expected =
      "page 1050198 \"Halcyra\"\n"
      "  group 10010 \"Support\"\n"
      "    button 10017 \"Visit www.halcyra.com\"\n"
      "    group 10020 \"Support\"\n"
      "    button 1234 \"Create a Support Ticket...\"\n"
      "    button 1235 \"Visit our Helpdesk...\"\n"
      "    group 2000 \"News..\"\n"
      "      button 1236 \"Check for News...\"\n"
      "  page 1039916 \"Sparvo  - Prefs\"\n"
      "    group 1010 \"Product\"\n"
      "      string 1000 \"Sparvo Version\" = \"2.55\"\n"
      "      string 1002 \"Notes\" = \"\"\n"
      "      string 1008 \"Memory\" = \"";
  EXPECT_TRUE(Contains(run.output, expected)) << run.output;
  EXPECT_TRUE(Contains(run.output, "MB\"\n      button 1007 \"Check for Updates...\"\n")) << run.output;
}

TEST_F(HostAppPrefsTest, PreferenceValuesSurviveARestart) {
  // Both sets happen in one run, and the preferences file must exist once that run ends.
  AppRun run = Run({"prefs-set", "1002=kept between runs", "prefs-set", "1000=9.99"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_TRUE(std::filesystem::exists(PreferencesFile()));

  // Another module reads the same file. Notes carry over, but the version it shows is its own.
  run = Run({"--module", "sparvo2", "prefs"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "string 1002 \"Notes\" = \"kept between runs\"\n")) << run.output;
  // The stored version follows the module that runs.
  EXPECT_TRUE(Contains(run.output, "string 1000 \"Sparvo Version\" = \"2.51\"\n")) << run.output;

  // Back on the default module, the notes are still there and the version is that module's again.
  run = Run({"prefs"});
  EXPECT_TRUE(Contains(run.output, "string 1002 \"Notes\" = \"kept between runs\"\n")) << run.output;
  EXPECT_TRUE(Contains(run.output, "string 1000 \"Sparvo Version\" = \"2.55\"\n")) << run.output;
}

TEST_F(HostAppPrefsTest, UnreadablePreferencesFileIsKeptAsideAndTheRunGoesOn) {
  std::filesystem::create_directories(PreferencesFile().parent_path());
  // Content that cannot be parsed as preferences.
  testhttp::WriteFile(PreferencesFile(), "garbage");
  const AppRun run = Run({"prefs-set", "1002=fresh"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "cannot be read; starting with empty preferences")) << run.output;
  std::filesystem::path aside = PreferencesFile();
  // The unreadable file is renamed beside the original with the .unreadable suffix instead of
  // being deleted.
  aside += ".unreadable";
  EXPECT_TRUE(std::filesystem::exists(aside));
  // The value set in the recovering run was saved to a fresh file.
  EXPECT_TRUE(Contains(Run({"prefs"}).output, "\"Notes\" = \"fresh\""));
}

TEST_F(HostAppPrefsTest, ButtonsAskTheServersThroughConnectToAndShowDialogsAndAddresses) {
  // The update server answers over plain HTTP with a version newer than the module's 2.55, so the
  // check offers a download.
  const LocalHttpServer update({.routes = {{testhttp::kUpdatePath, 200, "2.60"}}});
  // The news server uses TLS and lists three items.
  const LocalHttpServer site(
      {.routes = {{testhttp::kNewsPath, 200, "<li>One</li><li>Two</li><li>Three</li>"}}, .tls = true});
  // --connect-to sends each known host and port to a local server. --ca-file lets TLS verification
  // accept the test certificate.
  const AppRun run =
      Run({"--connect-to", update.ConnectTo(testhttp::kUpdateHost, 80), "--connect-to",
           site.ConnectTo(testhttp::kSiteHost, 443), "--ca-file", testhttp::Certificates().caFile.string(),
           "prefs-press", "1007", "prefs-press", "1236", "prefs-press", "1234", "prefs"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The download question comes first, and the ticket button only prints a browser line.
  EXPECT_TRUE(Contains(run.output,
                       "question dialog: Do you want to download Sparvo 2.60\n"
                       "open in browser: https://www.halcyra.com/support/tickets/new\n"))
      << run.output;
  // Each list item becomes a text field, numbered from 2002 in order, inside the news group.
  EXPECT_TRUE(Contains(run.output,
                       "    group 2000 \"News..\"\n"
                       "      text 2002 \"\" = \"One\"\n"
                       "      text 2003 \"\" = \"Two\"\n"
                       "      text 2004 \"\" = \"Three\"\n"
                       "  page 1039916"))
      << run.output;
}

TEST_F(HostAppPrefsTest, NewsOverHttpsNeedTheServersAuthority) {
  const LocalHttpServer site({.routes = {{testhttp::kNewsPath, 200, "<li>One</li>"}}, .tls = true});
  // With no --ca-file, the server's certificate is not trusted.
  const AppRun run =
      Run({"--connect-to", site.ConnectTo(testhttp::kSiteHost, 443), "prefs-press", "1236", "prefs"});
  // A refused news fetch still ends the run with success.
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "button 1236 \"Check for News...\"")) << run.output;
  // The group keeps its button and gains no text fields.
  EXPECT_FALSE(Contains(run.output, "text 2002")) << run.output;
}

TEST_F(HostAppPrefsTest, LatestVersionAndUnansweredChecksAsTheUserSeesThem) {
  const LocalHttpServer update({.routes = {{testhttp::kUpdatePath, 200, "2.55"}}});
  // Empty host and port: every request goes to the server.
  AppRun run = Run({"--connect-to", "::127.0.0.1:" + std::to_string(update.Port()), "prefs-press", "1007"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // An answer equal to the running version gives a message dialog instead of the download
  // question.
  EXPECT_TRUE(Contains(run.output, "message dialog: You already have the latest version of Sparvo \n"))
      << run.output;

  // Nothing listens on this port, so the check stays silent: no dialog, and exit code 0.
  run = Run({"--connect-to", "::127.0.0.1:" + std::to_string(testhttp::ClosedPort()), "prefs-press", "1007"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(Contains(run.output, "dialog")) << run.output;
}

TEST_F(HostAppPrefsTest, RefusesWhatTheDialogDoesNotOffer) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  // Errors in an action exit with 1, and errors in a command-line option exit with 2.
  const Case cases[] = {
      {{"prefs-press", "10018"}, 1, "the preference pages show no button 10018"},  // hidden
      {{"prefs-press", "1000"}, 1, "the preference pages show no button 1000"},    // a field
      {{"prefs-set", "1007=x"}, 1, "the preference pages show no field 1007"},     // a button
      {{"prefs-set", "1002"}, 1, "prefs-set needs ID=VALUE"},
      {{"prefs-press"}, 1, "prefs-press needs an argument"},
      {{"--connect-to", "nonsense", "prefs"}, 2, "--connect-to needs HOST:PORT:ADDRESS:PORT"},
      {{"--ca-file", "/nonexistent/ca.pem", "prefs"}, 2, "--ca-file names no file"},
  };
  for (const Case& c : cases) {
    const AppRun run = Run(c.args);
    // The first argument names the failing case in the output.
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, c.message)) << run.output;
  }
}

}  // namespace
