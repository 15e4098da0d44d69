// The splat compositor's frame: projection, footprints and pixel lists built by the three passes, and
// the per-sample compositing over them, with a perspective camera at the origin looking along +z onto
// an image of 100 x 100 pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "effects/point_effects.h"
#include "geometry/finite.h"
#include "maxon/parallelfor.h"
#include "render/splat_composite.h"
#include "render/splat_frame.h"
#include "render/splat_shape.h"
#include "render/splat_sort.h"

namespace {

constexpr Int32 kImage = 100;
constexpr Float kInfinity = std::numeric_limits<Float>::infinity();

class SplatFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_.camera.scale = Vector(100, 100, 0);
    frame_.camera.offset = Vector(50, 50, 0);
    frame_.pixelWidthAt0 = 0.0;
    frame_.pixelWidthAt1000 = 10.0;
    descriptors_.push_back(Opaque());
  }

  // A descriptor of round, flat splats.
  static ObjectRenderDescriptor Opaque() {
    ObjectRenderDescriptor descriptor;
    descriptor.outline = 1.0;
    return descriptor;
  }

  // The world point that projects to the screen point at the camera depth.
  static Vector At(Float sx, Float sy, Float depth) {
    return Vector((sx - 50.0) / 100.0 * (depth + 0.05), (sy - 50.0) / 100.0 * (depth + 0.05), depth);
  }

  // A splat of a fixed pixel diameter; edge 0 and fade 1 make it fully opaque inside its disc.
  SplatRecord& Add(const Vector& position, Float32 diameter, const Vector& colour = Vector(1, 0, 0),
                   UInt16 descriptor = 0) {
    SplatRecord splat;
    splat.size = splat.builtSize = diameter;
    splat.position = position;
    splat.red = static_cast<UInt16>(colour.x * 65535);
    splat.green = static_cast<UInt16>(colour.y * 65535);
    splat.blue = static_cast<UInt16>(colour.z * 65535);
    splat.edge = 0;
    splat.fade = 65535;
    splat.flags = kSplatFixedPixelSize;
    splat.descriptor = descriptor;
    splats_.push_back(splat);
    return splats_.back();
  }

  Int32 Build(Int32 resolution = kImage) {
    EXPECT_TRUE(frame_.grid.Reset(resolution, resolution));
    frame_.splats = splats_.data();
    frame_.splatCount = static_cast<Int>(splats_.size());
    frame_.descriptors = descriptors_.data();
    frame_.descriptorCount = static_cast<Int>(descriptors_.size());
    return BuildPixelLists(frame_);
  }

  // The unit direction of the camera ray through a screen point.
  static Vector RayThrough(Float sx, Float sy) {
    const Vector direction((sx - 50.0) / 100.0, (sy - 50.0) / 100.0, 1.0);
    return direction / direction.GetLength();
  }

  // A camera ray through the screen point that reaches the distance along it (no hit: infinite).
  SplatSampleResult Sample(Float sx, Float sy, Float distance = kInfinity, Int32 rayBits = 0) {
    SplatSample sample;
    sample.direction = RayThrough(sx, sy);
    sample.distance = distance;
    sample.point = sample.origin + sample.direction * distance;
    sample.rayBits = rayBits;
    return CompositeSample(frame_, sample, nullptr);
  }

  // The pixel columns (or rows) of the first row (or column) whose cells list splat i.
  std::vector<Int32> CellsOf(UInt32 index, Bool columns) {
    std::vector<Int32> found;
    for (Int32 y = 0; y <= kImage; ++y)
      for (Int32 x = 0; x <= kImage; ++x) {
        const PixelCell& cell = frame_.grid.At(x, y);
        for (UInt32 k = 0; k < cell.count; ++k)
          if (cell.list[k] == index) found.push_back(columns ? x : y);
      }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }

  // Whether a sample of cell (x, y) can lie within the splat's radius: the cell's samples lie in
  // [x, x + 1) (cell 0 also takes the half pixel left of it), the splat's place as projected.
  Bool DiscReachesCell(UInt32 index, Int32 x, Int32 y) const {
    const SplatRecord& splat = splats_[index];
    const auto outside = [](Float v, Int32 c) {
      return std::max({(c == 0 ? -1.0 : c) - v, v - (c + 1.0), 0.0});
    };
    const Float dx = outside(splat.screenX, x), dy = outside(splat.screenY, y);
    const Float r = frame_.RadiusOf(splat.size);
    return dx * dx + dy * dy < r * r;
  }

  // Every cell's splats whose pixel box covers it, in splat order, on an image of the resolution.
  std::vector<std::vector<UInt32>> BoxLists(Int32 resolution) const {
    std::vector<std::vector<UInt32>> lists(static_cast<size_t>((resolution + 1) * (resolution + 1)));
    for (UInt32 i = 0; i < splats_.size(); ++i) {
      const Vector s = ProjectToScreen(frame_.camera, splats_[i].position);
      if (!InFrontOfCamera(frame_.camera, s.z)) continue;
      const Float r = splats_[i].size * frame_.footprintScale * 0.5;
      const auto from = [](Float v) { return std::max<Int32>(static_cast<Int32>(std::floor(v)), 0); };
      const auto to = [resolution](Float v) {
        return std::min<Int32>(static_cast<Int32>(std::ceil(v)), resolution - 1);
      };
      for (Int32 y = from(s.y - r); y <= to(s.y + r); ++y)
        for (Int32 x = from(s.x - r); x <= to(s.x + r); ++x)
          lists[static_cast<size_t>(x + y * (resolution + 1))].push_back(i);
    }
    return lists;
  }

  static std::vector<Int32> Range(Int32 from, Int32 to) {
    std::vector<Int32> r;
    for (Int32 i = from; i <= to; ++i)
      r.push_back(i);
    return r;
  }

  SplatFrame frame_;
  std::vector<SplatRecord> splats_;
  std::vector<ObjectRenderDescriptor> descriptors_;
};

