// The export button: the dialog, the points the object shows in world space with the display's
// effects, the formats, the decimation, the hidden points' corners, the date, the status bar, and
// reading the exported files back with the plug-in's own importer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export/export_point_cloud.h"
#include "file_size_limit.h"
#include "host/hostctl.h"
#include "las_load.h"
#include "las_read_back.h"
#include "object/object_parameters.h"
#include "store/store_layer.h"
#include "store_fixture.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

using testpaths::ReadLines;

class ExportTest : public StoreTest {
 protected:
  // Pins the host clock so the header's creation day and year can be checked; TearDown releases it
  // before the base teardown.
  void SetUp() override {
    StoreTest::SetUp();
    hostctl::SetDate(DateTime{2024, 3, 1, 12, 0, 0});
  }
  void TearDown() override {
    hostctl::SetDate(std::nullopt);
    StoreTest::TearDown();
  }

  // An object whose record holds one layer of class 0 with the points and their linear colours.
  BaseObject* AddCloudWithPoints(const std::vector<Vector>& positions, const std::vector<Vector32>& colours) {
    // Keeps the object in op_, which Data, Export and the checks work on; the record key is 5.
    op_ = StoreTest::AddCloudWithPoints(document_, 5, positions, colours);
    return op_;
  }

  // A line of n points along x, with a height that varies and greys that vary.
  BaseObject* AddLine(Int32 n) {
    // Point i sits at (10i, 2·(i mod 5), −3i), so heights cycle 0, 2, 4, 6, 8 and every fifth
    // point from point 0 on has height 0; its colour is (i/n, 0.5, 1 − i/n).
    std::vector<Vector> positions;
    std::vector<Vector32> colours;
    for (Int32 i = 0; i < n; ++i) {
      positions.emplace_back(i * 10.0, (i % 5) * 2.0, -i * 3.0);
      const auto grey = static_cast<Float32>(i) / static_cast<Float32>(n);
      colours.emplace_back(grey, 0.5f, 1.0f - grey);
    }
    return AddCloudWithPoints(positions, colours);
  }

  BaseContainer& Data() { return *op_->GetDataInstance(); }

  // Band and radius wide enough for every point.
  void ShowEveryPoint() {
    Data().SetFloat(objparam::kHeightClipLow, -1.0);
    Data().SetFloat(objparam::kHeightClipHigh, 2.0);
    Data().SetFloat(objparam::kClipRadiusFactor, 1e9);
  }

  // Answers the dialog with the path and presses export.
  void Export(const fs::path& path, Int32 format) {
    Data().SetInt32(objparam::kExportFormat, format);
    hostctl::QueueFileDialogAnswer(path.string());
    // Clearing the console leaves in Events only what this export reports, which the tests compare
    // as a whole.
    hostctl::ClearConsole();
    ExportPointCloud(op_, document_);
  }

  // Only status texts are collected; status clears are skipped.
  static std::vector<std::string> StatusTexts() {
    std::vector<std::string> texts;
    for (const hostctl::ConsoleEvent& e : hostctl::Events())
      if (e.kind == hostctl::ConsoleEvent::Kind::StatusText) texts.push_back(e.text);
    return texts;
  }

  testpaths::ScratchDir scratch_;
  BaseObject* op_ = nullptr;
};

TEST_F(ExportTest, AsksWhereToSaveWithTheFormatsSuffix) {
  AddLine(10);
  ShowEveryPoint();
  struct Case {
    Int32 format;
    const char* suffix;
  };
  // Formats 0 and 7 both force las, so the second writes cloud.las again; 2 gives laz and 10 gives
  // asc.
  const Case cases[] = {{0, "las"}, {2, "laz"}, {10, "asc"}, {7, "las"}};
  for (const Case& c : cases) {
    // Cleared for each case, so exactly one dialog call per export is counted.
    hostctl::ClearDialogs();
    Export(scratch_ / "cloud", c.format);
    ASSERT_EQ(hostctl::FileDialogCalls().size(), 1u);
    const hostctl::FileDialogCall& call = hostctl::FileDialogCalls()[0];
    EXPECT_EQ(call.title, "Where would you like to save to?");
    EXPECT_EQ(call.type, FILESELECTTYPE::ANYTHING);
    EXPECT_EQ(call.flags, FILESELECT::SAVE);
    EXPECT_EQ(call.forcedSuffix, c.suffix);
  }
  EXPECT_TRUE(fs::exists(scratch_ / "cloud.las"));
  EXPECT_TRUE(fs::exists(scratch_ / "cloud.laz"));
  EXPECT_TRUE(fs::exists(scratch_ / "cloud.asc"));
}

