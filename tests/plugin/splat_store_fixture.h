// The store fixture with the final render's plug-ins registered too: its scene hook, which every new
// document then carries, and its video post.
#pragma once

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
