// Writing points as ASCII text: the numbers to the character, the points left out with their box lines,
// the decimation, the progress texts and failures that must leave nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "c4d.h"
#include "export/ascii_point_writer.h"
#include "export/saving_progress.h"
#include "file_size_limit.h"
#include "host/hostctl.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

using testpaths::ReadLines;

// Reads the whole file as bytes, so the tests' comparisons see every newline, the last one
// included.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Keeps only the status texts, in the order the console recorded them; spins and other events are
// dropped, so each test clears the console before it writes.
std::vector<std::string> StatusTexts() {
  std::vector<std::string> texts;
  for (const hostctl::ConsoleEvent& e : hostctl::Events())
    if (e.kind == hostctl::ConsoleEvent::Kind::StatusText) texts.push_back(e.text);
  return texts;
}

// The sRGB value whose linear colour the writer is given, so that tests speak in written values.
Float32 Linear(Float srgb) {
  // Only the x channel is used, so the writer receives the linear value and converts it back for
  // writing; Linear(0.25) comes out as 63, because 0.25 * 255 = 63.75 is truncated.
  return static_cast<Float32>(TransformColor(Vector(srgb), COLORSPACETRANSFORMATION::SRGB_TO_LINEAR).x);
}

class AsciiWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { hostctl::ClearConsole(); }

  // Passing null sizes means the writer gets no size factors, and then every point is shown; step
  // picks every step-th index.
  Bool Write(Int step = 1, Bool withSizes = true) {
    return WriteAsciiPoints(target_.c_str(), positions_.data(), colours_.data(),
                            withSizes ? sizes_.data() : nullptr, static_cast<Int>(positions_.size()), step,
                            boxMin_, boxMax_);
  }
  void Add(const Vector& p, const Vector32& c = Vector32(1, 1, 1), Float32 size = 1.0f) {
    positions_.push_back(p);
    colours_.push_back(c);
    sizes_.push_back(size);
  }

  testpaths::ScratchDir scratch_;
  // Declared after scratch_ so that the scratch folder exists when the path is built from it.
  fs::path target_ = scratch_ / "cloud.asc";
  std::vector<Vector> positions_;
  std::vector<Vector32> colours_;
  std::vector<Float32> sizes_;
  // These corners become the box lines when a point is left out: x, z, y divided by 100 gives -1
  // -3 -2 and 1 3 2, each followed by -1 -1 -1 for the colour.
  Vector boxMin_{-100, -200, -300};
  Vector boxMax_{100, 200, 300};
};

