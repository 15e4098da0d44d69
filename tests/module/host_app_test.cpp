// The host application as a user runs it on scene files the module wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "host_app_run.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

constexpr Int32 kSparvoObject = 1039909;
constexpr Int32 kPointSize = 1006;

struct DocumentFree {
  void operator()(BaseDocument* doc) const { BaseDocument::Free(doc); }
};
using DocumentPtr = std::unique_ptr<BaseDocument, DocumentFree>;

using testapp::RunHostApp;

class HostAppTest : public testmodule::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_NE(LoadModule("sparvo", hostctl::kApiRelease21), nullptr);
  }

  static BaseObject* FirstCloud(BaseDocument* doc) {
    BaseObject* op = doc->GetFirstObject();
    return op && op->GetType() == kSparvoObject ? op : nullptr;
  }

  testpaths::ScratchDir scratch_;
};

// A file may hold a parameter with another kind than its description gives it; a value the user sets
// is read as the described kind.
TEST_F(HostAppTest, SetReadsAValueAsTheParameterIsDescribedNotAsItIsStored) {
  const std::string stored = (scratch_ / "text.scn").string();
  const std::string changed = (scratch_ / "changed.scn").string();
  {
    const DocumentPtr doc(BaseDocument::Alloc());
    ASSERT_NE(doc, nullptr);
    BaseObject* cloud = BaseObject::Alloc(kSparvoObject);
    ASSERT_NE(cloud, nullptr);
    doc->InsertObject(cloud, nullptr, nullptr);
    cloud->GetDataInstance()->SetString(kPointSize, "not a number");
    ASSERT_TRUE(SaveDocument(doc.get(), Filename(String(stored))));
  }

  std::string output;
  ASSERT_EQ(RunHostApp("load " + stored + " set 1006=2 save " + changed, &output), 0) << output;

  String error;
  const DocumentPtr doc(LoadDocument(Filename(String(changed)), SCENEFILTER::OBJECTS, &error));
  ASSERT_NE(doc, nullptr) << error.GetStdString();
  BaseObject* cloud = FirstCloud(doc.get());
  ASSERT_NE(cloud, nullptr);
  EXPECT_EQ(cloud->GetDataInstance()->GetType(kPointSize), DA_REAL);
  EXPECT_EQ(cloud->GetDataInstance()->GetFloat(kPointSize), 2.0);
}

// File and folder names beyond ASCII are UTF-8 on this system, as the host's 8-bit text is: a file
// loads by its button and a folder by its own, a scene saves and loads again, and the exports are
// written under the names the user gave.
TEST_F(HostAppTest, NamesBeyondAsciiLoadSaveAndExport) {
  const std::filesystem::path folder = scratch_ / "\xC3\xA4";  // ä
  std::filesystem::create_directories(folder);
  const std::filesystem::path las = folder / "\xC3\xBC.las";  // ü
  std::filesystem::copy_file(testpaths::ExternalFile("pdal/las/1.2-with-color.las"), las);
  std::ofstream(folder / "\xC3\xB6.xyz") << "1 2 3\n4 5 6\n";  // ö
  const auto quoted = [](const std::filesystem::path& path) { return "'" + path.string() + "'"; };

  std::string output;
  ASSERT_EQ(RunHostApp("new answer " + quoted(las) + " press 1003 get 1303 new answer " + quoted(folder) +
                           " press 1600 get 1303",
                       &output),
            0)
      << output;
  EXPECT_NE(output.find("\n1303=1\n1303=2\n"), std::string::npos) << output;

  const std::filesystem::path scene = folder / "\xC3\xA9.scn";  // é
  const std::filesystem::path laz = folder / "\xC3\xB8.laz";    // ø
  const std::filesystem::path ascii = folder / "\xC3\xB1.asc";  // ñ
  output.clear();
  ASSERT_EQ(RunHostApp("open " + quoted(las) + " save " + quoted(scene) + " load " + quoted(scene) +
                           " get 1303 export " + quoted(laz) + " set 1023=10 export " + quoted(ascii),
                       &output),
            0)
      << output;
  EXPECT_NE(output.find("\n1303=1\nSaved to : " + laz.string() + "\nSaved to : " + ascii.string() + "\n"),
            std::string::npos)
      << output;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"\xC3\xA9.scn", "\xC3\xB1.asc", "\xC3\xB6.xyz", "\xC3\xB8.laz",
                                             "\xC3\xBC.las"}));
  EXPECT_FALSE(testpaths::ReadLines(ascii).empty());
}

}  // namespace
