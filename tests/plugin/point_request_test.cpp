// Point requests: the global point index over layers, the step, classes passed over or coloured by
// their class, parent and geo placement, the clip frame, and the requests as the object answers them.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "object/document_units.h"
#include "object/object_messages.h"
#include "points/point_request.h"
#include "points/vector_helpers.h"
#include "store/store_layer.h"
#include "store_fixture.h"

namespace {

using layerfixtures::FillBuild;

class PointRequestTest : public StoreTest {
 protected:
  // An object with one set holding one layer per entry of (points, class).
  BaseObject* AddCloudOfLayers(Int32 key, const std::vector<std::pair<Int32, Int32>>& layers) {
    CloudRecord* record = AddCloudRecord(Store(document_), key);
    CacheSet* set = record->sets.Append();
    Float shift = 0.0;
    for (const auto& [points, cls] : layers) {
      LayerBuildRecord build;
      FillBuild(build, points, static_cast<UInt16>(cls), shift);
      AppendCacheLayer(*set, Matrix(), build);
      shift += 100.0;
    }
    return AddObject(document_, key);
  }

  static CacheLayer& Layer(BaseObject* op, Int64 i) { return RecordOf(op)->sets[0].layers[i]; }

  // Runs a fill over [start, end) and answers the elements written.
  template <typename Element>
  std::vector<Element> Fill(BaseObject* op, PointRequestMode mode, Int32 start, Int32 end, Int32 step,
                            Float size = 200.0) {
    std::vector<Element> out(static_cast<size_t>(end - start));
    BoundingBox box;
    const Int32 n = FillPointRequest(*RecordOf(op), *op, out.data(), start, end, box, size, mode, step);
    out.resize(static_cast<size_t>(n));
    lastBox_ = box;
    return out;
  }
  std::vector<Vector> Positions(BaseObject* op, Int32 start, Int32 end, Int32 step = 1, Float size = 200.0) {
    return Fill<Vector>(op, PointRequestMode::kPositions, start, end, step, size);
  }

  BoundingBox lastBox_;
};

// Layer 0 has points (i, 2i + 1, -i); layer 1 has (100 + i, 2i + 1, -i).
TEST_F(PointRequestTest, StepCountsTheGlobalIndexFromZeroNotFromStart) {
  BaseObject* op = AddCloudOfLayers(1, {{3, 0}, {5, 0}});
  EXPECT_EQ(Positions(op, 0, 8).size(), 8u);
  const std::vector<Vector> everySecond = Positions(op, 0, 8, 2);
  ASSERT_EQ(everySecond.size(), 4u);
  EXPECT_EQ(everySecond[0].x, 0.0);
  EXPECT_EQ(everySecond[1].x, 2.0);
  EXPECT_EQ(everySecond[2].x, 101.0);
  EXPECT_EQ(everySecond[3].x, 103.0);

  const std::vector<Vector> tail = Positions(op, 4, 8);
  ASSERT_EQ(tail.size(), 4u);
  EXPECT_EQ(tail[0].x, 101.0);
  EXPECT_EQ(tail[3].x, 104.0);
  const std::vector<Vector> third = Positions(op, 4, 8, 3);
  ASSERT_EQ(third.size(), 1u);
  EXPECT_EQ(third[0].x, 103.0);  // global index 6
}

TEST_F(PointRequestTest, AStepBelowOneTakesEveryPoint) {
  BaseObject* op = AddCloudOfLayers(1, {{3, 0}});
  EXPECT_EQ(Positions(op, 0, 3, 0).size(), 3u);
  EXPECT_EQ(Positions(op, 0, 3, -4).size(), 3u);
}

TEST_F(PointRequestTest, PositionRequestRenewsTheBox) {
  BaseObject* op = AddCloudOfLayers(1, {{3, 0}});
  Positions(op, 0, 3);
  ASSERT_TRUE(lastBox_.valid);
  EXPECT_EQ(lastBox_.min, Vector(0, 1, -2));
  EXPECT_EQ(lastBox_.max, Vector(2, 5, 0));
}

// Large layers are written in pieces on several threads: every taken point still lands at its place
// and the box is the one of all of them.
TEST_F(PointRequestTest, LargeLayersGiveEveryTakenPointInOrderAndTheirBox) {
  BaseObject* op = AddCloudOfLayers(1, {{400000, 0}, {250001, 0}});
  const Int32 start = 1001;
  const Int32 end = 640000;
  const Int32 step = 3;
  std::vector<Vector> expectedPositions;
  std::vector<Vector32> expectedColours;
  BoundingBox expectedBox;
  Int64 global = 0;
  for (Int64 l = 0; l < 2; ++l) {
    const CacheLayer& layer = Layer(op, l);
    for (Int64 i = 0; i < layer.count; ++i, ++global) {
      if (global < start || global >= end || global % step != 0) continue;
      expectedPositions.push_back(layer.positions[i]);
      expectedColours.push_back(layer.colours[i]);
      expectedBox.Grow(layer.positions[i]);
    }
  }
  EXPECT_EQ(Positions(op, start, end, step), expectedPositions);
  EXPECT_EQ(lastBox_.min, expectedBox.min);
  EXPECT_EQ(lastBox_.max, expectedBox.max);
  EXPECT_EQ(Fill<Vector32>(op, PointRequestMode::kColours, start, end, step), expectedColours);
  const std::vector<Vector> colourVectors =
      Fill<Vector>(op, PointRequestMode::kColourVectors, start, end, step);
  ASSERT_EQ(colourVectors.size(), expectedColours.size());
  for (size_t i = 0; i < colourVectors.size(); ++i)
    ASSERT_EQ(colourVectors[i], Vector(expectedColours[i])) << i;
}

// Classes 0, 3 and 5 with class 3 switched off and without colours of its own: its three points are
// passed over, yet the class-5 layer's points keep their global indices 6 to 8.
TEST_F(PointRequestTest, PassedOverClassLayerKeepsTheGlobalIndices) {
  BaseObject* op = AddCloudOfLayers(1, {{3, 0}, {3, 3}, {3, 5}});
  for (Int32 i = 0; i < 3; ++i)
    Layer(op, 1).pointWords[i] = 3;  // class 3 without the has-colour bit
  op->GetDataInstance()->SetBool(5004, false);
  const std::vector<Vector> all = Positions(op, 0, 9);
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[3].x, 200.0);
  const std::vector<Vector> fromSix = Positions(op, 6, 9);
  ASSERT_EQ(fromSix.size(), 3u);
  EXPECT_EQ(fromSix[0].x, 200.0);
  EXPECT_EQ(Fill<Vector32>(op, PointRequestMode::kColours, 0, 9, 1).size(), 6u);
}

