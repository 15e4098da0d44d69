// The point-cloud object of the real module: defaults, description and enabling as the host sees
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "module_fixture.h"

namespace {

// Plugin id used to allocate the point-cloud object.
constexpr Int32 kSparvoObject = 1039909;

// The object is placed in the active document so its enabling can read the document's render
// settings.
class SparvoObjectTest : public testmodule::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_NE(LoadModule("sparvo", hostctl::kApiRelease21), nullptr);
    document_ = BaseDocument::Alloc();
    ASSERT_NE(document_, nullptr);
    InsertBaseDocument(document_);
    SetActiveDocument(document_);
    object_ = BaseObject::Alloc(kSparvoObject);
    ASSERT_NE(object_, nullptr);
    document_->InsertObject(object_, nullptr, nullptr);
  }

  // Writes through this reference go straight into the container, skipping SetParameter and any
  // checks the object makes there.
  BaseContainer& Data() { return *object_->GetDataInstance(); }

  // A nil value means enabling depends only on what is stored in the container.
  Bool IsEnabled(Int32 id) {
    return object_->GetEnabling(DescID(id), GeData(), DESCFLAGS_ENABLE::NONE, nullptr);
  }

  BaseDocument* document_ = nullptr;
  BaseObject* object_ = nullptr;
};

// ---- defaults ----

struct DefaultCase {
  Int32 id;
  GeData value;
};

// Each expected default carries its type: Int32 and Float entries must stay distinct, since the
// test checks the stored type as well as the value.
const std::vector<DefaultCase> kDefaults = {
    {9999, 0.0},
    {1000, 1.0},
    {1009, 200.0},
    {1023, Int32{2}},
    {1072, true},
    {1100, Int32{0}},
    {1181, Int32{100}},
    {1182, Int32{1}},
    {1185, true},
    {1201, Int32{0}},
    {1001, 0.0},
    {1011, Int32{0}},
    {1551, Int32{0}},
    {1006, 1.0},
    {1007, Int32{0}},
    {1010, 10.0},
    {1073, 0.0},
    {1074, 0.0},
    {1075, 0.0},
    {1076, 1.0},
    {1077, 0.0},
    {1078, 1.0},
    {1079, 0.0},
    {1080, 0.0},
    {1081, 0.0},
    {1082, 20.0},
    {1091, Int32{1}},
    {1092, 0.0},
    {1093, 1.0},
    {1202, false},
    {1203, 0.0},
    {1204, 0.0},
    {1205, Vector(1, 1, 1)},
    {1207, 1.0},
    {1261, Int32{0}},
    {1262, false},
    {1277, Matrix()},
    {1501, Vector(0, 0, 0)},
    {1502, Vector(0, 0, 0)},
    {1504, 1000.0},
    {1505, 0.0},
    {1506, Int32{0}},
    {1507, 1.0},
    {1801, 1.0},
    {1803, Vector(1, 1, 1)},
    {1804, Int32{0}},
    {1805, 1.0},
    {1141, false},
    {1144, Int32{0}},
    {1146, Int32{0}},
    {1147, 0.0},
    {1148, 1.0},
    {1149, true},
    {1150, Int32{0}},
    {1151, 0.0},
    {1161, Int32{0}},
    {1162, 0.0},
    {1221, Int32{0}},
    {1222, 0.75},
    {1223, 0.05},
    {1004, Int32{0}},
    {1024, Int32{1060}},
    {1025, 0.0},
    {1026, 6.283185307179586},
    {1027, -1.5707963267948966},
    {1028, 1.5707963267948966},
    {1029, 10000.0},
    {1030, Int32{16}},
    {1031, Int32{0}},
    {1032, Vector(0, 0, 0)},
    {1033, 200.0},
    {1034, Int32{0}},
    {1036, Matrix()},
    {1037, Int32{3}},
    {1038, 1.0},
    {1039, String("")},
    {1041, 0.0},
    {1271, Vector(0, 0, 0)},
    {1272, Vector(0, 1, 0)},
    {1273, Vector(-1, 0, 0)},
    {1278, false},
    {1279, true},
};

// The type is compared on its own so that an Int32 written where a Float is expected fails even
// when the values match.
TEST_F(SparvoObjectTest, InitWritesEveryDefaultWithItsType) {
  for (const DefaultCase& c : kDefaults) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Data().GetType(c.id), c.value.GetType());
    EXPECT_TRUE(Data().GetData(c.id) == c.value);
  }
  EXPECT_EQ(Data().GetType(1023), DA_LONG);
  EXPECT_EQ(Data().GetType(1072), DA_BOOL);
}

