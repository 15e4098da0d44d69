// Files that load in part or not at all, as the host application's user meets them: one console line
// per file names it and says why, and an open, merge or press that loaded no point fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "host_app_run.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

using testapp::RunHostApp;

constexpr int kHostFailed = 1;

int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

// The first bytes of a file of another project, as a file cut short by a broken copy.
std::filesystem::path CutCopy(const std::filesystem::path& from, const std::filesystem::path& to,
                              size_t bytes) {
  std::ifstream in(from, std::ios::binary);
  std::string head(bytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(bytes));
  std::ofstream(to, std::ios::binary).write(head.data(), in.gcount());
  return to;
}

struct LoadCase {
  std::string name;
  std::string actions;  // with FILE standing for the file's path
  std::filesystem::path file;
  std::string line;  // the console line, with FILE standing for the file's path
  int exitCode;
};

std::string WithFile(std::string text, const std::filesystem::path& file) {
  for (size_t at = text.find("FILE"); at != std::string::npos; at = text.find("FILE", at + 1))
    text.replace(at, 4, file.string());
  return text;
}

class HostAppLoadsTest : public ::testing::Test {
 protected:
  testpaths::ScratchDir scratch_;
};

TEST_F(HostAppLoadsTest, AFileThatLoadsInPartOrNotAtAllSaysWhyAndAFileWithoutPointsFails) {
  const std::filesystem::path withColour = testpaths::ExternalFile("pdal/las/1.2-with-color.las");
  std::ofstream(scratch_ / "hello.las") << "hello world\n";
  const std::filesystem::path cut = CutCopy(withColour, scratch_ / "cut.las", 5000);
  std::vector<LoadCase> cases;
  for (const char* broken : {"coder", "compressor", "size", "type", "version"}) {
    cases.push_back({std::string("broken_") + broken, "open FILE",
                     testpaths::ExternalFile(std::string("laszip/data/broken_") + broken + ".laz"),
                     "Not loaded : FILE : damaged at point 1 of 213093", kHostFailed});
  }
  cases.push_back({"text named .las", "open FILE", scratch_ / "hello.las",
                   "Not loaded : FILE : not a point file", kHostFailed});
  cases.push_back({"text named .las merged", "new merge FILE", scratch_ / "hello.las",
                   "Not loaded : FILE : not a point file", kHostFailed});
  cases.push_back({"missing file chosen in the dialog", "new answer FILE press 1003",
                   scratch_ / "missing.las", "Not loaded : FILE : the file cannot be opened", kHostFailed});
  cases.push_back({"all points synthetic", "new answer FILE press 1003",
                   testpaths::ExternalFile("pdal/las/synthetic_test.las"), "Not loaded : FILE : no points",
                   kHostFailed});
  cases.push_back({"truncated LAS", "open FILE", cut,
                   "Loaded in part : FILE : the file ends early, 140 of 1065 points read", 0});
  cases.push_back({"point limit", "new set 1181=0 answer FILE press 1003", withColour,
                   "Loaded in part : FILE : stopped at the point limit (1181), 1 of 1065 points read", 0});
  for (const LoadCase& c : cases) {
    std::string output;
    const int status = RunHostApp(WithFile(c.actions, Quoted(c.file)), &output);
    EXPECT_EQ(ExitCode(status), c.exitCode) << c.name << "\n" << output;
    EXPECT_NE(output.find(WithFile(c.line, c.file) + "\n"), std::string::npos) << c.name << "\n" << output;
  }
}

// A whole file says nothing beyond what it always said.
TEST_F(HostAppLoadsTest, AWholeFileLoadsWithoutALine) {
  std::string output;
  ASSERT_EQ(
      RunHostApp("open " + testpaths::ExternalFile("pdal/las/1.2-with-color.las").string() + " get 1303",
                 &output),
      0)
      << output;
  EXPECT_EQ(output.find("loaded"), std::string::npos) << output;
  EXPECT_EQ(output.find("Loaded in part"), std::string::npos) << output;
  EXPECT_NE(output.find("\n1303=1\n"), std::string::npos) << output;
}