TEST_F(PointRequestTest, SwitchedOffClassWithColoursOfItsOwnDeliversThem) {
  BaseObject* op = AddCloudOfLayers(1, {{3, 0}, {3, 3}});
  op->GetDataInstance()->SetBool(5004, false);
  const std::vector<Vector32> colours = Fill<Vector32>(op, PointRequestMode::kColours, 3, 6, 1);
  ASSERT_EQ(colours.size(), 3u);
  EXPECT_EQ(colours[2], Layer(op, 1).colours[2]);
  const std::vector<Vector> doubles = Fill<Vector>(op, PointRequestMode::kColourVectors, 3, 6, 1);
  ASSERT_EQ(doubles.size(), 3u);
  EXPECT_EQ(doubles[1], Vector(Layer(op, 1).colours[1]));
  EXPECT_EQ(Positions(op, 3, 6).size(), 3u);
}

// A shown class takes its class colour, cut to 16 bits, in colour mode 1 but never in mode 4.
TEST_F(PointRequestTest, ShownClassTakesItsClassColourInFloatColoursOnly) {
  BaseObject* op = AddCloudOfLayers(1, {{3, 0}, {3, 3}});
  op->GetDataInstance()->SetVector(5103, Vector(0.5, 2.0, -1.0));
  const std::vector<Vector32> colours = Fill<Vector32>(op, PointRequestMode::kColours, 0, 6, 1);
  ASSERT_EQ(colours.size(), 6u);
  const auto half = static_cast<Float32>(static_cast<Float64>(static_cast<Int32>(0.5 * 65535.0)) / 65535.0);
  EXPECT_EQ(colours[4], Vector32(half, 1.0f, 0.0f));
  // Class 0 is shown too, in its class colour.
  op->GetDataInstance()->SetVector(5100, Vector(0, 1, 0));
  EXPECT_EQ(Fill<Vector32>(op, PointRequestMode::kColours, 0, 1, 1)[0], Vector32(0, 1, 0));
  const std::vector<Vector> doubles = Fill<Vector>(op, PointRequestMode::kColourVectors, 0, 6, 1);
  EXPECT_EQ(doubles[4], Vector(Layer(op, 1).colours[1]));
}