// Ids that Init must leave nil, the three pick buttons 1274 to 1276 among them.
TEST_F(SparvoObjectTest, InitLeavesTheIdsWithoutDefaultUnset) {
  for (const Int32 id : {1039909, 1301, 1302, 1303, 1305, 1601, 1603, 1604, 1605, 1606, 1607, 1608, 1021,
                         1035, 1145, 1005, 1274, 1275, 1276}) {
    EXPECT_EQ(Data().GetType(id), DA_NIL) << id;
  }
}

// The default gradient runs from a bluish grey at 0 to white at 1, both knots with brightness 1,
// bias 0.5 and interpolation 2.
TEST_F(SparvoObjectTest, DefaultGradientHasTwoSmoothKnots) {
  const auto* gradient = Data().GetData(1208).GetCustomData<Gradient>(CUSTOMDATATYPE_GRADIENT);
  ASSERT_NE(gradient, nullptr);
  ASSERT_EQ(gradient->GetKnotCount(), 2);
  const GradientKnot first = gradient->GetKnot(0);
  const GradientKnot last = gradient->GetKnot(1);
  EXPECT_EQ(first.pos, 0.0);
  EXPECT_EQ(first.col, Vector(0.21619, 0.21619, 0.35938));
  EXPECT_EQ(last.pos, 1.0);
  EXPECT_EQ(last.col, Vector(1, 1, 1));
  for (const GradientKnot& knot : {first, last}) {
    EXPECT_EQ(knot.brightness, 1.0);
    EXPECT_EQ(knot.bias, 0.5);
    EXPECT_EQ(knot.interpolation, 2);
  }
}

// Three knots at x 0, 0.5 and 1 with heights 1, 0 and 1, all with interpolation 2.
TEST_F(SparvoObjectTest, DefaultCurveHasThreeSmoothKnots) {
  const auto* curve = Data().GetData(1164).GetCustomData<SplineData>(CUSTOMDATATYPE_SPLINE);
  ASSERT_NE(curve, nullptr);
  const std::vector<Vector> expected = {{0, 1, 0}, {0.5, 0, 0}, {1, 1, 0}};
  ASSERT_EQ(curve->GetKnotCount(), 3);
  for (Int32 i = 0; i < 3; ++i) {
    EXPECT_EQ(curve->GetKnot(i)->vPos.x, expected[i].x) << i;
    EXPECT_EQ(curve->GetKnot(i)->vPos.y, expected[i].y) << i;
    EXPECT_EQ(curve->GetKnot(i)->interpol, 2) << i;
  }
}

// After seed 333 one draw is discarded, then each of 32 classes takes three draws and stores them
// in reverse order as its colour, and every class flag is set true.
TEST_F(SparvoObjectTest, ClassesAreShownWithColoursFromSeed333) {
  Random random;
  random.Init(333);
  random.Get01();
  for (Int32 i = 0; i < 32; ++i) {
    const Float a = random.Get01();
    const Float b = random.Get01();
    const Float c = random.GetG01();
    EXPECT_EQ(Data().GetType(5001 + i), DA_BOOL) << i;
    EXPECT_TRUE(Data().GetBool(5001 + i)) << i;
    EXPECT_EQ(Data().GetType(5100 + i), DA_VECTOR) << i;
    EXPECT_EQ(Data().GetVector(5100 + i), Vector(c, b, a)) << i;
  }
  // Checks that neighbouring classes really receive different colours.
  EXPECT_NE(Data().GetVector(5100), Data().GetVector(5101));

  BaseObject* second = BaseObject::Alloc(kSparvoObject);
  ASSERT_NE(second, nullptr);
  // A second object gets the same last colour, so each Init reseeds instead of sharing generator
  // state.
  EXPECT_EQ(second->GetDataInstance()->GetVector(5131), Data().GetVector(5131));
  BaseObject::Free(second);
}

// The description resource must offer an element of the right kind for every value Init writes.
TEST_F(SparvoObjectTest, DescriptionHasAnElementOfTheRightKindForEveryDefault) {
  Description description;
  ASSERT_TRUE(object_->GetDescription(&description, DESCFLAGS_DESC::NONE));
  // Every key Init wrote, class flags and colours included, needs an element whose DESC_DTYPE
  // equals the stored type.
  for (const auto& [id, value] : Data()) {
    const BaseContainer* element = description.GetParameter(DescID(id));
    ASSERT_NE(element, nullptr) << id;
    EXPECT_EQ(element->GetInt32(DESC_DTYPE), value.GetType()) << id;
  }
  for (const Int32 button : {1003, 1600, 1022, 1040, 1060}) {
    const BaseContainer* element = description.GetParameter(DescID(button));
    ASSERT_NE(element, nullptr) << button;
    EXPECT_EQ(element->GetInt32(DESC_DTYPE), DTYPE_BUTTON) << button;
  }
  for (const Int32 pick : {1274, 1275, 1276}) {
    const BaseContainer* element = description.GetParameter(DescID(pick));
    ASSERT_NE(element, nullptr) << pick;
    EXPECT_EQ(element->GetInt32(DESC_DTYPE), CUSTOMDATATYPE_BITMAPBUTTON) << pick;
  }
}

