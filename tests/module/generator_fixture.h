// A real point file opened through the host with the real module, and what its point-cloud object
// hands out, for the tests of the generated geometry.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "host/hostrender.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace generatortest {

inline constexpr Int32 kPointCloudObject = 1039909;
inline constexpr Int32 kOutputMode = 1007;
inline constexpr Int32 kDecimation = 1100;
inline constexpr Int32 kRangeLow = 9999;

// A point the object hands out: position (object space) and linear colour.
struct ShownPoint {
  Vector position;
  Vector colour;
};

class GeneratorTest : public testmodule::ModuleTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_NE(LoadModule(GetParam(), testmodule::ApiVersionOf(GetParam())), nullptr);
  }

  // Opens a point file as the user does; the document's first object is its cloud.
  void Open(const std::filesystem::path& path) {
    String error;
    ASSERT_TRUE(LoadFile(Filename(String(path.string())), &error)) << error.GetStdString();
    document_ = GetActiveDocument();
    ASSERT_NE(document_, nullptr);
    cloud_ = document_->GetFirstObject();
    ASSERT_NE(cloud_, nullptr);
    ASSERT_EQ(cloud_->GetType(), kPointCloudObject);
  }
  // A coloured aerial scan of 1065 points.
  void OpenRealCloud() { Open(testpaths::ExternalFile("pdal/las/1.2-with-color.las")); }

  // Sets a parameter of the cloud as the user does and lets the event loop run (caches build).
  void Set(Int32 id, const GeData& value) {
    ASSERT_TRUE(hostctl::SetParameterLikeUser(cloud_, DescID(id), value));
    hostctl::PumpCoreMessages();
  }
  void SetMode(Int32 mode) { Set(kOutputMode, GeData(mode)); }
  // Builds the cloud's output again (after a change of a display parameter, which keeps the cache).
  void Rebuild() {
    cloud_->SetDirty(DIRTYFLAGS::DATA);
    document_->ExecutePasses(nullptr, true, true, true, 0);
  }

  // A material with a shader of the type, put onto the cloud with a texture tag.
  BaseShader* GiveCloudShader(Int32 type);
  // Renders the document itself (as the editor does) at the size, looking from eye at target.
  hostrender::RenderImage RenderFrom(const Vector& eye, const Vector& target, Int32 width, Int32 height);
  // The world position of shown point i.
  Vector World(size_t i) const { return cloud_->GetMg() * Shown().at(i).position; }

  // The points the object hands out (what `points` writes), with the step of its decimation.
  std::vector<ShownPoint> Shown() const;

  // Saves the document, loads it as the active document and lets the caches build.
  void SaveAndLoad();

  BaseDocument* document_ = nullptr;
  BaseObject* cloud_ = nullptr;
  testpaths::ScratchDir scratch_;
};

}  // namespace generatortest