TEST_F(SplatFrameTest, FootprintsAreClippedToTheGridAndThoseOutsideListNowhere) {
  splats_.reserve(8);
  Add(At(-5.0, 50.0, 10.0), 4.0f);   // ceil(-5 + 2) < 0: entirely left of column 0
  Add(At(-1.0, 50.0, 10.0), 4.0f);   // reaches columns 0 and 1
  Add(At(50.0, 50.0, 10.0), 4.0f);   // columns 48 to 52
  Add(At(99.0, 50.0, 10.0), 4.0f);   // up to the image's last column 99, not the grid's extra one
  Add(At(50.0, 50.0, -10.0), 4.0f);  // behind the camera: invisible
  Add(At(50.0, 50.0, 0.0), 4.0f);    // in the camera's own plane: invisible
  ASSERT_EQ(Build(), 0);
  EXPECT_TRUE(CellsOf(0, true).empty());
  EXPECT_EQ(CellsOf(1, true), Range(0, 1));
  EXPECT_EQ(CellsOf(2, true), Range(48, 52));
  EXPECT_EQ(CellsOf(2, false), Range(48, 52));
  EXPECT_EQ(CellsOf(3, true), Range(97, 99));
  EXPECT_TRUE(CellsOf(4, true).empty());
  EXPECT_TRUE(CellsOf(5, true).empty());
  // A sample at x = the horizontal resolution lies outside: black and see-through.
  const SplatSampleResult outside = Sample(100.2, 50.5);
  EXPECT_TRUE(outside.setsColour);
  EXPECT_EQ(outside.colour, Vector());
  EXPECT_EQ(outside.transparency, 1.0);
  // What is behind the camera never shows, not even at its old fixed pixel place.
  EXPECT_EQ(Sample(50.5, 50.5).colour, Vector(1, 0, 0));
}

TEST_F(SplatFrameTest, FootprintScaleWidensEveryFootprint) {
  Add(At(50.0, 50.0, 10.0), 4.0f);
  frame_.footprintScale = 2.0;
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(CellsOf(0, true), Range(46, 54));
  EXPECT_EQ(Sample(53.5, 50.5).colour, Vector(1, 0, 0));
}

TEST_F(SplatFrameTest, EveryVisibleSplatStandsOnceInEveryCellItsDiscReachesAndTheCountsAddUp) {
  std::mt19937 random(3);
  std::uniform_real_distribution<Float> screen(-10.0, 110.0), depth(-5.0, 50.0);
  for (int i = 0; i < 2000; ++i)
    Add(At(screen(random), screen(random), depth(random)), static_cast<Float32>(1 + i % 9));
  ASSERT_EQ(Build(), 0);
  Int64 total = 0;
  std::map<UInt32, Int> cellsPerSplat;
  for (Int32 y = 0; y <= kImage; ++y)
    for (Int32 x = 0; x <= kImage; ++x) {
      const PixelCell& cell = frame_.grid.At(x, y);
      total += cell.count;
      // No sample reaches the grid's extra column and row: nothing is listed there.
      if (x == kImage || y == kImage) {
        EXPECT_EQ(cell.count.load(), 0u);
      }
      std::vector<UInt32> list(cell.list, cell.list + cell.count);
      std::sort(list.begin(), list.end());
      EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end()) << x << "," << y;
      for (const UInt32 index : list) {
        ++cellsPerSplat[index];
        EXPECT_TRUE(DiscReachesCell(index, x, y)) << "splat " << index << " at " << x << "," << y;
      }
    }
  EXPECT_EQ(total, frame_.indices.GetCount());
  // The cells of its box that its disc reaches, counted apart.
  const std::vector<std::vector<UInt32>> boxLists = BoxLists(kImage);
  std::map<UInt32, Int> reachedPerSplat;
  Int64 boxTotal = 0;
  for (Int32 y = 0; y < kImage; ++y)
    for (Int32 x = 0; x < kImage; ++x)
      for (const UInt32 index : boxLists[static_cast<size_t>(x + y * (kImage + 1))]) {
        ++boxTotal;
        if (DiscReachesCell(index, x, y)) ++reachedPerSplat[index];
      }
  EXPECT_EQ(cellsPerSplat, reachedPerSplat);
  for (const auto& [index, cells] : cellsPerSplat) {
    const SplatRecord& splat = splats_[index];
    EXPECT_DOUBLE_EQ(splat.depth, splat.position.z);
  }
  // Splats of 1 to 9 pixels reach far fewer cells than their boxes cover.
  EXPECT_LT(static_cast<Float>(total), 0.8 * static_cast<Float>(boxTotal));
}

TEST_F(SplatFrameTest, ListsOfAWideImageHoldTheSplatsThatReachTheCellAsTheirSortedBoxListOrdersThem) {
  // Splats from a pixel to many pixels across, some beyond the edges, on an image wide and tall
  // enough to be split into many parts for the passes; depths all different, and from a few values,
  // so that the order the depth sort gives equal depths over the whole box list shows.
  static constexpr Int32 kWide = 520;
  frame_.camera.scale = Vector(kWide, kWide, 0);
  frame_.camera.offset = Vector(kWide / 2.0, kWide / 2.0, 0);
  frame_.footprintScale = 1.5;
  for (const Bool fewDepths : {false, true}) {
    SCOPED_TRACE(fewDepths ? "few depths" : "depths all different");
    splats_.clear();
    std::mt19937 random(7);
    std::uniform_real_distribution<Float> screen(-30.0, kWide + 30.0), depth(1.0, 50.0), size(0.5, 24.0);
    for (int i = 0; i < 2500; ++i) {
      const Float sx = screen(random), sy = screen(random);
      const Float z = fewDepths ? 1.0 + static_cast<Float>(random() % 4) : depth(random);
      Add(Vector((sx - kWide / 2.0) / kWide * (z + 0.05), (sy - kWide / 2.0) / kWide * (z + 0.05), z),
          static_cast<Float32>(size(random)));
    }
    ASSERT_EQ(Build(kWide), 0);
    std::vector<std::vector<UInt32>> expected = BoxLists(kWide);
    Int64 total = 0;
    for (Int32 y = 0; y <= kWide; ++y)
      for (Int32 x = 0; x <= kWide; ++x) {
        std::vector<UInt32>& list = expected[static_cast<size_t>(x + y * (kWide + 1))];
        SortList order(splats_.data());
        order.Sort(list.data(), static_cast<Int>(list.size()), sizeof(UInt32));
        std::erase_if(list, [&](UInt32 index) { return !DiscReachesCell(index, x, y); });
        const PixelCell& cell = frame_.grid.At(x, y);
        // Whatever the threads did.
        ASSERT_EQ(std::vector<UInt32>(cell.list, cell.list + cell.count), list) << x << "," << y;
        total += cell.count;
      }
    EXPECT_EQ(total, frame_.indices.GetCount());
  }
}