TEST_F(ExportTest, WritesAndReportsWhereItSaved) {
  AddLine(10);
  ShowEveryPoint();
  Export(scratch_ / "cloud.laz", 2);
  // Exactly one status text, and a status clear comes first.
  EXPECT_EQ(StatusTexts(), std::vector<std::string>{"Saved to : " + (scratch_ / "cloud.laz").string()});
  EXPECT_EQ(hostctl::Events().front().kind, hostctl::ConsoleEvent::Kind::StatusClear);
  const std::optional<lastest::ReadBack> back = lastest::Read(scratch_ / "cloud.laz");
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->compressed);
  EXPECT_EQ(back->points.size(), 10u);
  EXPECT_EQ(back->header.file_creation_day, 61) << "March 1 of a leap year";
  EXPECT_EQ(back->header.file_creation_year, 2024);
}

TEST_F(ExportTest, ACancelledDialogOrACloudWithoutPointsWritesNothing) {
  AddLine(10);
  Data().SetInt32(objparam::kExportFormat, 0);
  // No answer is queued, so the dialog is counted but no console event follows.
  hostctl::ClearConsole();
  ExportPointCloud(op_, document_);
  EXPECT_TRUE(hostctl::Events().empty()) << "the status bar is left alone";
  EXPECT_EQ(hostctl::FileDialogCalls().size(), 1u);

  // An object keyed 77 with an empty record writes no file and reports nothing, even with a path
  // answered.
  BaseObject* empty = AddObject(document_, 77);
  AddCloudRecord(Store(document_), 77);
  hostctl::QueueFileDialogAnswer((scratch_ / "empty.las").string());
  ExportPointCloud(empty, document_);
  EXPECT_TRUE(hostctl::Events().empty());
  EXPECT_TRUE(fs::is_empty(scratch_.Path()));
}

TEST_F(ExportTest, FormatsOtherThanLasLazAndAsciiWriteNothing) {
  AddLine(10);
  ShowEveryPoint();
  // Formats 1, 3, 9, 11 and −1 give only the status clear and no file.
  for (const Int32 format : {1, 3, 9, 11, -1}) {
    Export(scratch_ / "cloud.las", format);
    ASSERT_EQ(hostctl::Events().size(), 1u) << format;
    EXPECT_EQ(hostctl::Events()[0].kind, hostctl::ConsoleEvent::Kind::StatusClear);
  }
  EXPECT_TRUE(fs::is_empty(scratch_.Path()));
}

TEST_F(ExportTest, APathThatCannotBeCreatedOnlyClearsTheStatusBar) {
  AddLine(10);
  ShowEveryPoint();
  for (const Int32 format : {0, 2, 10}) {
    // The parent directory does not exist, so none of the three writers can open a file.
    Export(scratch_ / "missing" / "cloud", format);
    ASSERT_EQ(hostctl::Events().size(), 1u) << format;
    EXPECT_EQ(hostctl::Events()[0].kind, hostctl::ConsoleEvent::Kind::StatusClear);
  }
  EXPECT_TRUE(fs::is_empty(scratch_.Path()));
}

TEST_F(ExportTest, AFullDiskEndsTheExportAsFailedWithNothingLeftBehind) {
  AddLine(20000);
  ShowEveryPoint();
  // 20000 points overflow a 16 KiB file limit in every format, and the limit is lifted when its
  // scope ends, before the checks; the export must end with a clear, never report a save, and
  // leave no partial file.
  for (const Int32 format : {0, 2, 10}) {
    {
      const testpaths::FileSizeLimit limit(16 * 1024);
      Export(scratch_ / "cloud", format);
    }
    ASSERT_FALSE(hostctl::Events().empty());
    EXPECT_EQ(hostctl::Events().back().kind, hostctl::ConsoleEvent::Kind::StatusClear) << format;
    for (const std::string& text : StatusTexts())
      EXPECT_FALSE(text.starts_with("Saved to")) << format;
    EXPECT_TRUE(fs::is_empty(scratch_.Path())) << format;
  }
}