TEST_F(PointRequestTest, WithoutClassesAboveZeroColoursAreThePointsOwn) {
  BaseObject* op = AddCloudOfLayers(1, {{3, 0}, {2, 0}});
  for (Int32 c = 0; c < 32; ++c)
    op->GetDataInstance()->SetBool(5001 + c, false);
  const std::vector<Vector32> colours = Fill<Vector32>(op, PointRequestMode::kColours, 0, 5, 1);
  ASSERT_EQ(colours.size(), 5u);
  EXPECT_EQ(colours[4], Layer(op, 1).colours[1]);
}

// ---- placement ----

void MakeGeoCoded(CacheLayer& layer, UInt16 code) {
  layer.settings.geoCode = code;
}

TEST_F(PointRequestTest, LayersAfterTheFirstGeoCodedLayerUseItsFrame) {
  BaseObject* op = AddCloudOfLayers(1, {{3, 0}, {3, 0}, {3, 0}});
  MakeGeoCoded(Layer(op, 1), 1);
  const std::vector<Vector> p = Positions(op, 0, 9, 1, 200.0);
  ASSERT_EQ(p.size(), 9u);
  EXPECT_EQ(p[1], Vector(1, 3, -1));  // before the geo-coded layer: as stored
  // The geo-coded layer's x runs from 100 to 102 over a width of 200 centred on the origin.
  EXPECT_DOUBLE_EQ(p[3].x, -100.0);
  EXPECT_DOUBLE_EQ(p[5].x, 100.0);
  // The third layer (x 200 to 202) is placed by the second layer's frame too.
  EXPECT_DOUBLE_EQ(p[6].x, (200.0 - 100.0) / 2.0 * 200.0 - 100.0);
}

// The parent's first layer is geo-coded 4326: every point of the child is placed by it.
TEST_F(PointRequestTest, ChildCloudIsPlacedByItsParentsGeoCodedFirstLayer) {
  BaseObject* parent = AddCloudOfLayers(1, {{3, 0}});
  MakeGeoCoded(Layer(parent, 0), 4326);
  BaseObject* child = AddCloudOfLayers(2, {{3, 0}});
  child->Remove();
  child->InsertUnder(parent);
  // The parent has been asked for points (or drawn): its layer's extents stand for its size.
  Positions(parent, 0, 3, 1, 200.0);
  const std::vector<Vector> p = Positions(child, 0, 3, 1, 200.0);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0], PlaceGeoPosition(Layer(parent, 0).settings, Vector(0, 1, 0)));
  EXPECT_DOUBLE_EQ(p[0].x, -100.0);
  EXPECT_DOUBLE_EQ(p[2].x, 100.0);
}

