// The text point readers: what a number may be, the line parsers of XYZ and PTS files, the line
// reader, and whole files, the corpus's own among them.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/hostctl.h"
#include "import/text/line_reader.h"
#include "import/text/load_text_point_file.h"
#include "import/text/text_numbers.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

// ---- numbers ----

struct NumberCase {
  // The characters handed to the reader; the range ends at the string's size, so the terminating
  // zero is never part of it.
  std::string text;
  std::optional<double> value;  // nothing: not a number
  // How far the cursor moves, leading blanks included: " \t 7 8" gives 4, three blanks and the 7,
  // stopping before the space ahead of 8.
  size_t consumed = 0;
};

// The table fixes the decimal grammar: blanks are spaces and tabs only ("\r1" fails), one optional
// sign, digits with an optional point that needs a digit beside it ("." and "-.e1" fail), and an
// exponent taken only when digits follow it, so "1e+" stops after the 1 and "1e2.5" after "1e2".
// Results too small underflow to zero and are accepted; results too large, and words such as inf,
// are rejected.
TEST(TextNumbersTest, DecimalsAreSignedDigitsWithPointAndExponent) {
  for (const NumberCase& c : std::vector<NumberCase>{
           {"1.5", 1.5, 3},
           {"-2", -2.0, 2},
           {"+3", 3.0, 2},
           {" \t 7 8", 7.0, 4},
           {".5", 0.5, 2},
           {"-.25x", -0.25, 4},
           {"5.", 5.0, 2},
           {"1e3", 1000.0, 3},
           {"2.5E-02", 0.025, 7},
           {"1e", 1.0, 1},
           {"1e+", 1.0, 1},
           {"12abc", 12.0, 2},
           {"0x10", 0.0, 1},
           {"1,5", 1.0, 1},
           {"1e-999", 0.0, 6},
           {"0.000000000000000000000000000000000001e-300", 0.0, 43},
           {"-1e-400", 0.0, 7},
           {"1e999", std::nullopt},
           {"123456789e305", std::nullopt},
           {"inf", std::nullopt},
           {"-nan", std::nullopt},
           {"infinity", std::nullopt},
           {".", std::nullopt},
           {"-", std::nullopt},
           {"+-1", std::nullopt},
           {"--1", std::nullopt},
           {"", std::nullopt},
           {"   ", std::nullopt},
           {"\r1", std::nullopt},
           {",1", std::nullopt},
           {"\t-1.5e+2,7", -150.0, 8},
           {"+.5\r", 0.5, 3},
           {"5.\r", 5.0, 2},
           {"1.e2 3", 100.0, 4},
           {"1e2.5", 100.0, 3},
           {"-0", -0.0, 2},
           {"007.50", 7.5, 6},
           {"12345678901234567890.5", 12345678901234567890.5, 22},
           {"\xB5"
            "1",
            std::nullopt},
           {"\xC9", std::nullopt},
           {"+", std::nullopt},
           {"-.", std::nullopt},
           {"-.e1", std::nullopt},
       }) {
    const Char* cursor = c.text.data();
    // A sentinel: a successful read that left the value unwritten would fail the comparison below.
    double value = -42.0;
    const bool read = ReadDecimal(cursor, c.text.data() + c.text.size(), value);
    EXPECT_EQ(read, c.value.has_value()) << '"' << c.text << '"';
    // Rejected texts check only the result, so where the cursor and the value end up after a
    // failure is left open.
    if (!read || !c.value) continue;
    EXPECT_DOUBLE_EQ(value, *c.value) << '"' << c.text << '"';
    // The pointer difference is the count of characters consumed, compared with the table's third
    // column.
    EXPECT_EQ(static_cast<size_t>(cursor - c.text.data()), c.consumed) << '"' << c.text << '"';
  }
}