// A new object reports a zero centre and radius.
TEST_F(SparvoObjectTest, NewObjectHasNoDimension) {
  EXPECT_EQ(object_->GetMp(), Vector(0, 0, 0));
  EXPECT_EQ(object_->GetRad(), Vector(0, 0, 0));
}

// ---- description ----

class SplineGapTest : public SparvoObjectTest, public ::testing::WithParamInterface<Int32> {};

// The gap element 1010 is hidden unless output mode 1007 is 6, while 1006 stays visible in every
// mode.
TEST_P(SplineGapTest, ShownOnlyForTheSplineOutput) {
  const Int32 outputMode = GetParam();
  Data().SetInt32(1007, outputMode);
  Description description;
  ASSERT_TRUE(object_->GetDescription(&description, DESCFLAGS_DESC::NONE));
  const BaseContainer* gap = description.GetParameter(DescID(1010));
  ASSERT_NE(gap, nullptr);
  EXPECT_EQ(gap->GetBool(DESC_HIDE), outputMode != 6);
  EXPECT_FALSE(description.GetParameter(DescID(1006))->GetBool(DESC_HIDE));
}

INSTANTIATE_TEST_SUITE_P(OutputModes, SplineGapTest, ::testing::Values(0, 1, 3, 4, 5, 6, 7, 8));

// ---- enabling ----

TEST_F(SparvoObjectTest, ForeignRenderEngineDisablesScannerAndExportParameters) {
  // A point count and 1024 set to 1061 make the export ids enabled, so engine 1036219 alone causes
  // the disabling.
  Data().SetString(1301, "1200");
  Data().SetInt32(1024, 1061);
  BaseContainer& render = *document_->GetActiveRenderData()->GetDataInstance();

  for (const Int32 engine : {0, 1023342}) {
    render.SetInt32(RDATA_RENDERENGINE, engine);
    for (const Int32 id : {1020, 1022, 1023, 1025, 1029, 1066})
      EXPECT_TRUE(IsEnabled(id)) << engine << " " << id;
  }

  render.SetInt32(RDATA_RENDERENGINE, 1036219);
  for (const Int32 id : {1020, 1022, 1023, 1025, 1029, 1040, 1060, 1066})
    EXPECT_FALSE(IsEnabled(id)) << id;
  // With 1201 set to 3 these ids stay enabled even under that engine.
  Data().SetInt32(1201, 3);
  for (const Int32 id : {1019, 1067, 1148, 1208})
    EXPECT_TRUE(IsEnabled(id)) << id;
}

TEST_F(SparvoObjectTest, ClipFrameSwitchDisablesTheFrameParameters) {
  // The default 1279 true disables 1271 to 1278, but never 1279 itself or 1270.
  for (Int32 id = 1271; id <= 1278; ++id)
    EXPECT_FALSE(IsEnabled(id)) << id;
  EXPECT_TRUE(IsEnabled(1279));
  EXPECT_TRUE(IsEnabled(1270));

  Data().SetBool(1279, false);
  for (Int32 id = 1271; id <= 1278; ++id)
    EXPECT_TRUE(IsEnabled(id)) << id;
}

TEST_F(SparvoObjectTest, ExportNeedsAPointCount) {
  // An empty or "0" point count in 1301 disables export; "12" enables it.
  for (const char* text : {"", "0"}) {
    Data().SetString(1301, text);
    EXPECT_FALSE(IsEnabled(1022)) << text;
    EXPECT_FALSE(IsEnabled(1023)) << text;
  }
  Data().SetString(1301, "12");
  EXPECT_TRUE(IsEnabled(1022));
  EXPECT_TRUE(IsEnabled(1023));
}

// An object outside any document has no render data to consult and still answers enabling.
TEST_F(SparvoObjectTest, ObjectOutsideADocumentUsesNoRenderSettings) {
  BaseObject* loose = BaseObject::Alloc(kSparvoObject);
  ASSERT_NE(loose, nullptr);
  loose->GetDataInstance()->SetString(1301, "5");
  EXPECT_TRUE(loose->GetEnabling(DescID(1023), GeData(), DESCFLAGS_ENABLE::NONE, nullptr));
  BaseObject::Free(loose);
}

}  // namespace
