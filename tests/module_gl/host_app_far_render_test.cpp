// Renders whose rays start too far away for the ray caster to trace, as a user meets them in the host
// application: each ends with a picture, never with the host aborting. The host draws the clouds to
// frame them, so this suite runs where drawing does.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <memory>
#include <string>

#include "c4d.h"
#include "host/hostctl.h"
#include "host_app_run.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

struct DocumentFree {
  void operator()(BaseDocument* doc) const { BaseDocument::Free(doc); }
};
using DocumentPtr = std::unique_ptr<BaseDocument, DocumentFree>;

class HostAppFarRenderTest : public testmodule::ModuleTest {
 protected:
  std::string Path(const std::string& name) const { return (scratch_ / name).string(); }

  // A text cloud of a 30 x 30 grid ten units apart, coloured; and one of a point at the origin and
  // one at the far distance.
  void WriteClouds() const {
    std::ofstream grid(Path("grid.xyz"));
    for (int i = 0; i < 30; ++i)
      for (int j = 0; j < 30; ++j)
        grid << i * 10 << ' ' << j * 10 << ' ' << (i * j) % 7 << ' ' << 100 + i * 5 << " 50 " << 200 - j * 5
             << '\n';
    std::ofstream far(Path("far.xyz"));
    far << "0 0 0\n1e20 0 0\n";
  }

  // The grid cloud and a plane saved by the host application, then the cloud moved far away by its
  // matrix and saved again as a user's scene would hold it.
  std::string FarMovedScene() {
    const std::string near = Path("near.scn");
    const std::string moved = Path("moved.scn");
    std::string output;
    EXPECT_EQ(testapp::RunHostApp("open " + Path("grid.xyz") + " add plane 0,0,0 1000 save " + near, &output),
              0)
        << output;
    if (!LoadModule("sparvo", hostctl::kApiRelease21)) return moved;
    String error;
    const DocumentPtr doc(LoadDocument(Filename(String(near)), SCENEFILTER::OBJECTS, &error));
    EXPECT_NE(doc, nullptr) << error.GetStdString();
    if (!doc || !doc->GetFirstObject()) return moved;
    doc->GetFirstObject()->SetMl(MatrixMove(Vector(1e19, 0, 0)));
    EXPECT_TRUE(SaveDocument(doc.get(), Filename(String(moved)), &error)) << error.GetStdString();
    return moved;
  }

  testpaths::ScratchDir scratch_;
};

TEST_F(HostAppFarRenderTest, RaysFromBeyondTheTracersRangeEndInAPicture) {
  WriteClouds();
  const std::string grid = Path("grid.xyz");
  const std::string picture = Path("far.png");
  const std::string cases[] = {
      // The default framing stands back far enough to see the far point.
      "open " + Path("far.xyz") + " add plane 0,0,0 100",
      "--camera 1e19,0,0,0,0,0 new add cube 0,0,0 100",
      // Instances and hair of huge size: the framing of their box stands far back.
      "open " + grid + " set 1007=7 set 1009=3e16",
      "open " + grid + " shader 1052741 set 1007=3 set 1009=1e17",
      "load " + FarMovedScene(),
  };
  for (const std::string& actions : cases) {
    std::string output;
    const int status = testapp::RunHostApp("--size 64x48 " + actions + " render " + picture, &output);
    ASSERT_TRUE(WIFEXITED(status)) << actions << "\n" << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << actions << "\n" << output;
    EXPECT_NE(output.find("rendered " + picture + " (64x48)\n"), std::string::npos) << actions << "\n"
                                                                                    << output;
  }
}

}  // namespace