// Values are divided by 100 and rounded to single precision: 99999940 gives 999999, while 99999960
// rounds up to 1e+06, and 1e41 / 100 lies beyond float range, so it prints as inf.
TEST(AsciiNumbers, CoordinatesAreScaledToSixSignificantDigitsInSinglePrecision) {
  struct Case {
    Float value;
    const char* text;
  };
  const Case cases[] = {
      {1, "0.01"},
      {2, "0.02"},
      {100, "1"},
      {150, "1.5"},
      {-250, "-2.5"},
      {0, "0"},
      {123456789, "1.23457e+06"},
      {99999940, "999999"},
      {99999960, "1e+06"},
      {0.001, "1e-05"},
      {0.01, "0.0001"},
      {-0.0025, "-2.5e-05"},
      {770000000, "7.7e+06"},
      {123.456789, "1.23457"},
      {1e41, "inf"},
      {-1e41, "-inf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AsciiCoordinate(c.value), c.text) << c.value;
}

TEST(AsciiNumbers, ColourChannelsAreTruncated) {
  struct Case {
    Float value;
    const char* text;
  };
  // 0.999 * 255 = 254.745 truncates to 254; values above 1 clamp to 255 and values below 0 clamp
  // to 0.
  const Case cases[] = {{0.999, "254"}, {1.0, "255"}, {0.0, "0"}, {0.5, "127"}, {1.7, "255"}, {-0.2, "0"}};
  for (const Case& c : cases)
    EXPECT_EQ(AsciiColourChannel(c.value), c.text) << c.value;
}

TEST(AsciiNumbers, SavingProgressNamesDoneAndTotal) {
  hostctl::ClearConsole();
  ShowSavingProgress(20000, 5000000000);
  EXPECT_EQ(StatusTexts(), std::vector<std::string>{"Saving : 20000 of 5000000000"});
}

TEST_F(AsciiWriterTest, WritesOneLineXZYAndSrgbColourPerPoint) {
  Add(Vector(1, 2, 3), Vector32(Linear(0.999), 1.0f, 0.0f));
  Add(Vector(-150, 0.5, 123456789), Vector32(Linear(0.5), Linear(0.25), 0.0f));
  ASSERT_TRUE(Write());
  // Each line is written in x, z, y order: Vector(1, 2, 3) becomes 0.01 0.03 0.02.
  EXPECT_EQ(Contents(target_), "0.01 0.03 0.02 254 255 0\n-1.5 1.23457e+06 0.005 127 63 0\n");
}

TEST_F(AsciiWriterTest, HiddenPointsAreLeftOutAndTheBoxFollows) {
  Add(Vector(1, 1, 1), Vector32(1, 1, 1), 1.0f);
  // A size of 0.000001 hides the point, but 0.00001 does not; the hidden point adds the two box
  // lines at the end.
  Add(Vector(2, 2, 2), Vector32(1, 1, 1), 0.000001f);  // kept in LAS, left out here
  Add(Vector(3, 3, 3), Vector32(1, 1, 1), 0.00001f);
  ASSERT_TRUE(Write());
  EXPECT_EQ(ReadLines(target_),
            (std::vector<std::string>{"0.01 0.01 0.01 255 255 255", "0.03 0.03 0.03 255 255 255",
                                      "-1 -3 -2 -1 -1 -1", "1 3 2 -1 -1 -1"}));
  // Nothing left out: no box lines; no size factors: every point shown.
  sizes_[1] = 1.0f;
  ASSERT_TRUE(Write());
  EXPECT_EQ(ReadLines(target_).size(), 3u);
  // Zero sizes still matter here, because the write passes null and so ignores them.
  sizes_ = {0, 0, 0};
  ASSERT_TRUE(Write(1, false));
  EXPECT_EQ(ReadLines(target_).size(), 3u);
}

TEST_F(AsciiWriterTest, PositionsThatAreNoNumbersAreLeftOut) {
  Add(Vector(1, 1, 1));
  Add(Vector(NAN, 1, 1));
  // The NaN point is dropped like a hidden one, so the second line is already the first box line.
  ASSERT_TRUE(Write());
  EXPECT_EQ(ReadLines(target_).size(), 3u);
  EXPECT_EQ(ReadLines(target_)[1], "-1 -3 -2 -1 -1 -1");
}

TEST_F(AsciiWriterTest, TakesEveryStepthIndex) {
  for (int i = 0; i < 10; ++i)
    Add(Vector(i * 100.0, 0, 0));
  // With a step of 4 over ten points, indices 0, 4 and 8 are written, at x = 0, 4 and 8.
  ASSERT_TRUE(Write(4));
  EXPECT_EQ(ReadLines(target_),
            (std::vector<std::string>{"0 0 0 255 255 255", "4 0 0 255 255 255", "8 0 0 255 255 255"}));
}

TEST_F(AsciiWriterTest, ReportsProgressEvery20000Indices) {
  for (int i = 0; i < 40001; ++i)
    Add(Vector(i, 0, 0));
  // Progress is reported at indices 0, 20000 and 40000; index 20000 writes no line, so only two
  // texts and two spins remain.
  sizes_[20000] = 0.0f;  // no line, so no progress for it
  ASSERT_TRUE(Write());
  EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"Saving : 0 of 40001", "Saving : 40000 of 40001"}));
  Int spins = 0;
  for (const hostctl::ConsoleEvent& e : hostctl::Events())
    spins += e.kind == hostctl::ConsoleEvent::Kind::StatusSpin ? 1 : 0;
  EXPECT_EQ(spins, 2);
}

TEST_F(AsciiWriterTest, FailuresLeaveNothingBehind) {
  Add(Vector(1, 1, 1));
  // The parent folder does not exist, so the write fails and creates nothing.
  target_ = scratch_ / "missing" / "cloud.asc";
  EXPECT_FALSE(Write());
  EXPECT_TRUE(fs::is_empty(scratch_.Path()));
  // A folder in the target's place cannot be replaced.
  target_ = scratch_ / "folder.asc";
  fs::create_directory(target_);
  EXPECT_FALSE(Write());
  // Only the folder itself may remain: no other file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch_.Path()), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::is_directory(target_));
}

TEST_F(AsciiWriterTest, AFullDiskLeavesTheTargetAsItWasAndNoPartialFile) {
  for (int i = 0; i < 100000; ++i)
    Add(Vector(i, i * 0.5, -i));
  {
    std::ofstream old(target_);
    old << "the file from before\n";
  }
  {
    // About 100000 lines are more than 64 KiB, so the write fails partway, yet the old contents
    // survive and no second file is left behind.
    const testpaths::FileSizeLimit limit(64 * 1024);
    EXPECT_FALSE(Write());
  }
  EXPECT_EQ(Contents(target_), "the file from before\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch_.Path()), fs::directory_iterator()), 1);
}

}  // namespace