// A freshly loaded parent has never computed its layer's extents; the child then takes the copy the
// query computes for the parent's size instead of zero widths.
TEST_F(PointRequestTest, ParentLayerWithoutComputedExtentsPlacesByTheComputedCopy) {
  BaseObject* parent = AddCloudOfLayers(1, {{3, 0}});
  MakeGeoCoded(Layer(parent, 0), 4326);
  parent->GetDataInstance()->SetFloat(1009, 50.0);
  BaseObject* child = AddCloudOfLayers(2, {{3, 0}});
  child->Remove();
  child->InsertUnder(parent);
  ASSERT_FALSE(Layer(parent, 0).settings.extentsComputed);
  // The copy is computed for the size the parent draws at: 1009 in the document's unit.
  const Float width = 50.0 * GetDocumentUnitScale(document_);
  LayerSettings computed;
  ASSERT_NE(QueryLayerSettings(nullptr, *child, &computed), nullptr);
  EXPECT_EQ(computed.width, width);
  const std::vector<Vector> p = Positions(child, 0, 3, 1, 200.0);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_DOUBLE_EQ(p[0].x, -width / 2);
  EXPECT_DOUBLE_EQ(p[2].x, width / 2);
  for (const Vector& v : p)
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

TEST_F(PointRequestTest, ParentWithoutGeoCodeOrOfAnotherKindGivesNoFrame) {
  BaseObject* parent = AddCloudOfLayers(1, {{3, 0}});
  BaseObject* child = AddCloudOfLayers(2, {{3, 0}});
  child->Remove();
  child->InsertUnder(parent);
  EXPECT_EQ(QueryLayerSettings(nullptr, *child, nullptr), nullptr);
  MakeGeoCoded(Layer(parent, 0), 1);  // no geographic reference, but a frame all the same
  EXPECT_EQ(QueryLayerSettings(nullptr, *child, nullptr), &Layer(parent, 0));

  BaseObject* null = BaseObject::Alloc(Onull);
  document_->InsertObject(null, nullptr, nullptr);
  child->Remove();
  child->InsertUnder(null);
  EXPECT_EQ(QueryLayerSettings(nullptr, *child, nullptr), nullptr);
}

TEST_F(PointRequestTest, PositionsAreTakenIntoTheActiveClipFrame) {
  BaseObject* op = AddCloudOfLayers(1, {{3, 0}});
  BaseContainer& data = *op->GetDataInstance();
  data.SetVector(1271, Vector(0, 0, 0));
  data.SetVector(1272, Vector(0, 2, 0));
  data.SetVector(1273, Vector(0, 0, 5));
  data.SetBool(1278, true);
  data.SetBool(1279, true);
  const std::vector<Vector> p = Positions(op, 0, 3);
  ASSERT_EQ(p.size(), 3u);
  // The frame's axes are x (0,0,-1), y (0,1,0), z (1,0,0): the inverse maps (2, 5, -2) to (2, 5, 2).
  EXPECT_EQ(p[2], Vector(2, 5, 2));
}

// ---- the object's answers ----

class ObjectPointRequestTest : public PointRequestTest {
 protected:
  BaseObject* ThousandPoints() {
    BaseObject* op = AddCloudOfLayers(1, {{1000, 0}});
    op->GetDataInstance()->SetFloat(9999, 0.75);  // the ends may come in either order
    op->GetDataInstance()->SetFloat(1000, 0.25);
    return op;
  }
};

TEST_F(ObjectPointRequestTest, RequestsCoverTheVisibleRangeElementForElement) {
  BaseObject* op = ThousandPoints();
  VectorBuffer positions;
  ColorBuffer colours;
  VectorBuffer colourVectors;
  ASSERT_TRUE(op->Message(MSG_POINTCLOUD_GETPOSITIONS, &positions));
  ASSERT_TRUE(op->Message(MSG_POINTCLOUD_GETCOLORS, &colours));
  ASSERT_TRUE(op->Message(MSG_POINTCLOUD_GETCOLORVECTORS, &colourVectors));
  EXPECT_EQ(positions.count, 500);
  EXPECT_EQ(colours.count, 500);
  EXPECT_EQ(colourVectors.count, 500);
  EXPECT_EQ(positions.elements[0].x, 250.0);
  EXPECT_EQ(positions.elements[499].x, 749.0);
  EXPECT_EQ(colours.elements[0], Layer(op, 0).colours[250]);
  EXPECT_EQ(colourVectors.elements[499], Vector(Layer(op, 0).colours[749]));
  FreeVectorBuffer(positions);
  FreeColorBuffer(colours);
  FreeVectorBuffer(colourVectors);
}

TEST_F(ObjectPointRequestTest, TheAskersStepIsKept) {
  BaseObject* op = ThousandPoints();
  VectorBuffer positions;
  positions.step = 100;
  ASSERT_TRUE(op->Message(MSG_POINTCLOUD_GETPOSITIONS, &positions));
  EXPECT_EQ(positions.count, 5);  // 300, 400, ..., 700
  EXPECT_EQ(positions.elements[0].x, 300.0);
  EXPECT_EQ(positions.step, 100);
  FreeVectorBuffer(positions);
}

TEST_F(ObjectPointRequestTest, EmptyRangeNoRecordOrNoMemoryAnswerFalseWithAnEmptyBuffer) {
  BaseObject* op = ThousandPoints();
  op->GetDataInstance()->SetFloat(1000, 0.75);
  VectorBuffer positions;
  EXPECT_FALSE(op->Message(MSG_POINTCLOUD_GETPOSITIONS, &positions));
  EXPECT_EQ(positions.elements, nullptr);
  EXPECT_EQ(positions.count, 0);

  op->GetDataInstance()->SetFloat(1000, 1.0);
  hostctl::FailAllocations(0);
  EXPECT_FALSE(op->Message(MSG_POINTCLOUD_GETPOSITIONS, &positions));
  hostctl::ClearAllocationFailures();
  EXPECT_EQ(positions.elements, nullptr);

  BaseObject* orphan = AddObject(document_, 999);
  EXPECT_FALSE(orphan->Message(MSG_POINTCLOUD_GETPOSITIONS, &positions));
  EXPECT_FALSE(orphan->Message(MSG_POINTCLOUD_GETPOSITIONS, nullptr));
  EXPECT_EQ(positions.count, 0);
}

// Fractions outside [0, 1] or not numbers cannot ask for points beyond the cloud.
TEST_F(ObjectPointRequestTest, RangeFractionsAreKeptWithinTheCloud) {
  BaseObject* op = ThousandPoints();
  op->GetDataInstance()->SetFloat(9999, -3.0);
  op->GetDataInstance()->SetFloat(1000, 1e30);
  VectorBuffer positions;
  ASSERT_TRUE(op->Message(MSG_POINTCLOUD_GETPOSITIONS, &positions));
  EXPECT_EQ(positions.count, 1000);
  FreeVectorBuffer(positions);
  op->GetDataInstance()->SetFloat(1000, std::nan(""));
  op->GetDataInstance()->SetFloat(9999, 0.5);
  ASSERT_TRUE(op->Message(MSG_POINTCLOUD_GETPOSITIONS, &positions));
  EXPECT_EQ(positions.count, 500);
  EXPECT_EQ(positions.elements[0].x, 0.0);
  FreeVectorBuffer(positions);
}

// A held scope answers the requests of its object on the holding thread, with the record and range
// it was made with; other threads, other objects, and the object once its key changes or the hold
// ends ask the store as before.
TEST_F(ObjectPointRequestTest, AHeldScopeAnswersOnlyItsObjectsRequestsOnTheHoldingThread) {
  BaseObject* op = ThousandPoints();                  // store: 1000 points, visible 250 to 750
  BaseObject* other = AddCloudOfLayers(2, {{8, 0}});  // store: 8 points
  CloudRecord* held = AddCloudRecord(Store(document_), 3);
  CacheSet* set = held->sets.Append();
  ASSERT_NE(set, nullptr);
  LayerBuildRecord build;
  FillBuild(build, 40, 0);
  AppendCacheLayer(*set, Matrix(), build);
  const auto count = [](BaseObject* object) {
    VectorBuffer positions;
    object->Message(MSG_POINTCLOUD_GETPOSITIONS, &positions);
    const Int32 n = positions.count;
    FreeVectorBuffer(positions);
    return n;
  };
  const auto countElsewhere = [&count](BaseObject* object) {
    Int32 n = -1;
    std::thread([&] { n = count(object); }).join();
    return n;
  };
  {
    const HeldRequestScope scope(PluginData(op), *op, *held);
    op->GetDataInstance()->SetFloat(1000, 0.0);  // the range was taken when the hold began
    EXPECT_EQ(count(op), 20);                    // the held record's 40 points, visible 10 to 30
    EXPECT_EQ(countElsewhere(op), 750);
    EXPECT_EQ(count(other), 8);
    {
      const HeldRequestScope inner(PluginData(other), *other, *held);
      EXPECT_EQ(count(other), 40);
      EXPECT_EQ(count(op), 20);
    }
    EXPECT_EQ(count(other), 8);
    SetDataKey(PluginData(op), op, 2);
    EXPECT_EQ(count(op), 6);  // the other record's 8 points, visible 0 to 6
    SetDataKey(PluginData(op), op, 1);
    EXPECT_EQ(count(op), 20);
  }
  EXPECT_EQ(count(op), 750);
}

TEST_F(ObjectPointRequestTest, BufferVariantsAllocateAndFree) {
  FloatBuffer weights;
  ASSERT_TRUE(AllocFloatBuffer(weights, 7));
  EXPECT_EQ(weights.count, 7);
  weights.step = 3;
  FreeFloatBuffer(weights);
  EXPECT_EQ(weights.elements, nullptr);
  EXPECT_EQ(weights.count, 0);
  EXPECT_EQ(weights.step, 1);
  hostctl::FailAllocations(0);
  ColorBuffer colours;
  EXPECT_FALSE(AllocColorBuffer(colours, 3));
  hostctl::ClearAllocationFailures();
  EXPECT_EQ(colours.elements, nullptr);
  EXPECT_EQ(colours.count, 0);
}

}  // namespace