TEST_F(SplatFrameTest, SamplesSeeWhatTheyWouldSeeOverTheWholeBoxLists) {
  // Opaque splats of one colour each at a few depths: where splats of equal depth overlap, the first
  // in the sorted list shows, and the depth sort puts equal depths in an order that depends on the
  // whole list it sorts.
  std::mt19937 random(11);
  std::uniform_real_distribution<Float> screen(-5.0, 105.0), unit(0.0, 1.0);
  for (int i = 0; i < 3000; ++i)
    Add(At(screen(random), screen(random), 2.0 + static_cast<Float>(random() % 3)),
        static_cast<Float32>(1 + i % 7), Vector(unit(random), unit(random), unit(random)));
  ASSERT_EQ(Build(), 0);
  // The same splats over lists of every splat whose box covers the cell, sorted by the samples.
  const std::vector<std::vector<UInt32>> boxLists = BoxLists(kImage);
  std::vector<UInt32> entries;
  for (const std::vector<UInt32>& list : boxLists)
    entries.insert(entries.end(), list.begin(), list.end());
  SplatFrame whole;
  whole.camera = frame_.camera;
  whole.pixelWidthAt0 = frame_.pixelWidthAt0;
  whole.pixelWidthAt1000 = frame_.pixelWidthAt1000;
  whole.splats = splats_.data();
  whole.splatCount = frame_.splatCount;
  whole.descriptors = descriptors_.data();
  whole.descriptorCount = frame_.descriptorCount;
  ASSERT_TRUE(whole.grid.Reset(kImage, kImage));
  UInt32* next = entries.data();
  for (Int32 y = 0; y <= kImage; ++y)
    for (Int32 x = 0; x <= kImage; ++x) {
      PixelCell& cell = whole.grid.At(x, y);
      cell.count = static_cast<UInt32>(boxLists[static_cast<size_t>(x + y * (kImage + 1))].size());
      cell.list = next;
      next += cell.count;
    }
  whole.ready = true;
  Int opaque = 0;
  for (Int32 y = 0; y < kImage; ++y)
    for (Int32 x = 0; x < kImage; ++x)
      for (const Float dx : {0.0, 0.37, 0.999})
        for (const Float dy : {0.0, 0.61, 0.999}) {
          const Float sx = (x == 0 && dx == 0.0 ? -0.5 : x + dx), sy = y + dy;
          SplatSample sample;
          sample.direction = RayThrough(sx, sy);
          sample.distance = kInfinity;
          sample.point = sample.direction * kInfinity;
          const SplatSampleResult thinned = CompositeSample(frame_, sample, nullptr);
          const SplatSampleResult reference = CompositeSample(whole, sample, nullptr);
          ASSERT_EQ(thinned.colour, reference.colour) << sx << "," << sy;
          ASSERT_EQ(thinned.transparency, reference.transparency) << sx << "," << sy;
          opaque += thinned.transparency == 0.0 ? 1 : 0;
        }
  EXPECT_GT(opaque, kImage * kImage);
}

TEST_F(SplatFrameTest, AnImageWiderThanSixteenBitsListsItsSplatsInEveryColumn) {
  constexpr Int32 kWidth = 70000, kHeight = 2;
  frame_.camera.scale = Vector(kWidth, kWidth, 0);
  frame_.camera.offset = Vector(kWidth / 2.0, 1.0, 0);
  const auto at = [](Float sx, Float sy) {
    constexpr Float kDepth = 10.0;
    return Vector((sx - kWidth / 2.0) / kWidth * (kDepth + 0.05), (sy - 1.0) / kWidth * (kDepth + 0.05),
                  kDepth);
  };
  struct Case {
    Float sx;
    Int32 firstColumn, lastColumn;
  };
  const Case cases[] = {
      {10.5, 8, 12}, {40000.5, 39998, 40002}, {66000.5, 65998, 66002}, {69998.5, 69996, 69999}};
  for (const Case& c : cases)
    Add(at(c.sx, 1.0), 4.0f);
  ASSERT_TRUE(frame_.grid.Reset(kWidth, kHeight));
  frame_.splats = splats_.data();
  frame_.splatCount = static_cast<Int>(splats_.size());
  frame_.descriptors = descriptors_.data();
  frame_.descriptorCount = static_cast<Int>(descriptors_.size());
  ASSERT_EQ(BuildPixelLists(frame_), 0);
  Int64 total = 0;
  for (UInt32 i = 0; i < std::size(cases); ++i)
    for (Int32 y = 0; y < kHeight; ++y)
      for (Int32 x = cases[i].firstColumn; x <= cases[i].lastColumn; ++x) {
        const PixelCell& cell = frame_.grid.At(x, y);
        ASSERT_EQ(cell.count.load(), 1u) << x << "," << y;
        EXPECT_EQ(cell.list[0], i);
        ++total;
      }
  EXPECT_EQ(frame_.indices.GetCount(), total);
}

TEST_F(SplatFrameTest, ListsThatCannotFitTheMachineAreRefusedBeforeTheyAreCounted) {
  // A hundred thousand splats that each cover the whole image of 2000 x 2000 pixels would list 4e11
  // entries.
  splats_.reserve(100000);
  for (int i = 0; i < 100000; ++i)
    Add(At(50.0, 50.0, 10.0 + i * 1e-3), 1e5f);
  EXPECT_EQ(Build(2000), kListsTooLarge);
  EXPECT_FALSE(frame_.ready);
  EXPECT_GT(frame_.listBytes, 1.6e12);
  EXPECT_GT(frame_.listBytes, MachineMemoryBytes());
  EXPECT_EQ(frame_.indices.GetCount(), 0);
  EXPECT_FALSE(Sample(50.5, 50.5).setsColour);
  // A few of them fit.
  splats_.resize(3);
  EXPECT_EQ(Build(2000), kListsBuilt);
  EXPECT_EQ(frame_.indices.GetCount(), 3 * 2000 * 2000);
}

