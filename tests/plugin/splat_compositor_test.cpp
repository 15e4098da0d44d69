// The splat compositor's frame: projection, footprints and pixel lists built by the three passes, and
// the per-sample compositing over them, with a perspective camera at the origin looking along +z onto
// an image of 100 x 100 pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "maxon/parallelfor.h"
#include "render/splat_composite.h"
#include "render/splat_frame.h"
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
}

}  // namespace
