// The store fixture with the final render's plug-ins registered too: its scene hook, which every new
// document then carries, and its video post.
#pragma once

#include <tuple>

#include "render/point_render_video_post.h"
#include "render/voxel_hook.h"
#include "store_fixture.h"

class SplatStoreTest : public StoreTest {
 protected:
  void SetUp() override {
    testmodule::ResetHost();
    ASSERT_TRUE(RegisterSparvoDataHook());
    ASSERT_TRUE(RegisterSparvoObject());
    ASSERT_TRUE(RegisterVoxelHook());
    ASSERT_TRUE(RegisterPointRenderVideoPost());
    document_ = OpenDocument();
    ASSERT_NE(document_, nullptr);
    SetActiveDocument(document_);
  }
};

// Every field of a splat, for comparing splats whole.
inline auto SplatFields(const SplatRecord& s) {
  return std::tie(s.size, s.builtSize, s.position, s.depth, s.red, s.green, s.blue, s.edge, s.fade, s.flags,
                  s.descriptor, s.screenX, s.screenY);
}