// A folder load goes on after a file that gives nothing and stops at the point limit, naming the files
// it did not read.
TEST_F(HostAppLoadsTest, AFolderLoadNamesEachFileThatGaveNothingAndThoseLeftAtThePointLimit) {
  const std::filesystem::path folder = scratch_ / "folder";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "a.las") << "hello world\n";
  std::ofstream(folder / "b.xyz") << "1 2 3\n4 5 6\n";
  std::string output;
  ASSERT_EQ(RunHostApp("new answer " + Quoted(folder) + " press 1600 get 1303", &output), 0) << output;
  EXPECT_NE(output.find("Not loaded : " + (folder / "a.las").string() + " : not a point file\n"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("\n1303=1\n"), std::string::npos) << output;

  std::ofstream(folder / "a.las") << "7 8 9\n";  // no LAS file: still not a point file
  std::filesystem::rename(folder / "a.las", folder / "a.xyz");
  output.clear();
  ASSERT_EQ(RunHostApp("new set 1181=0 answer " + Quoted(folder) + " press 1600 get 1303", &output), 0)
      << output;
  const std::string limitLine = " : stopped at the point limit (1181)";
  // Whichever of the two the folder lists first fills the limit; the other is not read.
  EXPECT_NE(output.find("Not loaded : " + folder.string()), std::string::npos) << output;
  EXPECT_NE(output.find(limitLine + "\n"), std::string::npos) << output;
  EXPECT_NE(output.find("\n1303=1\n"), std::string::npos) << output;
}

// A FIFO would block the host's first look at the file for ever: the host's open and merge refuse it.
TEST_F(HostAppLoadsTest, OpenAndMergeRefuseAFileThatIsNotARegularFile) {
  const std::filesystem::path fifo = scratch_ / "p.xyz";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string actions : {"open ", "new merge "}) {
    std::string output;
    const auto start = std::chrono::steady_clock::now();
    const int status = testapp::RunHostAppFor(20, actions + Quoted(fifo), &output);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(ExitCode(status), kHostFailed) << actions << output;
    EXPECT_NE(output.find("sparvo-host: cannot open " + fifo.string() + ": not a regular file\n"),
              std::string::npos)
        << output;
    RecordProperty(actions.substr(0, actions.size() - 1) + "_seconds", std::to_string(seconds));
    std::cout << actions << "of a FIFO refused after " << seconds << " s\n";
  }
}

// Beside its line, the scene loader's object stays with its empty record and the loader answers as it
// always did.
class SceneLoaderOfAFileWithoutPointsTest : public testmodule::ModuleTest {};

TEST_F(SceneLoaderOfAFileWithoutPointsTest, TheObjectStaysAndTheAnswerIsUnchanged) {
  ASSERT_NE(LoadModule("sparvo", hostctl::kApiRelease21), nullptr);
  BaseDocument* doc = nullptr;
  ASSERT_NE(NewDocumentWithPointCloud(&doc), nullptr);
  const std::filesystem::path broken = testpaths::ExternalFile("laszip/data/broken_coder.laz");
  ASSERT_TRUE(MergeFile(doc, Filename(String(broken.string())), SCENEFILTER::OBJECTS));
  ASSERT_FALSE(hostctl::SceneLoaderCalls().empty());
  EXPECT_EQ(hostctl::SceneLoaderCalls().back().result, FILEERROR::USERBREAK);
  BaseObject* made = doc->GetFirstObject();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetType(), 1039909);
  EXPECT_NE(made->GetNext(), nullptr);  // the cloud the document held before
  GeData layers;
  made->GetParameter(DescID(1303), layers, DESCFLAGS_GET::NONE);
  EXPECT_TRUE(layers.GetString().IsEmpty());
  const std::vector<std::string> lines = hostctl::ConsoleLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Not loaded : " + broken.string() + " : damaged at point 1 of 213093"),
            lines.end());
}

}  // namespace
