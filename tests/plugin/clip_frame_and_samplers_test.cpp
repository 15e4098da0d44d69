// The clip frame of three points and the layer walks of the spline and external-particle outputs.
#include <gtest/gtest.h>

#include <cmath>

#include "object/color_transformers.h"
#include "points/layer_samplers.h"
#include "store_fixture.h"

namespace {

using layerfixtures::FillBuild;

class ClipFrameTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    op_ = AddObject(document_, 1);
  }
  void SetPoints(const Vector& a, const Vector& b, const Vector& c) {
    Data().SetVector(1271, a);
    Data().SetVector(1272, b);
    Data().SetVector(1273, c);
  }
  BaseContainer& Data() { return *op_->GetDataInstance(); }
  BaseObject* op_ = nullptr;
};

TEST_F(ClipFrameTest, DefaultPointsGiveTheIdentity) {
  EXPECT_EQ(ColorTransformers::GetClipFrame(Data()), Matrix());
}

TEST_F(ClipFrameTest, FrameOfTwoDirectionsHasUnnormalisedCrossAxes) {
  SetPoints(Vector(0, 0, 0), Vector(0, 2, 0), Vector(0, 0, 5));
  const Matrix frame = ColorTransformers::GetClipFrame(Data());
  EXPECT_EQ(frame.off, Vector(0, 0, 0));
  EXPECT_EQ(frame.v2, Vector(0, 1, 0));
  EXPECT_EQ(frame.v3, Vector(1, 0, 0));
  EXPECT_EQ(frame.v1, Vector(0, 0, -1));

  // Directions 45 degrees apart: x and z have the length of the sine.
  SetPoints(Vector(1, 1, 1), Vector(1, 3, 1), Vector(2, 2, 1));
  const Matrix tilted = ColorTransformers::GetClipFrame(Data());
  EXPECT_EQ(tilted.off, Vector(1, 1, 1));
  EXPECT_NEAR(tilted.v3.GetLength(), std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(tilted.v1.GetLength(), std::sqrt(0.5), 1e-12);
}

TEST_F(ClipFrameTest, ActiveOnlyWhileBothSwitchesAreOn) {
  SetPoints(Vector(5, 0, 0), Vector(5, 2, 0), Vector(5, 0, 5));
  for (const auto& [apply, on] : {std::pair{false, true}, {true, false}, {false, false}}) {
    Data().SetBool(1278, apply);
    Data().SetBool(1279, on);
    EXPECT_EQ(ColorTransformers::GetActiveClipFrame(*op_), Matrix());
  }
  Data().SetBool(1278, true);
  Data().SetBool(1279, true);
  const Matrix active = ColorTransformers::GetActiveClipFrame(*op_);
  EXPECT_EQ(active * Vector(5, 0, 0), Vector(0, 0, 0));
  EXPECT_EQ(active * Vector(5, 1, 0), Vector(0, 1, 0));
}

// Three points that coincide or lie on one line make a frame without volume, which has no inverse:
// the identity takes its place, so every position handed out stays finite.
TEST_F(ClipFrameTest, FrameWithoutVolumeIsReplacedByTheIdentity) {
  Data().SetBool(1278, true);
  Data().SetBool(1279, true);
  const Vector cases[][3] = {
      {Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0)},
      {Vector(1, 1, 1), Vector(1, 1, 1), Vector(2, 0, 0)},
      {Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 5, 0)},
      {Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, -3, 0)},
  };
  for (const auto& points : cases) {
    SetPoints(points[0], points[1], points[2]);
    EXPECT_EQ(ColorTransformers::GetClipFrame(Data()).GetDeterminant(), 0.0);
    EXPECT_EQ(ColorTransformers::GetActiveClipFrame(*op_), Matrix());
  }
}

// ---- the layer walks ----

class LayerSamplerTest : public StoreTest {
 protected:
  CloudRecord& RecordWith(const std::vector<Int32>& counts) {
    CloudRecord* record = AddCloudRecord(Store(document_), 1);
    CacheSet* set = record->sets.Append();
    for (const Int32 count : counts) {
      LayerBuildRecord build;
      FillBuild(build, count, 0);
      AppendCacheLayer(*set, Matrix(), build);
    }
    return *record;
  }
};