TEST_F(ExportTest, DecimationStepFourTakesEveryFourthPointAndAsciiEveryFourthOfThose) {
  AddLine(40);
  ShowEveryPoint();
  Data().SetInt32(objparam::kDecimation, 2);  // step 4
  Export(scratch_ / "cloud.las", 0);
  const std::optional<lastest::ReadBack> back = lastest::Read(scratch_ / "cloud.las");
  ASSERT_TRUE(back);
  // 40 points at step 4 leave 10, at x = 40j.
  ASSERT_EQ(back->points.size(), 10u);
  for (int j = 0; j < 10; ++j)
    EXPECT_NEAR(back->FileX(back->points[j]), j * 40.0, 0.005) << j;
  // ASCII keeps every fourth of those ten, cloud points 0, 16 and 32, so three lines; coordinates
  // are the host's divided by 100 in the order x, z, y, and substr cuts point 32's height 0.04
  // after its first digits.
  Export(scratch_ / "cloud.asc", 10);
  const std::vector<std::string> lines = ReadLines(scratch_ / "cloud.asc");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 6), "0 0 0 ");
  EXPECT_EQ(lines[1].substr(0, 11), "1.6 -0.48 0");  // cloud point 16: (160, 2, -48)
  EXPECT_EQ(lines[2].substr(0, 12), "3.2 -0.96 0.");
}

// The file is planned and written from blocks of the cloud's points: a cloud of several blocks, with
// hidden points in every block and the lowest and highest corners in different blocks, keeps every
// shown point in order and its box.
TEST_F(ExportTest, ACloudOfManyBlocksKeepsItsShownPointsInOrderAndItsCorners) {
  constexpr Int32 kPoints = 1'200'000;
  // 1.2 million points span several blocks; the low band hides every fifth point, leaving 4/5 of
  // them plus two corners.
  AddLine(kPoints);
  Data().SetFloat(objparam::kClipRadiusFactor, 1e9);
  Data().SetFloat(objparam::kHeightClipLow, 0.1);  // the band starts above height 0 and hides it
  Export(scratch_ / "cloud.laz", 2);
  const std::optional<lastest::ReadBack> back = lastest::Read(scratch_ / "cloud.laz");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->points.size(), size_t{kPoints} / 5 * 4 + 2);
  size_t at = 0;
  // Shown points must come in cloud order, with x = 10i and file z equal to the host height.
  for (Int32 i = 0; i < kPoints; ++i) {
    if (i % 5 == 0) continue;
    const lastest::ReadPoint& p = back->points[at++];
    ASSERT_FALSE(p.synthetic) << i;
    ASSERT_NEAR(back->FileX(p), i * 10.0, 0.005) << i;
    ASSERT_NEAR(back->FileZ(p), (i % 5) * 2.0, 0.005) << i;
  }
  // Low x is 0, which comes from the hidden point 0, so the corners and the header bounds span the
  // hidden points too.
  const lastest::ReadPoint& low = back->points[at];
  const lastest::ReadPoint& high = back->points[at + 1];
  EXPECT_TRUE(low.synthetic && high.synthetic);
  EXPECT_NEAR(back->FileX(low), 0.0, 0.005);
  EXPECT_NEAR(back->FileY(low), -(kPoints - 1) * 3.0, 0.005);
  EXPECT_NEAR(back->FileX(high), (kPoints - 1) * 10.0, 0.005);
  EXPECT_NEAR(back->FileZ(high), 8.0, 0.005);
  EXPECT_NEAR(back->header.max_x, (kPoints - 1) * 10.0, 0.005);
  EXPECT_NEAR(back->header.min_y, -(kPoints - 1) * 3.0, 0.005);
}