TEST_F(SplatFrameTest, CellsAreReusedAtOneSizeAndMadeAnewForAnother) {
  ASSERT_EQ(Build(), 0);
  const PixelCell* first = frame_.grid.begin();
  Add(At(50.0, 50.0, 10.0), 4.0f);
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(frame_.grid.begin(), first);
  EXPECT_EQ(frame_.grid.GetCellCount(), 101 * 101);
  EXPECT_EQ(frame_.grid.At(50, 50).count.load(), 1u);
  ASSERT_EQ(Build(200), 0);
  EXPECT_EQ(frame_.grid.GetCellCount(), 201 * 201);
}

TEST_F(SplatFrameTest, NothingVisibleLeavesEveryCellEmptyButTheFrameReady) {
  Add(At(50.0, 50.0, -3.0), 4.0f);
  ASSERT_EQ(Build(), 0);
  EXPECT_TRUE(frame_.ready);
  EXPECT_EQ(frame_.indices.GetCount(), 0);
  const SplatSampleResult empty = Sample(50.5, 50.5);
  EXPECT_TRUE(empty.setsColour);
  EXPECT_EQ(empty.colour, Vector());
  EXPECT_EQ(empty.transparency, 1.0);
}

TEST_F(SplatFrameTest, WorldSizedSplatsAreProjectedFromTheirBuiltSizeInEveryFrame) {
  SplatRecord& splat = Add(At(50.0, 50.0, 100.0), 10.0f);
  splat.flags = 0;
  // Diameter 10 * 0.1 world units over a pixel width of 1 at depth 100.
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(Build(), 0);
    EXPECT_FLOAT_EQ(splats_[0].size, 1.0f) << "frame " << frame;
    EXPECT_FLOAT_EQ(splats_[0].builtSize, 10.0f);
  }
}

TEST_F(SplatFrameTest, NearerSplatsCoverFartherOnesWhateverTheirOrder) {
  Add(At(50.5, 50.5, 20.0), 6.0f, Vector(0, 1, 0));
  Add(At(50.5, 50.5, 10.0), 6.0f, Vector(1, 0, 0));
  Add(At(50.5, 50.5, 30.0), 6.0f, Vector(0, 0, 1));
  ASSERT_EQ(Build(), 0);
  const SplatSampleResult result = Sample(50.5, 50.5);
  EXPECT_EQ(result.colour, Vector(1, 0, 0));
  EXPECT_EQ(result.transparency, 0.0);
  EXPECT_EQ(frame_.grid.At(50, 50).sorted, PixelCell::kSorted);
  const UInt32* list = frame_.grid.At(50, 50).list;
  EXPECT_EQ(list[0], 1u);
  EXPECT_EQ(list[1], 0u);
  EXPECT_EQ(list[2], 2u);
  // A ray that ends before the red splat (a surface in front of it) sees nothing of them.
  EXPECT_EQ(Sample(50.5, 50.5, 5.0).colour, Vector());
  // One that ends between red and green sees red only.
  EXPECT_EQ(Sample(50.5, 50.5, 15.0).colour, Vector(1, 0, 0));
}

TEST_F(SplatFrameTest, ARayFromASurfaceSeesOnlyTheSplatsOnItsOwnStretch) {
  Add(At(50.5, 50.5, 10.0), 6.0f, Vector(1, 0, 0));
  Add(At(50.5, 50.5, 30.0), 6.0f, Vector(0, 1, 0));
  ASSERT_EQ(Build(), 0);
  // A ray going on through a surface at depth 20 along the same line of sight, reaching 15 further.
  SplatSample sample;
  sample.direction = RayThrough(50.5, 50.5);
  sample.origin = sample.direction * (20.0 / sample.direction.z);
  sample.distance = 15.0;
  sample.point = sample.origin + sample.direction * sample.distance;
  sample.rayBits = 0x2;  // transparency
  EXPECT_EQ(CompositeSample(frame_, sample, nullptr).colour, Vector(0, 1, 0));
  // Reaching only 5 further, it ends before the green splat.
  sample.distance = 5.0;
  sample.point = sample.origin + sample.direction * sample.distance;
  EXPECT_EQ(CompositeSample(frame_, sample, nullptr).colour, Vector());
}

TEST_F(SplatFrameTest, RayKindsThatSplatsLeaveAlone) {
  Add(At(50.5, 50.5, 10.0), 6.0f);
  ASSERT_EQ(Build(), 0);
  for (const Int32 bits : {kRayBitReflection, kRayBitGi, kRayBitSss, kRayBitAo}) {
    const SplatSampleResult result = Sample(50.5, 50.5, kInfinity, bits);
    EXPECT_FALSE(result.setsColour) << bits;
    EXPECT_EQ(result.transparency, 1.0) << bits;
  }
  const Int32 kTransparencyRay = 0x4;
  EXPECT_EQ(Sample(50.5, 50.5, kInfinity, kTransparencyRay).colour, Vector(1, 0, 0));
}

TEST_F(SplatFrameTest, NoSampleFindsSplatsBeforeTheListsAreBuiltOrThatDoNotExist) {
  Add(At(50.5, 50.5, 10.0), 6.0f);
  // Never prepared.
  EXPECT_FALSE(Sample(50.5, 50.5).setsColour);
  ASSERT_EQ(Build(), 0);
  frame_.Forget();
  EXPECT_FALSE(Sample(50.5, 50.5).setsColour);
  // A splat whose descriptor is not there is passed over.
  Add(At(50.5, 50.5, 5.0), 6.0f, Vector(0, 0, 1), 7);
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Sample(50.5, 50.5).colour, Vector(1, 0, 0));
}

