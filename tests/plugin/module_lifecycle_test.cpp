// The module-wide state of the plug-in: the point program's vertex-attribute descriptions, the
// recorded hits, and what PluginEnd and PluginMessage do with them.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "c4d.h"
#include "host/hostctl.h"
#include "module/registration.h"
#include "module_fixture.h"
#include "object/sparvo_object.h"
#include "scanner/recorded_hits.h"
#include "viewport/vertex_attributes.h"

namespace {

class VertexAttributesTest : public ::testing::Test {
 protected:
  // Each test starts from a reset host, so live-allocation counts and registration calls are
  // measured from a clean state.
  void SetUp() override { testmodule::ResetHost(); }
  // Freeing before the host reset keeps descriptions one test built from staying in the
  // module-wide store for the next test.
  void TearDown() override {
    FreeVertexAttributes();
    testmodule::ResetHost();
  }
};

TEST_F(VertexAttributesTest, DescribeTheBucketVertexForThePointProgram) {
  ASSERT_TRUE(BuildVertexAttributes());
  const VertexAttributeLists lists = GetVertexAttributes();
  ASSERT_EQ(lists.bufferAttributes.size(), 2u);
  ASSERT_EQ(lists.programInputs.size(), 2u);

  struct BufferCase {
    std::string type, name;
    Int32 components;
    Int64 offset;
    Int32 slot;
  };
  // The offsets and stride agree with four bytes per component: the three position components take
  // bytes 0 to 11, the colour starts at 12, and 3 + 4 components make the stride of 28.
  const BufferCase buffers[] = {{"vec3", "attrib_pos", 3, 0, 0}, {"vec4", "attrib2", 4, 12, 3}};
  for (size_t i = 0; i < 2; ++i) {
    const GlBufferAttribute& attribute = *lists.bufferAttributes[i];
    EXPECT_EQ(attribute.typeText.GetStdString(), buffers[i].type);
    EXPECT_EQ(attribute.attributeName.GetStdString(), buffers[i].name);
    // Both attributes share the data type, stride, no normalising and a divisor of 0; only type
    // text, name, component count, offset and slot differ.
    EXPECT_EQ(attribute.dataType, 5126);
    EXPECT_EQ(attribute.componentCount, buffers[i].components);
    EXPECT_EQ(attribute.byteOffset, buffers[i].offset);
    EXPECT_EQ(attribute.stride, 28);
    EXPECT_EQ(attribute.slot, buffers[i].slot);
    EXPECT_FALSE(attribute.normalised);
    EXPECT_EQ(attribute.divisor, 0);
  }

  struct InputCase {
    std::string declaration, name;
    std::array<Int32, 4> componentMap;
  };
  // The position input's map ends in -1 where the colour's ends in 3, matching the .xyz that takes
  // only three of the position attribute's components.
  const InputCase inputs[] = {{"vec3 iposition = attrib_pos.xyz", "iposition", {0, 1, 2, -1}},
                              {"vec4 icolor = attrib2", "icolor", {0, 1, 2, 3}}};
  for (size_t i = 0; i < 2; ++i) {
    const GlProgramInput& input = *lists.programInputs[i];
    EXPECT_EQ(input.declaration.GetStdString(), inputs[i].declaration);
    EXPECT_EQ(input.inputName.GetStdString(), inputs[i].name);
    EXPECT_EQ(std::to_array(input.lead), (std::array<Int32, 3>{0, 0, 0}));
    EXPECT_EQ(std::to_array(input.componentMap), inputs[i].componentMap);
  }
}

TEST_F(VertexAttributesTest, FreeingTwiceIsHarmlessAndReleasesTheHostMemory) {
  const Int64 before = hostctl::LiveAllocationCount();
  ASSERT_TRUE(BuildVertexAttributes());
  // A build leaves two more live host allocations; the second free below finds nothing left and
  // changes no count.
  EXPECT_EQ(hostctl::LiveAllocationCount(), before + 2);

  FreeVertexAttributes();
  FreeVertexAttributes();
  EXPECT_EQ(hostctl::LiveAllocationCount(), before);
  EXPECT_TRUE(GetVertexAttributes().bufferAttributes.empty());
  EXPECT_TRUE(GetVertexAttributes().programInputs.empty());
}

// The parameter is handed to FailAllocations, with the values 0 and 1 matching the two allocations
// a build makes.
class AttributeAllocationFailureTest : public VertexAttributesTest,
                                       public ::testing::WithParamInterface<Int64> {};

// A failed build stops the registration before any call reaches the host, and whatever the build
// had allocated before the failure is released.
TEST_P(AttributeAllocationFailureTest, ObjectIsNotRegisteredAndNothingStaysAllocated) {
  const Int64 before = hostctl::LiveAllocationCount();
  hostctl::FailAllocations(GetParam(), 1);

  EXPECT_FALSE(RegisterSparvoObject());

  hostctl::ClearAllocationFailures();
  EXPECT_EQ(FindPlugin(kSparvoObjectId, PLUGINTYPE::ANY), nullptr);
  EXPECT_TRUE(hostctl::RegistrationCalls().empty());
  EXPECT_TRUE(GetVertexAttributes().bufferAttributes.empty());
  EXPECT_TRUE(GetVertexAttributes().programInputs.empty());
  EXPECT_EQ(hostctl::LiveAllocationCount(), before);
}

// The end after a failed build frees nothing the build did not allocate, and still empties the store.
TEST_P(AttributeAllocationFailureTest, PluginEndStillEmptiesTheRecordedHits) {
  const Int64 before = hostctl::LiveAllocationCount();
  hostctl::FailAllocations(GetParam(), 1);
  EXPECT_FALSE(BuildVertexAttributes());
  hostctl::ClearAllocationFailures();
  // The store is filled after the failed build, so PluginEnd is seen emptying it even though there
  // are no descriptions to free.
  ASSERT_NE(g_recordedHits.positions.Append(Vector(1, 2, 3)), nullptr);
  ASSERT_NE(g_recordedHits.colours.Append(Vector32(1, 1, 1)), nullptr);
  g_recordedHits.box.Grow(Vector(1, 2, 3));

  PluginEnd();

  // Capacity 0, not only count 0, shows the arrays' memory released.
  EXPECT_EQ(g_recordedHits.positions.GetCapacity(), 0);
  EXPECT_EQ(g_recordedHits.colours.GetCapacity(), 0);
  EXPECT_FALSE(g_recordedHits.box.valid);
  EXPECT_TRUE(GetVertexAttributes().bufferAttributes.empty());
  EXPECT_TRUE(GetVertexAttributes().programInputs.empty());
  EXPECT_EQ(hostctl::LiveAllocationCount(), before);
}

INSTANTIATE_TEST_SUITE_P(BufferOrProgramArray, AttributeAllocationFailureTest, ::testing::Values(0, 1));

TEST_F(VertexAttributesTest, PluginEndFreesTheDescriptionsAndEmptiesTheRecordedHits) {
  ASSERT_TRUE(BuildVertexAttributes());
  ASSERT_NE(g_recordedHits.positions.Append(Vector(1, 2, 3)), nullptr);
  ASSERT_NE(g_recordedHits.colours.Append(Vector32(1, 1, 1)), nullptr);
  g_recordedHits.box.Grow(Vector(1, 2, 3));

  PluginEnd();

  EXPECT_TRUE(GetVertexAttributes().bufferAttributes.empty());
  EXPECT_EQ(g_recordedHits.positions.GetCount(), 0);
  EXPECT_EQ(g_recordedHits.colours.GetCapacity(), 0);
  EXPECT_FALSE(g_recordedHits.box.valid);

  // A second PluginEnd on an already empty store leaves it empty.
  PluginEnd();
  EXPECT_EQ(g_recordedHits.positions.GetCount(), 0);
}

TEST(PluginMessage, AnswersTheProbeAndNoUnknownMessage) {
  // The probe is answered true; unknown ids such as 2 and -1 get false.
  EXPECT_TRUE(PluginMessage(MODULE_MESSAGE_PROBE, nullptr));
  // No module folder is running here, so there are no resources to load.
  EXPECT_FALSE(PluginMessage(MODULE_MESSAGE_INIT_RESOURCES, nullptr));
  EXPECT_FALSE(PluginMessage(2, nullptr));
  EXPECT_FALSE(PluginMessage(-1, nullptr));
}

}  // namespace