// Integers share the blank and sign rules but stop at a point or an exponent ("3.9" reads 3, "1e3"
// reads 1). Digit runs beyond the 64-bit range clamp to INT64_MAX or INT64_MIN and are still
// consumed whole: "9223372036854775808" gives INT64_MAX with 19 characters read.
TEST(TextNumbersTest, IntegersStopAtTheFirstCharacterThatIsNotADigit) {
  struct Case {
    std::string text;
    std::optional<Int64> value;
    size_t consumed = 0;
  };
  for (const Case& c : std::vector<Case>{
           {"42", 42, 2},
           {"  -120", -120, 6},
           {"+7", 7, 2},
           {"3.9", 3, 1},
           {"255abc", 255, 3},
           {"99999999999999999999999", INT64_MAX, 23},
           {"-99999999999999999999999", INT64_MIN, 24},
           {"9223372036854775807", INT64_MAX, 19},
           {"9223372036854775808", INT64_MAX, 19},
           {"-9223372036854775808", INT64_MIN, 20},
           {"-9223372036854775809", INT64_MIN, 20},
           {"18446744073709551616", INT64_MAX, 20},
           {"\t+12,5", 12, 4},
           {"7\r", 7, 1},
           {"-0", 0, 2},
           {"1e3", 1, 1},
           {"\xB5"
            "1",
            std::nullopt},
           {"\xC9", std::nullopt},
           {".5", std::nullopt},
           {"-", std::nullopt},
           {"+-3", std::nullopt},
           {"x", std::nullopt},
           {"", std::nullopt},
       }) {
    const Char* cursor = c.text.data();
    // The same sentinel as in the decimal table.
    Int64 value = -42;
    const bool read = ReadInteger(cursor, c.text.data() + c.text.size(), value);
    EXPECT_EQ(read, c.value.has_value()) << '"' << c.text << '"';
    if (!read || !c.value) continue;
    EXPECT_EQ(value, *c.value) << '"' << c.text << '"';
    EXPECT_EQ(static_cast<size_t>(cursor - c.text.data()), c.consumed) << '"' << c.text << '"';
  }
}

// The end pointer is a hard stop: with the end at offset 3 only "123" is read although "45"
// follows in memory, so a number never runs past a line's end.
TEST(TextNumbersTest, ANumberMustEndBeforeTheLineEnds) {
  const std::string text = "12345";
  const Char* cursor = text.data();
  double value = 0.0;
  ASSERT_TRUE(ReadDecimal(cursor, text.data() + 3, value));
  EXPECT_EQ(value, 123.0);
  cursor = text.data();
  Int64 integer = 0;
  ASSERT_TRUE(ReadInteger(cursor, text.data() + 2, integer));
  EXPECT_EQ(integer, 12);
}

// ---- line parsers ----

enum class Parser { kXyzPoint, kXyzNormal, kXyzCoordinate, kPts };

// Fresh loaders per call, so no format state carries from one line to the next; the record is not
// reset, so fields a parser does not write keep their earlier values.
bool Parse(Parser parser, const std::string& line, ImportPointRecord& record) {
  TextLoader_XYZ xyz;
  TextLoader_PTS pts;
  switch (parser) {
    case Parser::kXyzPoint:
      return xyz.ParsePointLine(line, record);
    case Parser::kXyzNormal:
      return xyz.ParseNormalLine(line, record);
    case Parser::kXyzCoordinate:
      return xyz.ParseCoordinateLine(line, record);
    case Parser::kPts:
      return pts.ParsePointLine(line, record);
  }
  return false;
}

// A point line needs six numbers and ignores what follows them; the nine-number line fails it, its
// fourth number 0.1 being no colour. A normal line needs all nine, a coordinate line three. A PTS
// line takes x y z and an intensity, optionally followed by all three colours; six numbers or a
// lone count fail. Commas are no separators.
TEST(TextParsersTest, LayoutsOfXyzAndPtsLines) {
  struct Case {
    Parser parser;
    std::string line;
    bool accepted;
  };
  for (const Case& c : std::vector<Case>{
           {Parser::kXyzPoint, "1 2 3 4 5 6", true},
           {Parser::kXyzPoint, "1 2 3 4 5 6 trailing text", true},
           {Parser::kXyzPoint, "1 2 3 4 5", false},
           {Parser::kXyzPoint, "1 2 3 0.1 0.2 0.3 255 0 0", false},
           {Parser::kXyzPoint, "1,2,3,4,5,6", false},
           {Parser::kXyzNormal, "1 2 3 0.1 0.2 0.3 255 0 0", true},
           {Parser::kXyzNormal, "1 2 3 0.1 0.2 0.3 255 0", false},
           {Parser::kXyzCoordinate, "1 2 3", true},
           {Parser::kXyzCoordinate, "1 2", false},
           {Parser::kXyzCoordinate, "# comment", false},
           {Parser::kXyzCoordinate, "", false},
           {Parser::kPts, "10", false},
           {Parser::kPts, "1.5 2.5 3.5 -120", true},
           {Parser::kPts, "1 2 3 100 10 20", false},
           {Parser::kPts, "1 2 3 100 10 20 30", true},
           {Parser::kPts, "1 2 3", false},
       }) {
    // A fresh record per case, so no case sees another's fields.
    ImportPointRecord record;
    EXPECT_EQ(Parse(c.parser, c.line, record), c.accepted) << '"' << c.line << '"';
  }
}