TEST_F(SplatFrameTest, EdgeFadeOutlineAndDistanceRampShapeEachSplat) {
  struct Case {
    const char* what;
    UInt16 edge, fade;
    Float outline, ramp, offset;  // offset from the centre in pixels (radius 5)
    Vector colour;
    Float transparency;
  };
  const Case cases[] = {
      {"opaque disc", 0, 65535, 1.0, 0.0, 0.0, Vector(1, 0, 0), 0.0},
      {"edge 0.75 lets three quarters through", 49151, 65535, 1.0, 0.0, 0.0, Vector(0.25, 0, 0), 0.75},
      {"fade from half the radius, at 3/4 of it", 0, 32767, 1.0, 0.0, 3.75, Vector(0.5, 0, 0), 0.5},
      {"fade, inside the fade radius", 0, 32767, 1.0, 0.0, 2.0, Vector(1, 0, 0), 0.0},
      {"outline 0.8: the outer fifth black", 0, 65535, 0.8, 0.0, 4.5, Vector(0, 0, 0), 0.0},
      {"outline 0.8: inside", 0, 65535, 0.8, 0.0, 3.5, Vector(1, 0, 0), 0.0},
      {"ramp 20 at depth 10 halves the opacity", 0, 65535, 1.0, 20.0, 0.0, Vector(0.5, 0, 0), 0.5},
      {"ramp 5 at depth 10 changes nothing", 0, 65535, 1.0, 5.0, 0.0, Vector(1, 0, 0), 0.0},
  };
  for (const Case& c : cases) {
    splats_.clear();
    SplatRecord& splat = Add(At(50.5, 50.5, 10.0), 10.0f);
    splat.edge = c.edge;
    splat.fade = c.fade;
    descriptors_[0].outline = c.outline;
    descriptors_[0].distanceRamp = c.ramp;
    ASSERT_EQ(Build(), 0);
    const SplatSampleResult result = Sample(50.5 + c.offset, 50.5);
    EXPECT_NEAR(result.colour.x, c.colour.x, 1e-4) << c.what;
    EXPECT_NEAR(result.colour.y, c.colour.y, 1e-4) << c.what;
    EXPECT_NEAR(result.transparency, c.transparency, 1e-4) << c.what;
  }
}

TEST_F(SplatFrameTest, OcclusionAndSoftDistanceMeasureAgainstTheSample) {
  Add(At(50.5, 50.5, 10.0), 6.0f);
  descriptors_[0].occlusion = true;
  ASSERT_EQ(Build(), 0);
  // A sample point in front of the splat (a surface at depth 8 seen through the pixel) hides it,
  // even though the ray reaches past it.
  SplatSample sample;
  sample.direction = RayThrough(50.5, 50.5);
  sample.distance = kInfinity;
  sample.point = At(50.5, 50.5, 8.0);
  EXPECT_EQ(CompositeSample(frame_, sample, nullptr).colour, Vector());
  // Without occlusion it shows; a soft distance of 5 with the surface 2 behind the splat keeps 40 %.
  descriptors_[0].occlusion = false;
  EXPECT_EQ(CompositeSample(frame_, sample, nullptr).colour, Vector(1, 0, 0));
  descriptors_[0].softDistance = 5.0;
  sample.point = At(50.5, 50.5, 12.0);
  const SplatSampleResult soft = CompositeSample(frame_, sample, nullptr);
  EXPECT_NEAR(soft.colour.x, 0.4, 1e-3);
  EXPECT_NEAR(soft.transparency, 0.6, 1e-3);
}

TEST_F(SplatFrameTest, ClippingDistancesHideSplatsBeforeAndBeyondThem) {
  Add(At(50.5, 50.5, 5.0), 6.0f, Vector(1, 0, 0));
  Add(At(50.5, 50.5, 20.0), 6.0f, Vector(0, 1, 0));
  Add(At(50.5, 50.5, 40.0), 6.0f, Vector(0, 0, 1));
  ASSERT_EQ(Build(), 0);
  struct Case {
    Bool nearOn, farOn;
    Vector seen;
  };
  frame_.camera.nearClip = 10.0;
  frame_.camera.farClip = 30.0;
  for (const Case& c : {Case{false, false, Vector(1, 0, 0)}, Case{true, false, Vector(0, 1, 0)},
                        Case{true, true, Vector(0, 1, 0)}, Case{false, true, Vector(1, 0, 0)}}) {
    frame_.camera.nearClipOn = c.nearOn;
    frame_.camera.farClipOn = c.farOn;
    EXPECT_EQ(Sample(50.5, 50.5).colour, c.seen) << c.nearOn << c.farOn;
  }
  frame_.camera.nearClip = 25.0;
  frame_.camera.nearClipOn = true;
  EXPECT_EQ(Sample(50.5, 50.5).colour, Vector()) << "between the two";
  EXPECT_EQ(Sample(50.5, 50.5).transparency, 1.0);
}

TEST_F(SplatFrameTest, PolygonSplatsCoverOnlyTheirShape) {
  descriptors_[0].cornerCount = 4;
  descriptors_[0].corners[0] = Vector(1, 0, 0);
  descriptors_[0].corners[1] = Vector(0, 1, 0);
  descriptors_[0].corners[2] = Vector(-1, 0, 0);
  descriptors_[0].corners[3] = Vector(0, -1, 0);
  Add(At(50.5, 50.5, 10.0), 20.0f);  // radius 10
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Sample(54.5, 54.5).colour, Vector(1, 0, 0));
  EXPECT_EQ(Sample(56.5, 56.5).colour, Vector());
  EXPECT_EQ(Sample(56.5, 56.5).transparency, 1.0);
}

TEST_F(SplatFrameTest, AHugeSplatFarOffTheImageCoversExactlyTheColumnsItReaches) {
  // Its centre lies 3e7 pixels left of the image, where single precision holds every second pixel
  // only: its rim at x = 0.75 must not move to x = 0.
  Add(At(-29999999.25, 50.5, 10.0), 60000000.0f);  // radius 3e7
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Sample(0.5, 50.5).colour, Vector(1, 0, 0));
  EXPECT_EQ(Sample(0.5, 50.5).transparency, 0.0);
  EXPECT_EQ(Sample(0.9, 50.5).transparency, 1.0);
  EXPECT_EQ(Sample(1.5, 50.5).transparency, 1.0);
}

TEST_F(SplatFrameTest, FacingRatioShadingDarkensTowardsTheRim) {
  descriptors_[0].shading = 2;
  // World-sized: the sphere's radius in the world follows the pixel width at its depth.
  SplatRecord& splat = Add(At(50.5, 50.5, 100.0), 200.0f);
  splat.flags = 0;
  ASSERT_EQ(Build(), 0);
  EXPECT_FLOAT_EQ(splats_[0].size, 20.0f);
  const Float centre = Sample(50.5, 50.5).colour.x;
  const Float rim = Sample(50.5 + 8.0, 50.5).colour.x;
  EXPECT_NEAR(centre, 1.0, 1e-3);
  EXPECT_GT(rim, 0.1);
  EXPECT_LT(rim, 0.8);
}

