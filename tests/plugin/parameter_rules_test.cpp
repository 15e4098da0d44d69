// Rules the object derives from its parameters: enabling, decimation step, class table and class
// visibility.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "c4d.h"
#include "class_description.h"
#include "object/class_table.h"
#include "object/class_visibility.h"
#include "object/color_transformers.h"
#include "object/parameter_enabling.h"
#include "registered_object.h"

namespace {

// ---- enabling ----

struct EnablingCase {
  // Doubles as the generated test name through the suite's name generator, so it must be unique
  // and made only of letters, digits and underscores.
  std::string name;
  // May be null; the case then runs against the shared base container alone.
  std::function<void(BaseContainer&)> setUp;
  Int32 id;
  // Passed straight through as GetParameterEnabling's third argument; when true, every id from
  // 1020 to 1066 comes out false whatever the container holds.
  Bool foreignEngine;
  // nullopt means the rule leaves the id to the host; a Bool is a forced enabled or disabled
  // state.
  std::optional<Bool> expected;
};

// Lets gtest report a failing case by its name instead of a byte dump of the struct.
void PrintTo(const EnablingCase& c, std::ostream* os) {
  *os << c.name;
}

class EnablingTest : public ::testing::TestWithParam<EnablingCase> {};

TEST_P(EnablingTest, FollowsTheRules) {
  const EnablingCase& c = GetParam();
  // A fresh container for each case, so no setUp leaks into the next one.
  BaseContainer data;
  // Base state for every case: 1279 true and 1024 at 1060. setUp runs after these two writes, so a
  // case overrides them by writing the same id again.
  data.SetBool(1279, true);
  data.SetInt32(1024, 1060);
  if (c.setUp) c.setUp(data);
  // std::optional equality: nullopt only matches nullopt, so a forced state where the host should
  // decide fails, and the reverse also fails.
  EXPECT_EQ(GetParameterEnabling(c.id, data, c.foreignEngine), c.expected);
}

// Builds a setUp that writes one value; id and value are captured by copy, so the lambda outlives
// this call.
auto Set(Int32 id, GeData value) {
  return [id, value](BaseContainer& data) { data.SetData(id, value); };
}
// Replaces the 1060 written at 1024 by the fixture.
auto ScannerMode(Int32 mode) {
  return Set(1024, mode);
}

// 1019 and 1148 lie just outside 1020 to 1066, so with a foreign engine they fall through to the
// ordinary rules; 1148 then follows 1149 as in SoftDistanceWithOcclusion. Int32{...} is spelled
// out so the GeData holds an integer. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Rules, EnablingTest,
    ::testing::Values(
        // render engine range 1020-1066, checked before everything else
        EnablingCase{"ForeignEngineDisablesLowEnd", nullptr, 1020, true, false},
        EnablingCase{"ForeignEngineDisablesHighEnd", nullptr, 1066, true, false},
        EnablingCase{"ForeignEngineDisablesAlwaysEnabledRange", nullptr, 1029, true, false},
        EnablingCase{"ForeignEngineDisablesExportWithPoints", Set(1301, "10"), 1022, true, false},
        EnablingCase{"ForeignEngineLeavesBelowRange", nullptr, 1019, true, std::nullopt},
        EnablingCase{"ForeignEngineLeavesAboveRange", Set(1149, true), 1148, true, true},
        // clip frame switch
        EnablingCase{"ClipFrameOffDisablesOrigin", nullptr, 1271, false, false},
        EnablingCase{"ClipFrameOffDisablesPickButton", nullptr, 1275, false, false},
        EnablingCase{"ClipFrameOffDisablesOutputs", nullptr, 1278, false, false},
        EnablingCase{"ClipFrameOnLeavesFrameToHost", Set(1279, false), 1271, false, std::nullopt},
        EnablingCase{"ClipFrameSwitchItself", nullptr, 1279, false, std::nullopt},
        // export needs a point count text other than "0"
        EnablingCase{"ExportWithoutCount", nullptr, 1022, false, false},
        EnablingCase{"ExportWithZeroCount", Set(1301, "0"), 1023, false, false},
        EnablingCase{"ExportWithCount", Set(1301, "7"), 1022, false, true},
        EnablingCase{"FormatWithCount", Set(1301, "00"), 1023, false, true},
        // scanner modes
        EnablingCase{"HorizontalInPattern4", ScannerMode(1064), 1025, false, true},
        EnablingCase{"HorizontalNotInPattern5", ScannerMode(1065), 1026, false, false},
        EnablingCase{"HorizontalNotWhileRecording", nullptr, 1025, false, false},
        EnablingCase{"VerticalInPattern2", ScannerMode(1062), 1027, false, true},
        EnablingCase{"VerticalNotInPattern3", ScannerMode(1063), 1028, false, false},
        EnablingCase{"RangeWhileRecording", nullptr, 1029, false, true},
        EnablingCase{"HitsNotWhileRecording", nullptr, 1030, false, false},
        EnablingCase{"FacesInPattern1", ScannerMode(1061), 1035, false, true},
        EnablingCase{"OrderInUnknownMode", ScannerMode(0), 1031, false, true},
        EnablingCase{"VectorInPattern5", ScannerMode(1065), 1032, false, true},
        EnablingCase{"DensityNotWhileRecording", nullptr, 1037, false, false},
        EnablingCase{"StepsNotInUnknownMode", ScannerMode(1066), 1038, false, false},
        // render and colour switches
        EnablingCase{"SoftDistanceWithOcclusion", Set(1149, true), 1148, false, true},
        EnablingCase{"SoftDistanceWithoutOcclusion", Set(1149, false), 1148, false, false},
        EnablingCase{"OutlineForFixedPixelSize", Set(1146, Int32{0}), 1151, false, true},
        EnablingCase{"OutlineNotForWorldSize", Set(1146, Int32{1}), 1151, false, false},
        EnablingCase{"StartAngleWithCorners", Set(1161, Int32{5}), 1162, false, true},
        EnablingCase{"StartAngleNotForRoundSplats", Set(1161, Int32{0}), 1162, false, false},
        EnablingCase{"GradientForColourModes", Set(1201, Int32{6}), 1208, false, true},
        EnablingCase{"GradientNotForFileColours", Set(1201, Int32{0}), 1208, false, false},
        EnablingCase{"OtherIdsLeftToHost", nullptr, 1006, false, std::nullopt}),
    [](const auto& caseInfo) { return caseInfo.param.name; });