// Colours are cut to 16 bits: 65537 becomes 1 and -1 becomes 65535.
TEST(TextParsersTest, ValuesLandInTheirFieldsTruncatedToTheFieldsWidth) {
  ImportPointRecord record;
  ASSERT_TRUE(Parse(Parser::kXyzPoint, "1.5 -2 3e2 255 65537 -1", record));
  EXPECT_EQ(record.x, 1.5);
  EXPECT_EQ(record.y, -2.0);
  EXPECT_EQ(record.z, 300.0);
  EXPECT_EQ(record.r, 255);
  EXPECT_EQ(record.g, 1);
  EXPECT_EQ(record.b, 65535);

  // Reuses the record; the normal parser overwrites every field compared here.
  ASSERT_TRUE(Parse(Parser::kXyzNormal, "1 2 3 0.5 0.25 -1 7 8 9", record));
  EXPECT_EQ(record.nx, 0.5);
  EXPECT_EQ(record.ny, 0.25);
  EXPECT_EQ(record.nz, -1.0);
  EXPECT_EQ(record.b, 9);

  // The coordinate layout sets each colour to 1 and ignores the extra 7 and 8.
  ASSERT_TRUE(Parse(Parser::kXyzCoordinate, "4 5 6 7 8", record));
  EXPECT_EQ(record.x, 4.0);
  EXPECT_EQ(record.r, 1);
  EXPECT_EQ(record.g, 1);
  EXPECT_EQ(record.b, 1);

  ImportPointRecord pts;
  // With only an intensity, the PTS parser copies it into r, g and b cut to 16 bits: -120 gives
  // 65536 - 120 = 65416.
  ASSERT_TRUE(Parse(Parser::kPts, "1.5 2.5 3.5 -120", pts));
  EXPECT_EQ(pts.intensity, -120);
  EXPECT_EQ(pts.r, 65416);
  EXPECT_EQ(pts.g, 65416);
  EXPECT_EQ(pts.b, 65416);
  // 5000000000 exceeds Int32, so only its low 32 bits, 705032704, remain; the explicit colours
  // still follow.
  ASSERT_TRUE(Parse(Parser::kPts, "1 2 3 5000000000 4 5 6", pts));
  EXPECT_EQ(pts.intensity, static_cast<Int32>(5000000000 & 0xFFFFFFFF));
  EXPECT_EQ(pts.r, 4);
}

// Fields are stored one by one as they parse: on "7 8 9 10 x", x to z and r are written before "x"
// fails the line, and g keeps the 0 it started with.
TEST(TextParsersTest, NumbersAreWrittenAsTheyAreReadEvenWhenTheLineFails) {
  ImportPointRecord record;
  EXPECT_FALSE(Parse(Parser::kXyzPoint, "7 8 9 10 x", record));
  EXPECT_EQ(record.x, 7.0);
  EXPECT_EQ(record.z, 9.0);
  EXPECT_EQ(record.r, 10);
  EXPECT_EQ(record.g, 0);
  ImportPointRecord pts;
  // Six PTS numbers: intensity, r and g are written before the missing b fails the line.
  EXPECT_FALSE(Parse(Parser::kPts, "1 2 3 100 10 20", pts));
  EXPECT_EQ(pts.intensity, 100);
  EXPECT_EQ(pts.r, 10);
  EXPECT_EQ(pts.g, 20);
}

// ---- line reader ----

class TextFileTest : public testmodule::LeakCheckedTest {
 protected:
  // Binary mode keeps "\r\n" and zero bytes as written; the temporary stream is closed at the end
  // of the statement, so the file is complete before its path is returned. A second write under
  // the same name replaces the file.
  std::filesystem::path Write(const std::string& name, const std::string& content) {
    const std::filesystem::path path = scratch_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // The directory that every file of a test is written into.
  testpaths::ScratchDir scratch_;
};

// The lines of the file, after the reader told how many to expect: exactly as many for a file within
// one block, an estimate bounded by the file's bytes for a longer one.
std::vector<std::string> Lines(const std::filesystem::path& path) {
  LineReader reader;
  EXPECT_TRUE(reader.Open(path.c_str()));
  // The estimate is taken before any line is read, so for a long file it rests on the first block
  // alone.
  const Int64 expected = reader.ExpectedLines();
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.ReadLine(line))
    lines.emplace_back(line);
  const auto bytes = static_cast<Int64>(std::filesystem::file_size(path));
  // Below one buffer the whole file is the first block, so the estimate must be exact.
  if (bytes < static_cast<Int64>(LineReader::kBufferBytes)) {
    EXPECT_EQ(expected, static_cast<Int64>(lines.size())) << path;
  } else {
    EXPECT_GE(expected, 1) << path;
    // A file of n line feeds has n + 1 lines, so bytes + 1 bounds the estimate of a long file.
    EXPECT_LE(expected, bytes + 1) << path;
  }
  return lines;
}

