// The multi-instance shader's colour for ray objects it can and cannot place.
#include <gtest/gtest.h>

#include "c4d.h"
#include "module_fixture.h"
#include "shaders/multi_instance_shader.h"

namespace {

using MultiInstanceShaderTest = testmodule::LeakCheckedTest;

TEST_F(MultiInstanceShaderTest, InstanceColoursComeOutLinearAndOthersBlack) {
  SpvMultiInstanceShader shader;
  ASSERT_TRUE(shader.Init(nullptr));
  const Vector srgb(0.5, 0.25, 1.0);
  const Vector linear = TransformColor(srgb, COLORSPACETRANSFORMATION::SRGB_TO_LINEAR);
  BaseObject* sphere = BaseObject::Alloc(Osphere);
  ASSERT_NE(sphere, nullptr);
  RayObject ray;
  VolumeData vd;
  ChannelData cd;
  cd.vd = &vd;
  // No volume data, no ray object: black.
  EXPECT_EQ(shader.Output(nullptr, nullptr), Vector());
  EXPECT_EQ(shader.Output(nullptr, &cd), Vector());
  vd.op = &ray;
  // A ray object with the per-instance record: its colour, linear as on the other path.
  ray.instanceColor = &srgb;
  EXPECT_NEAR((shader.Output(nullptr, &cd) - linear).GetLength(), 0.0, 1e-12);
  // A sphere primitive rather than an instance object: black.
  ray.instanceColor = nullptr;
  ray.link = sphere;
  EXPECT_EQ(shader.Output(nullptr, &cd), Vector());
  // Without a render the shader has no ranges: an instance object's ray object renders black too.
  InitRenderStruct irs;
  EXPECT_EQ(shader.InitRender(nullptr, irs), INITRENDERRESULT::OK);
  EXPECT_TRUE(shader.GetRanges().IsEmpty());
  EXPECT_EQ(shader.GetRenderInfo(nullptr), SHADERINFO::BUMP_SUPPORT);
  BaseObject::Free(sphere);
}

}  // namespace