TEST(RenderEngine, OnlyStandardAndPhysicalCountAsOwnEngines) {
  testmodule::ResetHost();
  BaseDocument* document = BaseDocument::Alloc();
  ASSERT_NE(document, nullptr);
  // A reference into the document's own render data, so each SetInt32 below changes what
  // IsForeignRenderEngineActive reads without writing anything back.
  BaseContainer& render = *document->GetActiveRenderData()->GetDataInstance();
  for (const auto& [engine, foreign] :
       std::vector<std::pair<Int32, Bool>>{{0, false}, {1023342, false}, {1036219, true}, {-1, true}}) {
    render.SetInt32(RDATA_RENDERENGINE, engine);
    // Streaming the engine value labels a failure with the value that was tried.
    EXPECT_EQ(IsForeignRenderEngineActive(document), foreign) << engine;
  }
  // A null document reports no foreign engine.
  EXPECT_FALSE(IsForeignRenderEngineActive(nullptr));
  BaseDocument::Free(document);
}

// ---- decimation step, class table ----

class ObjectRulesTest : public RegisteredObjectTest {};

// GetDecimationStep reads 1100 and returns 2 to that power for 0 to 5, e.g. 3 gives 8. Values
// outside that range, such as 6, -1 and 1000, fall back to 1, as does a null object.
TEST_F(ObjectRulesTest, DecimationStepIsAPowerOfTwoForOneToFive) {
  const std::vector<std::pair<Int32, Int32>> steps = {{0, 1},  {1, 2}, {2, 4},  {3, 8},   {4, 16},
                                                      {5, 32}, {6, 1}, {-1, 1}, {1000, 1}};
  for (const auto& [decimation, step] : steps) {
    // Data() writes into object_'s container, which is what GetDecimationStep reads.
    Data().SetInt32(1100, decimation);
    EXPECT_EQ(ColorTransformers::GetDecimationStep(object_), step) << decimation;
  }
  EXPECT_EQ(ColorTransformers::GetDecimationStep(nullptr), 1);
}

