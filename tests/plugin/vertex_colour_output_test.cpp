// The point object of output mode 1 gets a vertex-colour tag only when the colour request answers one
// colour for every position.
#include <gtest/gtest.h>

#include "c4d.h"
#include "module_fixture.h"
#include "object/object_messages.h"
#include "outputs/output_generators.h"
#include "points/vector_helpers.h"
#include "store/cloud_record.h"

namespace {

constexpr Int32 kAnsweringObject = 1999461;

// Answers the position request with `positions` points (i, 0, 0) and the colour request with
// `colours` colours (0.25, 0.5, i / 10); a count of 0 answers nothing.
class AnsweringObject : public ObjectData {
 public:
  static NodeData* Alloc() { return NewObjClear<AnsweringObject>(); }
  Bool Message(GeListNode* node, Int32 type, void* data) override {
    auto* const buffer = static_cast<VectorBuffer*>(data);
    const Int32 count = type == MSG_POINTCLOUD_GETPOSITIONS      ? positions
                        : type == MSG_POINTCLOUD_GETCOLORVECTORS ? colours
                                                                 : -1;
    if (count < 0 || !buffer) return ObjectData::Message(node, type, data);
    if (count == 0 || !AllocPointBuffer(*buffer, count)) return false;
    for (Int32 i = 0; i < count; ++i)
      buffer->elements[i] =
          type == MSG_POINTCLOUD_GETPOSITIONS ? Vector(i, 0, 0) : Vector(0.25, 0.5, i / 10.0);
    buffer->count = count;
    return true;
  }
  static inline Int32 positions = 0;
  static inline Int32 colours = 0;
};

class VertexColourOutputTest : public testmodule::LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    ASSERT_TRUE(RegisterObjectPlugin(kAnsweringObject, "Answering object", OBJECT_GENERATOR,
                                     AnsweringObject::Alloc, "", nullptr, 0));
  }
};

TEST_F(VertexColourOutputTest, OnlyAColourForEveryPointMakesTheTag) {
  struct Case {
    Int32 positions, colours;
    bool tagged;
  };
  const Case cases[] = {
      {4, 4, true},          // one colour per point
      {4, 3, false},         // fewer colours
      {4, 5, false},         // more colours
      {4, 0, false},         // no colours
      {60000, 60000, true},  // above the count whose conversion runs on all cores
  };
  CloudRecord record;
  BoundingBox box;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.positions << " positions, " << c.colours << " colours");
    AnsweringObject::positions = c.positions;
    AnsweringObject::colours = c.colours;
    BaseObject* object = BaseObject::Alloc(kAnsweringObject);
    ASSERT_NE(object, nullptr);
    const OutputArguments args{record, *object, nullptr, c.positions, 1.0, 200.0, Matrix(), box, Matrix()};
    BaseObject* made = MakeVertexColorPointObject(args);
    auto* const points = dynamic_cast<PolygonObject*>(made);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->GetPointCount(), c.positions);
    EXPECT_EQ(points->GetPointR()[c.positions - 1], Vector(c.positions - 1, 0, 0));
    const auto* tag = static_cast<const VariableTag*>(points->GetTag(Tvertexcolor));
    EXPECT_EQ(tag != nullptr, c.tagged);
    if (tag) {
      EXPECT_EQ(tag->GetName().GetStdString(), "VertexColor");
      ASSERT_EQ(tag->GetDataCount(), c.positions);
      // sRGB single floats and an opaque alpha.
      const auto* entry = static_cast<const Float32*>(tag->GetDataAddressR()) + 4 * (c.positions - 1);
      const Vector srgb = TransformColor(Vector(0.25, 0.5, (c.positions - 1) / 10.0),
                                         COLORSPACETRANSFORMATION::LINEAR_TO_SRGB);
      EXPECT_FLOAT_EQ(entry[0], static_cast<Float32>(srgb.x));
      EXPECT_FLOAT_EQ(entry[1], static_cast<Float32>(srgb.y));
      EXPECT_FLOAT_EQ(entry[3], 1.0f);
    }
    BaseObject::Free(made);
    BaseObject::Free(object);
  }
  EXPECT_FALSE(AddVertexColorTag(record, nullptr, nullptr));
}

}  // namespace