TEST_F(SplatFrameTest, SamplesOnEveryThreadAtOnceAgreeWithOneThread) {
  std::mt19937 random(11);
  std::uniform_real_distribution<Float> screen(0.0, 100.0), depth(1.0, 50.0), channel(0.0, 1.0);
  for (int i = 0; i < 3000; ++i) {
    SplatRecord& splat = Add(At(screen(random), screen(random), depth(random)), 7.0f,
                             Vector(channel(random), channel(random), channel(random)));
    splat.edge = 30000;
    splat.fade = 20000;
  }
  ASSERT_EQ(Build(), 0);
  std::vector<Vector> parallel(kImage * kImage);
  maxon::ParallelFor::Dynamic(0, kImage * kImage, [&](Int p) {
    parallel[static_cast<size_t>(p)] = Sample(Float(p % kImage) + 0.5, Float(p / kImage) + 0.5).colour;
  });
  for (Int p = 0; p < kImage * kImage; ++p)
    ASSERT_EQ(Sample(Float(p % kImage) + 0.5, Float(p / kImage) + 0.5).colour,
              parallel[static_cast<size_t>(p)])
        << p;
  // The lists left unsorted, each reversed: the samples on every thread sort them, in an order in which
  // a pixel's neighbours are being sorted and sampled by other threads meanwhile, and see the same.
  for (PixelCell& cell : frame_.grid) {
    std::reverse(cell.list, cell.list + cell.count.load());
    cell.sorted = PixelCell::kUnsorted;
  }
  std::vector<Vector> scattered(kImage * kImage);
  maxon::ParallelFor::Dynamic(0, kImage * kImage, [&](Int i) {
    const Int p = i * 7919 % (kImage * kImage);
    scattered[static_cast<size_t>(p)] = Sample(Float(p % kImage) + 0.5, Float(p / kImage) + 0.5).colour;
  });
  EXPECT_EQ(scattered, parallel);
}

// The compositing of one sample written out plainly, step by step: every entry of the pixel's sorted
// list in turn, the test whether the splat covers the sample and, when it does, its blend. The
// compositor must answer the same bits, however it arranges the work.
class ReferenceWalk {
 public:
  ReferenceWalk(const SplatFrame& frame, const SplatSample& sample, const Vector& screen,
                const SplatIllumination* illumination)
      : frame_(frame), sample_(sample), screen_(screen), illumination_(illumination) {
    const Float length = sample.direction.GetLength();
    unitDirection_ = length > 0.0 ? sample.direction / length : Vector();
  }

  // Adds the splat when it covers the sample; false once nothing behind it can show.
  Bool Add(const SplatRecord& splat) {
    Float dx, dy;
    if (splat.flags & kSplatScreenInDouble) {
      const Vector place = ProjectToScreen(frame_.camera, splat.position);
      dx = place.x - screen_.x;
      dy = place.y - screen_.y;
    } else {
      dx = splat.screenX - screen_.x;
      dy = splat.screenY - screen_.y;
    }
    const Float d2 = dx * dx + dy * dy;
    const Float radius = splat.size * 0.5 * frame_.footprintScale;
    if (!(d2 < radius * radius)) return true;
    const Float along = Dot(splat.position - sample_.origin, unitDirection_);
    if (along < 0.0 || along >= sample_.distance) return true;
    if (splat.descriptor >= frame_.descriptorCount) return true;
    const Float depth = splat.depth;
    if (!InFrontOfCamera(frame_.camera, depth) || frame_.camera.Clips(depth)) return true;
    const ObjectRenderDescriptor& desc = frame_.descriptors[splat.descriptor];
    if (desc.occlusion && depth > screen_.z) return true;
    const Float d = std::sqrt(d2);
    Float shape = 1.0;
    if (desc.cornerCount != 0 && !PointInShapePolygon(dx, dy, radius, desc.corners.data(), desc.cornerCount))
      shape = 0.0;
    Vector colour(splat.red / 65535.0, splat.green / 65535.0, splat.blue / 65535.0);
    Float outlineFactor = 1.0;
    if (d / radius >= desc.outline) {
      colour = Vector();
      outlineFactor = 1.0 - desc.outline;
    }
    Float edge = splat.edge / 65535.0;
    Float fade = splat.fade / 65535.0;
    Float z = depth;
    if (desc.shading != 0) {
      const Float pw = frame_.PixelWidthAt(splat.depth);
      const Float scale = pw * radius == 0.0 ? 1.0 : pw;
      SphereHit hit;
      if (!RaySphereHit(sample_.direction, sample_.origin, splat.position, radius * scale * outlineFactor,
                        hit))
        return true;
      z = hit.distance;
      if (desc.shading == 1 && illumination_) {
        Vector diffuse(1.0), specular;
        illumination_->Illuminate(hit.point, hit.normal, sample_.direction, sample_.rayBits, diffuse,
                                  specular);
        colour += specular;
        light_ = diffuse;
      } else if (desc.shading == 2) {
        colour *= std::abs(Dot(hit.normal, sample_.direction));
      }
    }
    if (shape != 0.0) {
      if (desc.distanceRamp != 0.0) {
        const Float w = LinearStep(0.0, desc.distanceRamp, z);
        edge = (edge - 1.0) * w + 1.0;
        fade = fade * w;
      }
      if (desc.softDistance != 0.0) edge += 1.0 - LinearStep(0.0, desc.softDistance, screen_.z - z);
      Float radial = 1.0;
      if (fade != 0.0) {
        const Float t = fade * radius;
        const Float x = radius == t ? 0.0 : (d - t) / (radius - t);
        radial = 1.0 - std::clamp(x, 0.0, 1.0);
      }
      const Float edgeFactor = edge == 0.0 ? 1.0 : 1.0 - std::clamp(edge, 0.0, 1.0);
      shape = edgeFactor * radial;
    }
    const Float a = std::clamp(shape * transmittance_, 0.0, 1.0);
    colour_ += Vector(light_.x * colour.x, light_.y * colour.y, light_.z * colour.z) * a;
    transmittance_ -= shape * transmittance_;
    return transmittance_ > 0.0;
  }