// ReadClassTable fills 32 entries, taking the shown flag from 5001+i and the colour from 5100+i.
TEST_F(ObjectRulesTest, ClassTableHoldsShownFlagAndColourPerClass) {
  // Only class 3 is hidden; the loop expects every other flag's default to read as shown.
  Data().SetBool(5001 + 3, false);
  // A blue of 2.0 checks that components above 1 are copied without clamping.
  Data().SetVector(5100 + 31, Vector(0.25, 0.5, 2.0));

  ClassTable table;
  ASSERT_TRUE(ReadClassTable(table, object_));

  for (Int32 i = 0; i < 32; ++i) {
    // Compared with the container's own value, so default colours need not be known here.
    const Vector colour = Data().GetVector(5100 + i);
    // The flag is stored as a Float32 that is 0 or 1.
    EXPECT_EQ(table[i].shown, i == 3 ? 0.0f : 1.0f) << i;
    EXPECT_EQ(table[i].red, static_cast<Float32>(colour.x)) << i;
    EXPECT_EQ(table[i].green, static_cast<Float32>(colour.y)) << i;
    EXPECT_EQ(table[i].blue, static_cast<Float32>(colour.z)) << i;
  }
  EXPECT_EQ(table[31].blue, 2.0f);
  // A null object makes the read fail; the table's contents after that are not checked.
  EXPECT_FALSE(ReadClassTable(table, nullptr));
}

// ---- class visibility ----

struct VisibilityCase {
  std::string name;
  ClassPresence classes;
  // Ids expected to be shown, in the order ShownClassIds returns them: for each present class c,
  // its flag 5001+c and then its colour 5100+c.
  std::vector<Int32> shown;
};

// Classes not listed keep the value-initialised state from the {} above.
ClassPresence Present(Int32 lowest, Int32 highest, std::initializer_list<Int32> present) {
  ClassPresence classes{lowest, highest, {}};
  for (const Int32 c : present)
    classes.present[c] = true;
  return classes;
}

void PrintTo(const VisibilityCase& c, std::ostream* os) {
  *os << c.name;
}

class ClassVisibilityTest : public ::testing::TestWithParam<VisibilityCase> {};

TEST_P(ClassVisibilityTest, ShowsBothEntriesOfEveryPresentClass) {
  // ClassDescription supplies both entries for every class, and ShowPresentClassesOnly changes
  // only their visibility.
  Description description = ClassDescription();
  ShowPresentClassesOnly(description, GetParam().classes);
  EXPECT_EQ(ShownClassIds(description), GetParam().shown);
}

// SingleClass shows nothing even though class 4 is present, so a range whose lowest equals its
// highest shows no entries. ZeroAndThirtyOne checks that both ends of 0 to 31 map to 5001/5100 and
// 5032/5131.
INSTANTIATE_TEST_SUITE_P(
    Classes, ClassVisibilityTest,
    ::testing::Values(VisibilityCase{"TwoAndFive", Present(2, 5, {2, 5}), {5003, 5102, 5006, 5105}},
                      VisibilityCase{"SingleClass", Present(4, 4, {4}), {}},
                      VisibilityCase{"NoClass", Present(0, 0, {}), {}},
                      VisibilityCase{"ZeroAndThirtyOne", Present(0, 31, {0, 31}), {5001, 5100, 5032, 5131}}),
    [](const auto& caseInfo) { return caseInfo.param.name; });

// Only 5003 exists here. The call must not add the missing 5102, 5006 and 5105, and must still
// unhide 5003.
TEST(ClassVisibility, SkipsEntriesMissingFromTheDescription) {
  Description description;
  description.SetParameter(DescID(5003), BaseContainer(DA_BOOL), DescID());
  ShowPresentClassesOnly(description, Present(2, 5, {2, 5}));
  ASSERT_EQ(description.GetElementCount(), 1);
  // The default of true means a missing DESC_HIDE would also fail, so the entry must hold an
  // explicit false.
  EXPECT_FALSE(description.GetParameter(DescID(5003))->GetBool(DESC_HIDE, true));
}

}  // namespace