// Only a line feed ends a line, and a carriage return right before it is dropped; a lone "\r"
// stays in the text, so "a\r\r\n" gives "a\r". A trailing line feed yields a final empty line, an
// empty file one empty line, and zero bytes stay inside lines.
TEST_F(TextFileTest, LinesEndAtLineFeedsWithTheCarriageReturnBeforeThem) {
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  };
  for (const Case& c : std::vector<Case>{
           {"a\nb\n", {"a", "b", ""}},
           {"a\nb", {"a", "b"}},
           {"a\r\nb\r\n", {"a", "b", ""}},
           {"a\rb\r", {"a\rb\r"}},
           {"a\r\r\n", {"a\r", ""}},
           {"", {""}},
           {"\n", {"", ""}},
           {std::string("x\0y\n", 4), {std::string("x\0y", 3), ""}},
       })
    EXPECT_EQ(Lines(Write("lines.txt", c.content)), c.lines);
}

TEST_F(TextFileTest, LinesAcrossTheBufferAndOverlongLines) {
  std::string content;
  // A first line that ends just before the buffer's end, one that crosses it, and an overlong one.
  const size_t buffer = LineReader::kBufferBytes;
  // buffer - 3 letters plus "\r\n" end one byte before the buffer's end, so the next line starts
  // there and crosses into the second block.
  content += std::string(buffer - 3, 'a') + "\r\n";
  content += "1 2 3\r\n";
  // Longer than kMaxLineBytes: the line comes back cut to that length, and its excess is not
  // returned as a further line, since four lines are expected.
  content += std::string(LineReader::kMaxLineBytes + 100, 'b') + "\r\n";
  // No final line feed, so no empty line follows "end".
  content += "end";
  const std::vector<std::string> lines = Lines(Write("long.txt", content));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].size(), buffer - 3);
  EXPECT_EQ(lines[1], "1 2 3");
  EXPECT_EQ(lines[2].size(), LineReader::kMaxLineBytes);
  EXPECT_EQ(lines[3], "end");
}

TEST_F(TextFileTest, FileSizeAndMissingFiles) {
  LineReader reader;
  // A failed Open leaves the reader usable for the next Open.
  EXPECT_FALSE(reader.Open((scratch_ / "missing.xyz").c_str()));
  ASSERT_TRUE(reader.Open(Write("five.xyz", "1 2 3").c_str()));
  // The size comes back as a floating value: five bytes for "1 2 3".
  EXPECT_EQ(reader.GetFileSize(), 5.0);
  std::string_view line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "1 2 3");
}

// ---- whole files ----

struct Loaded {
  // The buffer the loader returns, freed once by the destructor; copying is deleted so it cannot
  // be freed twice.
  ImportPointRecord* records = nullptr;
  // -1 marks a count or state the load never wrote.
  Int32 count = -1;
  LayerSettings settings;
  Int32 formatState = -1;

  Loaded() = default;
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  ~Loaded() { DeleteMem(records); }
};

// Defaults: a large point limit, every line (nth 1) and size 200. The settings are initialised
// before the load, and the loader's formatState is copied afterwards, since it records the layout
// the file was locked to.
void LoadText(Loaded& out, TextLoader& loader, const std::filesystem::path& path, Int32 maxPoints = 100000000,
              Int32 nth = 1, Float64 size = 200.0) {
  InitLayerSettings(out.settings);
  out.records = LoadTextPointFile(loader, Filename(String(path.string())), out.count, size, out.settings,
                                  maxPoints, nth);
  out.formatState = loader.formatState;
}

// The three-number first line locks the coordinate layout; the six-number third line is then read
// as coordinates too, x 7 with colour 1.
TEST_F(TextFileTest, ThreeNumbersLockTheCoordinateLayoutWithColourOne) {
  TextLoader_XYZ loader;
  Loaded out;
  LoadText(out, loader, Write("a.xyz", "1 2 3\n4 5 6\n7 8 9 10 11 12\n"));
  ASSERT_EQ(out.count, 3);
  EXPECT_EQ(out.formatState, kTextFormatCoordinates);
  for (Int32 i = 0; i < 3; ++i) {
    EXPECT_EQ(out.records[i].r, 1);
    EXPECT_EQ(out.records[i].flags, kImportHasColour);
    EXPECT_EQ(out.records[i].classification, 0);
    // A coordinate record carries ny 1.0 beside the colour flag and class 0.
    EXPECT_EQ(out.records[i].ny, 1.0);
  }
  EXPECT_EQ(out.records[2].x, 7.0);
}