TEST_F(LayerSamplerTest, SplineSamplingStopsAtMaxCount) {
  CloudRecord& record = RecordWith({10});
  Vector out[4];
  maxon::BaseArray<Segment> segments;
  BoundingBox box;
  EXPECT_EQ(SampleLayersForSpline(record, out, 4, segments, box, 1000.0), 4);
  ASSERT_EQ(segments.GetCount(), 1);
  EXPECT_EQ(segments[0].cnt, 4);
  EXPECT_FALSE(segments[0].closed);
  EXPECT_EQ(out[3], Vector(3, 7, -3));
  EXPECT_TRUE(box.valid);
  EXPECT_EQ(box.max, Vector(9, 19, 0));
}

// The lowest class bit starts a segment; from the third point on a jump beyond the gap does too.
TEST_F(LayerSamplerTest, SplineSegmentsFollowTheClassBitAndTheGap) {
  CloudRecord& record = RecordWith({3});
  CacheLayer& layer = record.sets[0].layers[0];
  layer.pointWords[0] = 0x0400;
  layer.pointWords[1] = 0x0401;
  layer.pointWords[2] = 0x0401;
  Vector out[3];
  maxon::BaseArray<Segment> segments;
  BoundingBox box;
  ASSERT_EQ(SampleLayersForSpline(record, out, 3, segments, box, 10.0), 3);
  ASSERT_EQ(segments.GetCount(), 2);
  EXPECT_EQ(segments[0].cnt, 1);
  EXPECT_EQ(segments[1].cnt, 2);

  // Points 2.45 apart: a gap of 2 splits after the second point, not before it.
  maxon::BaseArray<Segment> split;
  layer.pointWords[0] = layer.pointWords[1] = layer.pointWords[2] = 0x0400;
  SampleLayersForSpline(record, out, 3, split, box, 2.0);
  ASSERT_EQ(split.GetCount(), 2);
  EXPECT_EQ(split[0].cnt, 2);
  EXPECT_EQ(split[1].cnt, 1);
}

TEST_F(LayerSamplerTest, EmitterFillsItsParticlesAndStopsAtTheEndOfItsList) {
  CloudRecord& record = RecordWith({20});
  XpEmitter* emitter = XpEmitter::Alloc();
  ASSERT_NE(emitter, nullptr);
  ASSERT_TRUE(emitter->SetParticleCount(5));
  BoundingBox box;
  EmitLayersToXpOutput(record, 20, box, 10.0, emitter->GetFirstParticle(), MatrixMove(Vector(0, 0, 100)));
  const XpParticle* last = emitter->GetFirstParticle();
  for (Int32 i = 0; i < 4; ++i)
    last = last->next;
  EXPECT_EQ(last->position, Vector(4, 9, 96));
  EXPECT_EQ(last->life, 99999);
  EXPECT_EQ(last->radius, 2.0);
  const Vector32 linear = record.sets[0].layers[0].colours[4];
  EXPECT_EQ(last->color, TransformColor(Vector(linear), COLORSPACETRANSFORMATION::LINEAR_TO_SRGB));
  XpEmitter::Free(emitter);
}

// The caller makes count particles; with a longer list the walk fills count + 1 of them.
TEST_F(LayerSamplerTest, EmitterWalkEndsAfterCountParticles) {
  CloudRecord& record = RecordWith({20});
  XpEmitter* emitter = XpEmitter::Alloc();
  ASSERT_TRUE(emitter->SetParticleCount(10));
  BoundingBox box;
  EmitLayersToXpOutput(record, 2, box, 1.0, emitter->GetFirstParticle(), Matrix());
  const XpParticle* p = emitter->GetFirstParticle();
  for (Int32 i = 0; i < 3; ++i, p = p->next)
    EXPECT_EQ(p->life, 99999) << i;
  EXPECT_EQ(p->life, 0);
  XpEmitter::Free(emitter);
}

}  // namespace