TEST_F(ExportTest, HiddenPointsGiveCornerPointsAndBoxLines) {
  AddLine(10);
  // A band that starts above the lowest points hides them, as in the view.
  Data().SetFloat(objparam::kClipRadiusFactor, 1e9);
  Data().SetFloat(objparam::kHeightClipLow, 0.1);
  Export(scratch_ / "cloud.las", 0);
  const std::optional<lastest::ReadBack> back = lastest::Read(scratch_ / "cloud.las");
  ASSERT_TRUE(back);
  // Points 0 and 5 have height 0 and fall below the band, leaving 8 points followed by the two
  // corners.
  ASSERT_EQ(back->points.size(), 8u + 2u) << "heights 2, 4, 6, 8 of (0, 2, 4, 6, 8) are kept";
  for (size_t j = 0; j < 8; ++j)
    EXPECT_FALSE(back->points[j].synthetic);
  const lastest::ReadPoint& low = back->points[8];
  const lastest::ReadPoint& high = back->points[9];
  EXPECT_TRUE(low.synthetic && high.synthetic);
  // The low corner is black and sits at file (0, −27, 0): host x 0, host z −3·9 and height 0, the
  // smallest value on each axis.
  EXPECT_EQ(low.rgb[0] + low.rgb[1] + low.rgb[2], 0);
  EXPECT_NEAR(back->FileX(low), 0.0, 1e-6);
  EXPECT_NEAR(back->FileY(low), -27.0, 1e-6);
  EXPECT_NEAR(back->FileZ(low), 0.0, 1e-6);
  EXPECT_NEAR(back->FileX(high), 90.0, 1e-6);
  EXPECT_NEAR(back->FileZ(high), 8.0, 1e-6);

  Export(scratch_ / "cloud.asc", 10);
  const std::vector<std::string> lines = ReadLines(scratch_ / "cloud.asc");
  ASSERT_EQ(lines.size(), 10u);
  // In ASCII each corner carries −1 in every colour channel, with its coordinates divided by 100
  // like the rest.
  EXPECT_EQ(lines[8], "0 -0.27 0 -1 -1 -1");
  EXPECT_EQ(lines[9], "0.9 0 0.08 -1 -1 -1");

  // With every point shown, neither format gets corner points.
  ShowEveryPoint();
  Export(scratch_ / "cloud.las", 0);
  EXPECT_EQ(lastest::Read(scratch_ / "cloud.las")->points.size(), 10u);
  Export(scratch_ / "cloud.asc", 10);
  EXPECT_EQ(ReadLines(scratch_ / "cloud.asc").size(), 10u);
}

TEST_F(ExportTest, AFlatCloudKeepsItsPointsAtTheDefaultSettings) {
  std::vector<Vector> positions;
  // All nine points share height 5, so the cloud has no height extent; with the falloff centre in
  // the grid's middle and a radius factor of 1.01, all nine are still written.
  for (int i = 0; i < 9; ++i)
    positions.emplace_back(i % 3, 5.0, i / 3);
  AddCloudWithPoints(positions, std::vector<Vector32>(9, Vector32(0.2f, 0.4f, 0.6f)));
  Data().SetVector(objparam::kFalloffCentre, Vector(1, 5, 1));
  Data().SetFloat(objparam::kClipRadiusFactor, 1.01);
  Export(scratch_ / "flat.las", 0);
  const std::optional<lastest::ReadBack> back = lastest::Read(scratch_ / "flat.las");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->points.size(), 9u);
}

TEST_F(ExportTest, PositionsAreTakenToWorldSpaceAndTheBoundsHoldEveryWrittenPoint) {
  AddLine(12);
  ShowEveryPoint();
  // The columns map object x to world z, y to y and z to −x, with offset (1000, −50, 20); point 3
  // with its height snapped to 3.5 lands at world (1009, −46.5, 50).
  const Matrix rotated(Vector(1000, -50, 20), Vector(0, 0, 1), Vector(0, 1, 0), Vector(-1, 0, 0));
  op_->SetMg(rotated);
  Data().SetFloat(objparam::kQuantizeSize, 7.0);  // quantized points may leave the object's box
  Export(scratch_ / "cloud.laz", 2);
  const std::optional<lastest::ReadBack> back = lastest::Read(scratch_ / "cloud.laz");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->points.size(), 12u);
  const laszip_header_struct& h = back->header;
  // Every written point, quantized ones included, must lie inside the header's box.
  for (const lastest::ReadPoint& p : back->points) {
    EXPECT_GE(back->FileX(p), h.min_x - 1e-9);
    EXPECT_LE(back->FileX(p), h.max_x + 1e-9);
    EXPECT_GE(back->FileY(p), h.min_y - 1e-9);
    EXPECT_LE(back->FileY(p), h.max_y + 1e-9);
    EXPECT_GE(back->FileZ(p), h.min_z - 1e-9);
    EXPECT_LE(back->FileZ(p), h.max_z + 1e-9);
  }
  // Point 3 (30, 6, -9) in world space, its height snapped to 7-unit cells in the object's space.
  const Vector world = rotated * Vector(30, 3.5, -9);
  EXPECT_NEAR(back->FileX(back->points[3]), world.x, 0.005);
  // File y takes world z, and file z takes world y.
  EXPECT_NEAR(back->FileY(back->points[3]), world.z, 0.005);
  EXPECT_NEAR(back->FileZ(back->points[3]), world.y, 0.005);
}