TEST_F(TextFileTest, NineNumbersLockTheNormalLayoutUnlessTheSixNumberLayoutTakesThemFirst) {
  {
    TextLoader_XYZ loader;
    Loaded out;
    LoadText(out, loader, Write("n.xyz", "1 2 3 0.1 0.2 0.3 255 128 0\n"));
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(out.formatState, kTextFormatNormals);
    EXPECT_EQ(out.records[0].nx, 0.1);
    EXPECT_EQ(out.records[0].r, 255);
  }
  {
    TextLoader_XYZ loader;
    Loaded out;
    // The normal's components are integers here, so the point layout, which takes six numbers and
    // ignores the rest, accepts the line first.
    LoadText(out, loader, Write("w.xyz", "1 2 3 0 1 0 255 128 0\n1 2 3\n"));
    ASSERT_EQ(out.count, 2);
    // The whole normal is read as r, g and b; the coordinate line then locks the file.
    EXPECT_EQ(out.records[0].r, 0);
    EXPECT_EQ(out.records[0].g, 1);
    EXPECT_EQ(out.formatState, kTextFormatCoordinates);
  }
}

TEST_F(TextFileTest, PtsCountLineIsRejectedAndEveryNthLineCountsItToo) {
  const std::string content = "4\n1 0 0 10\n2 0 0 20\n3 0 0 30\n4 0 0 40\n";
  {
    TextLoader_PTS loader;
    Loaded out;
    LoadText(out, loader, Write("p.pts", content));
    ASSERT_EQ(out.count, 4);
    EXPECT_EQ(out.formatState, kTextFormatUndecided);
    EXPECT_EQ(out.records[3].intensity, 40);
  }
  {
    TextLoader_PTS loader;
    Loaded out;
    LoadText(out, loader, Write("p.pts", content), 100, 2);
    // Lines 0 (the count), 2 and 4.
    ASSERT_EQ(out.count, 2);
    EXPECT_EQ(out.records[0].x, 2.0);
    EXPECT_EQ(out.records[1].x, 4.0);
  }
}

// Heights at or below -9999 are dropped: -9999 and -10000.5 go, -9998.9 stays and sets minZ. With
// maxPoints 1 two records still result, as dropped lines count for nothing and the limit admits
// maxPoints + 1.
TEST_F(TextFileTest, NoDataHeightsAreDroppedAndDoNotCountTowardsTheLimit) {
  TextLoader_XYZ loader;
  Loaded out;
  LoadText(out, loader, Write("nd.xyz", "1 1 -9999\n2 2 2\n3 3 -10000.5\n4 4 -9998.9\n5 5 5\n"), 1);
  ASSERT_EQ(out.count, 2);
  EXPECT_EQ(out.records[0].x, 2.0);
  EXPECT_EQ(out.records[1].x, 4.0);
  EXPECT_DOUBLE_EQ(out.settings.minZ, -9998.9);
}

// maxPoints 0 gives 1 record and 2 gives 3.
TEST_F(TextFileTest, MaxPointsPlusOneRecordsAtMost) {
  for (const Int32 maxPoints : {0, 2}) {
    TextLoader_XYZ loader;
    Loaded out;
    LoadText(out, loader, Write("m.xyz", "1 1 1\n2 2 2\n3 3 3\n4 4 4\n5 5 5\n"), maxPoints);
    EXPECT_EQ(out.count, maxPoints + 1);
  }
}

TEST_F(TextFileTest, SettingsTakeTheBoxAsWrittenWithGeoCodeOne) {
  TextLoader_XYZ loader;
  Loaded out;
  LoadText(out, loader, Write("s.xyz", "10 20 1\n30 60 -2\n"), 100, 1, 100.0);
  const LayerSettings& s = out.settings;
  EXPECT_EQ(s.minX, 10.0);
  EXPECT_EQ(s.maxX, 30.0);
  EXPECT_EQ(s.minY, 20.0);
  EXPECT_EQ(s.maxY, 60.0);
  EXPECT_EQ(s.minZ, -2.0);
  EXPECT_EQ(s.maxZ, 1.0);
  // The half extents hold the box's edges as read, not distances from a centre: halfWidth is maxX
  // and negHalfWidth is minX.
  EXPECT_EQ(s.halfWidth, 30.0);
  EXPECT_EQ(s.negHalfWidth, 10.0);
  EXPECT_EQ(s.halfDepth, 60.0);
  EXPECT_EQ(s.negHalfDepth, 20.0);
  // The aspect of 2 equals the y extent 40 over the x extent 20, and the scale of 5 equals the
  // size 100 over that x extent 20.
  EXPECT_EQ(s.aspect, 2.0);
  EXPECT_EQ(s.scale, 5.0);
  EXPECT_EQ(s.geoCode, 1);
}