  SplatSampleResult Result() const { return {true, colour_, std::clamp(transmittance_, 0.0, 1.0)}; }

 private:
  const SplatFrame& frame_;
  const SplatSample& sample_;
  const Vector screen_;
  const SplatIllumination* illumination_;
  Vector unitDirection_;
  Float transmittance_ = 1.0;
  Vector colour_;
  Vector light_{1.0, 1.0, 1.0};
};

// The sample composited by the plain walk over its pixel's list, which the compositor has sorted.
SplatSampleResult ReferenceComposite(SplatFrame& frame, const SplatSample& sample,
                                     const SplatIllumination* illumination) {
  if (!frame.ready || (sample.rayBits & (kRayBitReflection | kRayBitGi | kRayBitSss | kRayBitAo)))
    return SplatSampleResult{};
  const SplatSampleResult nothing{true, Vector(), 1.0};
  const Bool ends = IsFinite(sample.point);
  const Float length = sample.direction.GetLength();
  const Vector far = length > 0.0 ? sample.origin + sample.direction * (1e9 / length) : sample.origin;
  const Vector screen = ProjectToScreen(frame.camera, ends ? sample.point : far);
  if (!(std::isfinite(screen.x) && std::isfinite(screen.y))) return nothing;
  const auto ix = static_cast<Int64>(std::clamp(screen.x, -1.0, 2147483647.0));
  const auto iy = static_cast<Int64>(std::clamp(screen.y, -1.0, 2147483647.0));
  if (!frame.grid.HoldsSample(ix, iy)) return nothing;
  const PixelCell& cell = frame.grid.At(ix, iy);
  const UInt32 count = cell.count;
  if (count == 0) return nothing;
  EXPECT_EQ(cell.sorted, PixelCell::kSorted);
  ReferenceWalk walk(frame, sample, Vector(screen.x, screen.y, ends ? screen.z : kMaxFloat), illumination);
  for (UInt32 k = 0; k < count; ++k)
    if (cell.list[k] < frame.splatCount && !walk.Add(frame.splats[cell.list[k]])) break;
  return walk.Result();
}

// A light that depends on where and how the sphere is hit.
class NormalLight : public SplatIllumination {
 public:
  void Illuminate(const Vector& point, const Vector& normal, const Vector& rayDirection, Int32 rayBits,
                  Vector& diffuse, Vector& specular) const override {
    diffuse = Vector(0.5 + 0.5 * normal.x * normal.x, 0.25 + std::abs(normal.y), rayBits ? 0.7 : 0.9);
    specular = Vector(0.1 * std::abs(Dot(normal, rayDirection)), 0.001 * point.z, 0.05);
  }
};

// Maps camera space to the screen without perspective: 10 pixels a unit around the image's centre.
class ParallelMap : public CameraScreenMap {
 public:
  Vector CameraToScreen(const Vector& c) const override {
    return Vector(c.x * 10.0 + 50.0, c.y * 10.0 + 50.0, c.z);
  }
};

// A descriptor of round flat splats with the given outline, changed by the setter.
template <typename Set>
ObjectRenderDescriptor Described(Float outline, const Set& set) {
  ObjectRenderDescriptor descriptor;
  descriptor.outline = outline;
  set(descriptor);
  return descriptor;
}

void MakePolygon(ObjectRenderDescriptor& descriptor, Int32 corners, Float firstAngle) {
  descriptor.cornerCount = corners;
  for (Int32 i = 0; i < corners; ++i) {
    const Float angle = firstAngle + 2.0 * 3.14159265358979 * i / corners;
    descriptor.corners[static_cast<size_t>(i)] = Vector(std::cos(angle), std::sin(angle), 0);
  }
}

// Every kind of descriptor setting alone and a few together.
std::vector<ObjectRenderDescriptor> EveryKindOfDescriptor() {
  const auto none = [](ObjectRenderDescriptor&) {};
  return {
      Described(1.0, none),
      Described(0.8, none),
      Described(1.5, none),
      Described(0.0, none),
      Described(1.0, [](ObjectRenderDescriptor& d) { MakePolygon(d, 4, 0.0); }),
      Described(1.0, [](ObjectRenderDescriptor& d) { MakePolygon(d, 3, 0.4); }),
      Described(1.0, [](ObjectRenderDescriptor& d) { d.shading = 1; }),
      Described(0.6, [](ObjectRenderDescriptor& d) { d.shading = 1; }),
      Described(1.0, [](ObjectRenderDescriptor& d) { d.shading = 2; }),
      Described(1.0, [](ObjectRenderDescriptor& d) { d.distanceRamp = 20.0; }),
      Described(1.0, [](ObjectRenderDescriptor& d) { d.softDistance = 5.0; }),
      Described(1.0, [](ObjectRenderDescriptor& d) { d.occlusion = true; }),
      Described(0.9,
                [](ObjectRenderDescriptor& d) {
                  MakePolygon(d, 5, 0.1);
                  d.shading = 2;
                  d.distanceRamp = 8.0;
                }),
      Described(0.7,
                [](ObjectRenderDescriptor& d) {
                  d.occlusion = true;
                  d.softDistance = 3.0;
                  d.distanceRamp = 40.0;
                }),
      Described(0.95,
                [](ObjectRenderDescriptor& d) {
                  MakePolygon(d, 6, 0.0);
                  d.shading = 1;
                  d.softDistance = 2.0;
                }),
  };
}