TEST_F(ExportTest, OurImporterReadsTheExportedPointsAndColours) {
  std::vector<Vector> positions;
  std::vector<Vector32> colours;
  for (int i = 0; i < 2000; ++i) {
    // Coordinates in the millions check that precision holds at large offsets; red runs from 0 to
    // 0.99, while green and blue stay fixed.
    positions.emplace_back(7700000.0 + i * 1.37, 40.0 + (i % 17) * 0.25, 1200000.0 - i * 0.71);
    colours.emplace_back(static_cast<Float32>(i % 100) / 100.0f, 0.25f, 0.999f);
  }
  AddCloudWithPoints(positions, colours);
  ShowEveryPoint();
  for (const Int32 format : {0, 2}) {
    const fs::path path = scratch_ / (format == 0 ? "utm.las" : "utm.laz");
    Export(path, format);
    const lastest::Loaded loaded(path);
    ASSERT_TRUE(loaded.Returned());
    ASSERT_EQ(loaded.count, 2000);
    // The importer scales LAS coordinates by 0.01 and keeps the file's axes (host x, z, y).
    for (Int32 i = 0; i < loaded.count; ++i) {
      ASSERT_NEAR(loaded[i].x * 100.0, positions[i].x, 0.005 + 1e-6) << i;
      ASSERT_NEAR(loaded[i].y * 100.0, positions[i].z, 0.005 + 1e-6) << i;
      ASSERT_NEAR(loaded[i].z * 100.0, positions[i].y, 0.005 + 1e-6) << i;
      // The importer's 16-bit channels are sRGB; converted back to linear they must match the
      // stored colours within 1e-4.
      const Vector srgb(loaded[i].r / 65535.0, loaded[i].g / 65535.0, loaded[i].b / 65535.0);
      const Vector linear = TransformColor(srgb, COLORSPACETRANSFORMATION::SRGB_TO_LINEAR);
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR(linear[c], colours[i][c], 1e-4) << i << " channel " << c;
    }
  }
}

TEST_F(ExportTest, ColoursAreTheDisplayedOnesInSrgbTruncated) {
  AddLine(4);
  ShowEveryPoint();
  Data().SetFloat(objparam::kGamma, 2.0);
  Export(scratch_ / "cloud.las", 0);
  const std::optional<lastest::ReadBack> back = lastest::Read(scratch_ / "cloud.las");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->points.size(), 4u);
  // Point 1: linear (0.25, 0.5, 0.75) shown with gamma 2 as (0.5, sqrt 0.5, sqrt 0.75).
  const Vector shown(0.5, std::sqrt(0.5), std::sqrt(0.75));
  // The expected value goes through Vector32, a Float32 product and a truncating cast to UInt16,
  // and must equal the written channel exactly.
  const Vector srgb = TransformColor(Vector(Vector32(shown)), COLORSPACETRANSFORMATION::LINEAR_TO_SRGB);
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(back->points[1].rgb[c], static_cast<UInt16>(static_cast<Float32>(srgb[c]) * 65535.0f)) << c;
}

TEST_F(ExportTest, WithoutMemoryForSizeFactorsEveryPointIsWrittenUnquantized) {
  AddLine(10);  // at the default settings four points would be hidden
  Data().SetFloat(objparam::kQuantizeSize, 7.0);
  ASSERT_NE(document_->GetActiveBaseDraw(), nullptr);
  // Host allocations of the export: the path text, the colours, the positions, the size factors.
  hostctl::FailAllocations(3, 1);
  Export(scratch_ / "cloud.las", 0);
  hostctl::ClearAllocationFailures();
  const std::optional<lastest::ReadBack> back = lastest::Read(scratch_ / "cloud.las");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->points.size(), 10u);
  // Every point comes back as a real point at its own height, so neither hiding nor the 7-unit
  // quantizing was applied.
  for (int j = 0; j < 10; ++j) {
    EXPECT_FALSE(back->points[j].synthetic);
    EXPECT_NEAR(back->FileZ(back->points[j]), (j % 5) * 2.0, 0.005) << j;
  }
}

}  // namespace