// A missing file, an empty one and one whose lines hold commas, semicolons, words or nothing all
// load nothing; geoCode still reads 1 and the last console event reports zero points.
TEST_F(TextFileTest, GarbageMissingAndEmptyFilesGiveNothingAndSayLoadedZero) {
  for (const std::filesystem::path& path : {scratch_ / "missing.xyz", Write("empty.xyz", ""),
                                            Write("garbage.xyz", "x,y,z\n\n# only words\n1;2;3\n")}) {
    TextLoader_XYZ loader;
    // The console is cleared per path so Events() shows only this load.
    hostctl::ClearConsole();
    Loaded out;
    LoadText(out, loader, path);
    EXPECT_EQ(out.records, nullptr) << path;
    EXPECT_EQ(out.count, 0) << path;
    EXPECT_EQ(out.settings.geoCode, 1) << path;
    ASSERT_FALSE(hostctl::Events().empty());
    EXPECT_EQ(hostctl::Events().back().text, "Loaded : 0 Points") << path;
  }
}

// A UTF-8 byte-order mark is passed over. Lines the parsers do not take keep their rules, but the
// user is told on the console how many of the lines that hold text gave no point; blank lines,
// comment lines and the count line of a PTS file are not counted.
TEST_F(TextFileTest, LinesThatGiveNoPointAreToldOnTheConsole) {
  // After the two leading bytes each character is followed by a zero byte, so no parser finds its
  // numbers; the case below expects two text lines, neither read.
  const std::string utf16 = std::string("\xFF\xFE", 2) +
                            std::string(
                                "1\0 \0"
                                "2\0 \0"
                                "3\0\n\0",
                                12) +
                            std::string(
                                "4\0 \0"
                                "5\0 \0"
                                "6\0\n\0",
                                12);
  struct Case {
    const char* what;
    bool pts;
    std::string content;
    Int32 points;
    const char* told;  // the console line's start, nullptr for none
  };
  // Carriage returns alone do not end lines, yet that file is expected to give one point and to be
  // told as three lines with two unread. Each expected text is compared with the whole console
  // line, which ends in the file's path.
  for (const Case& c : std::vector<Case>{
           {"byte-order mark", false,
            "\xEF\xBB\xBF"
            "1 2 3\n4 5 6\n",
            2, nullptr},
           {"byte-order mark of a PTS file", true,
            "\xEF\xBB\xBF"
            "1\n1 2 3 4\n",
            1, nullptr},
           {"line feeds and carriage returns", false, "1 2 3\r\n4 5 6\r\n", 2, nullptr},
           {"blank and comment lines", false, "# x y z\n\n  \t\n1 2 3\n", 1, nullptr},
           {"count line of a PTS file", true, "2\n1 2 3 4\n5 6 7 8\n", 2, nullptr},
           {"UTF-16", false, utf16, 0, "Not read : 2 of 2 lines of "},
           {"decimal commas", false, "1,5 2,5 3,5\n1,0 2,0 3,0\n", 0, "Not read : 2 of 2 lines of "},
           {"carriage returns alone", false, "1 2 3\r4 5 6\r7 8 9\r", 1, "Not read : 2 of 3 lines of "},
           {"one line of words among points", false, "1 2 3\nx y z\n4 5 6\n", 2,
            "Not read : 1 of 3 lines of "},
       }) {
    // The extension follows the layout, and the path written is the one the console line must end
    // with.
    const std::filesystem::path path = Write(c.pts ? "told.pts" : "told.xyz", c.content);
    hostctl::ClearConsole();
    TextLoader_XYZ xyz;
    TextLoader_PTS pts;
    Loaded out;
    // Both loaders are built per case; the cast picks the PTS one through the base reference.
    LoadText(out, c.pts ? static_cast<TextLoader&>(pts) : xyz, path);
    EXPECT_EQ(out.count, c.points) << c.what;
    const std::vector<std::string> lines = hostctl::ConsoleLines();
    if (!c.told) {
      // A file with nothing to tell leaves the console empty; a stray first line shows in the
      // failure message.
      EXPECT_TRUE(lines.empty()) << c.what << ": " << (lines.empty() ? "" : lines[0]);
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_EQ(lines[0], c.told + path.string()) << c.what;
  }
}

// 4000 lines of "i 0 0\n" make 34890 bytes, 30890 of them counted without the line feeds, so
// lastPerMille is 30890 / 34890 * 1000 truncated, 885.
TEST_F(TextFileTest, ProgressByPerMilleOfTheBytesRead) {
  std::string content;
  for (int i = 0; i < 4000; ++i)
    content += std::to_string(i) + " 0 0\n";
  TextLoader_XYZ loader;
  hostctl::ClearConsole();
  Loaded out;
  LoadText(out, loader, Write("p.xyz", content));
  ASSERT_EQ(out.count, 4000);
  std::vector<Int32> bars;
  std::vector<std::string> texts;
  for (const hostctl::ConsoleEvent& e : hostctl::Events()) {
    if (e.kind == hostctl::ConsoleEvent::Kind::StatusBar) bars.push_back(e.value);
    if (e.kind == hostctl::ConsoleEvent::Kind::StatusText) texts.push_back(e.text);
  }
  // One update per per-mille step of the bytes counted, line breaks not counted.
  const double counted = static_cast<double>(content.size() - 4000);
  const auto lastPerMille = static_cast<Int32>(counted / static_cast<double>(content.size()) * 1000.0);
  // More than 800 updates, but at most one per per-mille step from 0 to 885.
  EXPECT_GT(bars.size(), 800u);
  EXPECT_LE(bars.size(), static_cast<size_t>(lastPerMille) + 1);
  EXPECT_EQ(bars.front(), 0);
  // The bar value is the per-mille over ten, a percentage: the last is 885 / 10 = 88.
  EXPECT_EQ(bars.back(), lastPerMille / 10);
  // The text first reports one point loading and finally the total.
  EXPECT_EQ(texts.front(), "Loading : 1 Points");
  EXPECT_EQ(texts.back(), "Loaded : 4000 Points");
}

// 10000 lines, yet the failed growth stops the load at 1024, the records of the first block, which
// are returned instead of nothing.
TEST_F(TextFileTest, AFailedGrowthEndsTheFileWithTheRecordsSoFar) {
  std::string content;
  for (int i = 0; i < 10000; ++i)
    content += "1 2 3\n";
  TextLoader_XYZ loader;
  // The path copy and the line buffer come first, then the first records block; its growth fails.
  hostctl::FailAllocations(3);
  Loaded out;
  LoadText(out, loader, Write("g.xyz", content));
  // Cleared right after the load, so the Loaded destructor and later tests allocate normally.
  hostctl::ClearAllocationFailures();
  EXPECT_EQ(out.count, 1024);
}

// The arrays are sized from the file's first block; a file whose later lines are shorter or longer
// than its first block's still gives every point, and the layer keeps just its points.
TEST_F(TextFileTest, LayerArraysHoldEveryPointWhereTheFirstBlockMisleadsTheEstimate) {
  // Each comment line is 4002 bytes; the sparse start holds only these past the first block, so
  // its estimate sees few lines.
  const std::string longComment = "#" + std::string(4000, '-') + "\n";
  const std::string longPoint = "1 2 3 4 5 6" + std::string(4000, ' ') + "\n";
  std::string sparseStart;  // few lines in the first block, many short ones after it
  while (sparseStart.size() < LineReader::kBufferBytes + 4096)
    sparseStart += longComment;
  std::string denseStart;  // many short lines in the first block, few long ones after it
  while (denseStart.size() < LineReader::kBufferBytes + 4096)
    denseStart += "7 8 9\n";
  struct Case {
    std::string name;
    std::string content;
    Int32 points;
  };
  // The point counts are filled in once the tails are appended.
  std::vector<Case> cases = {{"sparse.xyz", sparseStart, 0}, {"dense.xyz", denseStart, 0}};
  for (int i = 0; i < 300000; ++i)
    cases[0].content += std::to_string(i) + " 2 3\n";
  for (int i = 0; i < 2000; ++i)
    cases[1].content += longPoint;
  cases[0].points = 300000;
  // denseStart is built from whole 6-byte lines, so its size over 6 counts them, plus the 2000
  // long points read as coordinates.
  cases[1].points = static_cast<Int32>((denseStart.size() / 6) + 2000);
  for (const Case& c : cases) {
    TextLoader_XYZ loader;
    LayerBuildRecord build;
    InitLayerSettings(build.settings);
    LoadTextPointFileIntoLayer(loader, Filename(String(Write(c.name, c.content).string())), 200.0, 100000000,
                               1, build);
    ASSERT_EQ(build.count, c.points) << c.name;
    // Host axes: x, z, y.
    const Vector& last = build.positions[build.count - 1];
    EXPECT_EQ(last.x, c.name == "sparse.xyz" ? 299999.0 : 1.0) << c.name;
    EXPECT_EQ(last.y, 3.0) << c.name;
    EXPECT_EQ(last.z, 2.0) << c.name;
    EXPECT_TRUE(build.box.valid) << c.name;
  }
}

// ---- the corpus's text files ----

struct CorpusText {
  const char* file;
  bool pts;
  Int32 count;
  Int32 formatState;
  // The box as x, y, z, compared with the settings' limits; empty for files expected to give no
  // point.
  std::vector<double> min, max;
};

// Each corpus file loads through the loader its extension calls for, and its count, final state
// and box are compared.
TEST_F(TextFileTest, CorpusTextFilesLoadAsTheParsersDefine) {
  const std::vector<CorpusText> cases = {
      {"pdal/gdal/data.xyz",
       false,
       400,
       kTextFormatCoordinates,
       {440750, 3750150, 74},
       {441890, 3751290, 255}},
      {"threejs/helix_201.xyz",
       false,
       201,
       kTextFormatCoordinates,
       {-2.656429, -2.897469, -2.873479},
       {3, 2.897469, 2.873479}},
      // The header line is passed over; "x y z intensity" is read as coordinates.
      {"pdal/text/crlf_test2.txt",
       false,
       10,
       kTextFormatCoordinates,
       {289814.15, 4320978.61, 170.58},
       {289818.5, 4320980.59, 170.76}},
      // Numbers separated by commas are no line of any layout.
      {"pdal/text/crlf_test.txt", false, 0, kTextFormatUndecided, {}, {}},
      {"pdal/pts/autzen.pts",
       true,
       10,
       kTextFormatUndecided,
       {636102.840012, 848968.800003, 427.919998},
       {636126.400009, 849345.199997, 512.139999}},
      {"pdal/pts/test.pts",
       true,
       19,
       kTextFormatUndecided,
       {-25.050461, -24.533554, -2.000961},
       {3.980972, -2.006119, -0.010086}},
      {"pdal/pts/site_56_8.pts",
       true,
       8,
       kTextFormatUndecided,
       {6691.250667, 17.347517, -14.709473},
       {6728.512429, 45.710979, 1203.033447}},
      // A PTS line needs an intensity: x y z lines are no points.
      {"pdal/pts/bunny_8.pts", true, 0, kTextFormatUndecided, {}, {}},
  };
  for (const CorpusText& c : cases) {
    TextLoader_XYZ xyz;
    TextLoader_PTS pts;
    TextLoader& loader = c.pts ? static_cast<TextLoader&>(pts) : xyz;
    Loaded out;
    LoadText(out, loader, testpaths::ExternalFile(c.file));
    ASSERT_EQ(out.count, c.count) << c.file;
    EXPECT_EQ(out.formatState, c.formatState) << c.file;
    // Files with no point give no buffer, and their empty min and max are never indexed.
    if (c.count == 0) {
      EXPECT_EQ(out.records, nullptr) << c.file;
      continue;
    }
    EXPECT_DOUBLE_EQ(out.settings.minX, c.min[0]) << c.file;
    EXPECT_DOUBLE_EQ(out.settings.minY, c.min[1]) << c.file;
    EXPECT_DOUBLE_EQ(out.settings.minZ, c.min[2]) << c.file;
    EXPECT_DOUBLE_EQ(out.settings.maxX, c.max[0]) << c.file;
    EXPECT_DOUBLE_EQ(out.settings.maxY, c.max[1]) << c.file;
    EXPECT_DOUBLE_EQ(out.settings.maxZ, c.max[2]) << c.file;
  }
}

// autzen's first line carries its own colours, 52 70 64, beside a negative intensity; site_56_8's
// does not, so its intensity of -255 is copied into r cut to 16 bits, 65281.
TEST_F(TextFileTest, CorpusPtsColoursAndNegativeIntensities) {
  {
    TextLoader_PTS loader;
    Loaded out;
    LoadText(out, loader, testpaths::ExternalFile("pdal/pts/autzen.pts"));
    ASSERT_EQ(out.count, 10);
    EXPECT_EQ(out.records[0].intensity, -1613);
    EXPECT_EQ(out.records[0].r, 52);
    EXPECT_EQ(out.records[0].g, 70);
    EXPECT_EQ(out.records[0].b, 64);
  }
  {
    TextLoader_PTS loader;
    Loaded out;
    LoadText(out, loader, testpaths::ExternalFile("pdal/pts/site_56_8.pts"));
    ASSERT_EQ(out.count, 8);
    EXPECT_EQ(out.records[0].intensity, -255);
    EXPECT_EQ(out.records[0].r, 65281);
  }
}

}  // namespace