TEST_F(SplatFrameTest, EverySampleComposesTheBitsOfAPlainWalkOverItsList) {
  // The words whose product with 1 / 65535 is not their quotient by 65535, and the words at the ends.
  std::vector<UInt16> oddWords;
  for (UInt32 word = 0; word < 65536; ++word)
    if (word * (1.0 / 65535.0) != word / 65535.0) oddWords.push_back(static_cast<UInt16>(word));
  ASSERT_FALSE(oddWords.empty());
  const UInt16 edgeAndFadeWords[] = {0, 1, 2, 3276, 20000, 32767, 32768, 49151, 65534, 65535, oddWords[0]};
  const ParallelMap parallel;
  struct Scene {
    const char* what;
    Bool everyDescriptor;  // else one descriptor as a cloud's render has it
    Float nearDepth, farDepth;
    Int32 splatCount;
    Float largestDiameter;
    Bool worldSized, hugeFarOff, clipped, parallel;
    Float footprintScale;
  };
  const Scene scenes[] = {
      {"every descriptor, in front of the camera", true, 2.0, 60.0, 1500, 12.0, false, false, false, false,
       1.0},
      {"one descriptor, many splats a pixel", false, 2.0, 60.0, 3000, 8.0, false, false, false, false, 1.0},
      {"camera inside the cloud, world-sized", true, -30.0, 30.0, 2000, 40.0, true, false, false, false, 1.0},
      {"near and far clipping", true, 1.0, 50.0, 1500, 10.0, false, false, true, false, 1.3},
      {"huge splats far off the image", true, 5.0, 40.0, 600, 10.0, false, true, false, false, 1.0},
      {"parallel projection", true, -20.0, 20.0, 1500, 9.0, false, false, false, true, 0.8},
  };
  const NormalLight light;
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.what);
    frame_.camera = RenderCamera();
    frame_.camera.scale = Vector(100, 100, 0);
    frame_.camera.offset = Vector(50, 50, 0);
    frame_.footprintScale = scene.footprintScale;
    if (scene.parallel) {
      frame_.camera.projection = 1;
      frame_.camera.screenMap = &parallel;
    }
    if (scene.clipped) {
      frame_.camera.nearClip = 8.0;
      frame_.camera.farClip = 30.0;
      frame_.camera.nearClipOn = frame_.camera.farClipOn = true;
    }
    descriptors_ = scene.everyDescriptor ? EveryKindOfDescriptor() : std::vector{Opaque()};
    splats_.clear();
    std::mt19937 random(17);
    std::uniform_real_distribution<Float> unit(0.0, 1.0);
    const auto word = [&](UInt32 odds) -> UInt16 {
      if (random() % odds == 0) return oddWords[random() % oddWords.size()];
      return static_cast<UInt16>(random() % 65536);
    };
    for (Int32 i = 0; i < scene.splatCount; ++i) {
      const Float depth = scene.nearDepth + (scene.farDepth - scene.nearDepth) * unit(random);
      const Float sx = -10.0 + 120.0 * unit(random), sy = -10.0 + 120.0 * unit(random);
      const Vector place = scene.parallel ? Vector((sx - 50.0) / 10.0, (sy - 50.0) / 10.0, depth)
                                          : At(sx, sy, std::abs(depth) + 0.5) * (depth < 0.0 ? -1.0 : 1.0);
      SplatRecord& splat = Add(place, static_cast<Float32>(0.5 + scene.largestDiameter * unit(random)),
                               Vector(unit(random), unit(random), unit(random)));
      splat.red = word(20);
      splat.green = word(20);
      splat.blue = word(20);
      splat.edge = random() % 3 ? edgeAndFadeWords[random() % std::size(edgeAndFadeWords)] : word(1000);
      splat.fade = random() % 3 ? edgeAndFadeWords[random() % std::size(edgeAndFadeWords)] : word(1000);
      if (scene.worldSized) splat.flags = 0;
      // Now and then a descriptor that is not there.
      splat.descriptor =
          static_cast<UInt16>(random() % (descriptors_.size() + (scene.everyDescriptor ? 1 : 0)));
    }
    // Their rims reach into the image from the left, the right and the top.
    if (scene.hugeFarOff)
      for (const auto& [sx, sy] : {std::pair{-29999999.25, 40.0}, {30000099.5, 60.0}, {30.0, -29999989.5}})
        Add(At(sx, sy, 10.0 + unit(random)), 60000000.0f);
    ASSERT_EQ(Build(), 0);
    Int samples = 0, covered = 0, opaque = 0;
    for (Int32 y = 0; y < kImage; y += 3)
      for (Int32 x = 0; x < kImage; ++x) {
        const Float sx = x + unit(random) * 0.999, sy = y + unit(random) * 0.999;
        const Vector direction = scene.parallel ? Vector(0, 0, 1) : RayThrough(sx, sy);
        const Vector origin =
            scene.parallel ? Vector((sx - 50.0) / 10.0, (sy - 50.0) / 10.0, -100.0) : Vector();
        const Float surface = 60.0 * unit(random);
        // Without end; ending at a surface; from a surface on, reaching some way; a ray of zero length.
        std::vector<SplatSample> rays(4);
        for (SplatSample& ray : rays) {
          ray.direction = direction;
          ray.origin = origin;
        }
        rays[0].distance = kInfinity;
        rays[0].point = origin + direction * kInfinity;
        rays[1].distance = surface;
        rays[1].point = origin + direction * surface;
        rays[2].origin = origin + direction * surface;
        rays[2].distance = 25.0;
        rays[2].point = rays[2].origin + direction * 25.0;
        rays[2].rayBits = 0x4;
        rays[3].direction = Vector();
        rays[3].distance = kInfinity;
        rays[3].point = origin + direction * (surface + 80.0);
        for (const SplatSample& ray : rays)
          for (const SplatIllumination* illumination : {static_cast<const SplatIllumination*>(&light),
                                                        static_cast<const SplatIllumination*>(nullptr)}) {
            const SplatSampleResult result = CompositeSample(frame_, ray, illumination);
            const SplatSampleResult expected = ReferenceComposite(frame_, ray, illumination);
            const auto bits = [](const SplatSampleResult& r) {
              return std::vector<UInt64>{std::bit_cast<UInt64>(r.colour.x), std::bit_cast<UInt64>(r.colour.y),
                                         std::bit_cast<UInt64>(r.colour.z),
                                         std::bit_cast<UInt64>(r.transparency), r.setsColour ? 1u : 0u};
            };
            ASSERT_EQ(bits(result), bits(expected))
                << "sample at " << sx << ", " << sy << ", ray " << (&ray - rays.data());
            ++samples;
            covered += result.transparency < 1.0 ? 1 : 0;
            opaque += result.transparency == 0.0 ? 1 : 0;
          }
      }
    // The samples met splats, and some of them nothing but splats.
    EXPECT_GT(covered, samples / 4);
    EXPECT_GT(opaque, 0);
  }
}

}  // namespace
