#include "import/text/load_text_point_file.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "import/every_nth.h"
#include "import/kept_points.h"
#include "import/reader_extents.h"
#include "import/text/line_reader.h"

namespace {

constexpr Float64 kNoDataHeight = -9999.0;

// Per-mille progress of the bytes read; the status changes only when it does.
class TextProgress {
 public:
  explicit TextProgress(Float64 fileSize) : fileSize_(fileSize) {}

  void Show(Float64 bytes, Int64 stored) {
    // Called for every point: a look at the bytes tells whether the share can have changed.
    if (bytes < next_) return;
    const Float64 share = fileSize_ > 0.0 ? std::floor(bytes / fileSize_ * 1000.0) : 0.0;
    const auto perMille = static_cast<Int32>(std::clamp(share, 0.0, 1000.0));
    // A byte less than the next step, so that rounding cannot make the look skip it.
    next_ = static_cast<Float64>(perMille + 1) * fileSize_ / 1000.0 - 1.0;
    if (perMille == last_) return;
    last_ = perMille;
    StatusSetBar(perMille / 10);
    StatusSetText("Loading : " + String::IntToString(stored) + " Points");
  }

 private:
  Float64 fileSize_;
  Int32 last_ = -1;
  Float64 next_ = -1.0;
};

// Tries the parsers the file's layout allows; the first line that a layout of normals or of bare
// coordinates accepts locks the file on that layout.
Bool ParseLine(TextLoader& loader, std::string_view line, ImportPointRecord& record) {
  switch (loader.formatState) {
    case kTextFormatNormals:
      return loader.ParseNormalLine(line, record);
    case kTextFormatCoordinates:
      return loader.ParseCoordinateLine(line, record);
    default:
      break;
  }
  if (loader.ParsePointLine(line, record)) return true;
  if (loader.ParseNormalLine(line, record)) {
    loader.formatState = kTextFormatNormals;
    return true;
  }
  if (loader.ParseCoordinateLine(line, record)) {
    loader.formatState = kTextFormatCoordinates;
    return true;
  }
  return false;
}

void WriteExtents(const MyMinMax& box, Float64 size, LayerSettings& settings) {
  settings.halfWidth = box.maxX;
  settings.negHalfWidth = box.minX;
  settings.halfDepth = box.maxY;
  settings.negHalfDepth = box.minY;
  WriteReaderExtents(settings, Vector(box.minX, box.minY, box.minZ), Vector(box.maxX, box.maxY, box.maxZ),
                     size);
  settings.geoCode = 1;
}

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// What a blank line may hold (zero bytes: what is left of a line break in UTF-16).
constexpr std::string_view kBlank{" \t\r\0", 4};

// The considered lines that hold text, and those of them that no parser took. A line with carriage
// returns inside holds as many lines more (a file whose lines end in carriage returns alone is one
// line to the reader). Blank lines, comment lines (# first) and the count line of a PTS file hold no
// point and are not counted.
struct LineTally {
  Int64 held = 0;
  Int64 unread = 0;

  void Count(std::string_view line, Bool parsed, Bool countLine) {
    const size_t first = line.find_first_not_of(kBlank);
    if (first == std::string_view::npos || line[first] == '#' || (countLine && !parsed)) return;
    const std::string_view text = line.substr(first, line.find_last_not_of(kBlank) + 1 - first);
    const auto lines = 1 + static_cast<Int64>(std::count(text.begin(), text.end(), '\r'));
    held += lines;
    unread += parsed ? lines - 1 : lines;
  }
};

// Reads the lines into points (the loader keeps their box); answers the number of points stored. end
// tells whether the point limit or the memory stopped the read.
Int64 ReadLines(LineReader& reader, TextLoader& loader, Int32 maxPoints, Int32 nth, KeptPoints& points,
                LineTally& tally, ReadEnd& end) {
  TextProgress progress(reader.GetFileSize());
  ImportPointRecord record;  // the parsers fill it line after line
  Float64 bytes = 0.0;
  std::string_view line;
  EveryNth considered(static_cast<UInt64>(nth), 0);
  Int64 stored = 0;
  for (Int64 index = 0; reader.ReadLine(line); ++index) {
    bytes += static_cast<Float64>(line.size());
    if (!considered.Next()) continue;
    if (index == 0 && line.starts_with(kUtf8ByteOrderMark)) line.remove_prefix(kUtf8ByteOrderMark.size());
    const Bool parsed = ParseLine(loader, line, record);
    tally.Count(line, parsed, index == 0 && loader.HasCountLine());
    if (parsed) {
      if (record.z <= kNoDataHeight) continue;
      loader.Add(record.x, record.y, record.z);
      record.flags = kImportHasColour;
      record.classification = 0;
      if (!points.Reserve(stored)) {
        end = ReadEnd::kOutOfMemory;
        return stored;
      }
      points.Put(stored++, record);
      progress.Show(bytes, stored);
    }
    if (stored > maxPoints) {
      end = ReadEnd::kPointLimit;
      return stored;
    }
  }
  return stored;
}

// Tells the user on the console of lines that gave no point (another text encoding, decimal commas,
// lines ended by carriage returns alone).
void ReportUnreadLines(const LineTally& tally, const String& path) {
  if (tally.unread == 0) return;
  GePrint("Not read : " + String::IntToString(tally.unread) + " of " + String::IntToString(tally.held) +
          " lines of " + path);
}

// The points a file is expected to give, never more than it can: one for each line considered (as the
// first block of the file tells), one for each six bytes (the shortest line with a point, "1 2 3" and
// its line feed; the last line needs no line feed), and at most maxPoints + 1.
Int64 ExpectedPointsOfFile(LineReader& reader, Int32 maxPoints, Int32 nth) {
  const auto byBytes = static_cast<Int64>(reader.GetFileSize() + 1.0) / 6;
  const Int64 byLines = (reader.ExpectedLines() + nth - 1) / nth;
  return std::min({byLines, byBytes, Int64(std::max(maxPoints, 0)) + 1, KeptPoints::kMostPoints});
}

// The box of the points the loader read, in a form the layer takes.
BoundingBox BoxOf(const MyMinMax& read) {
  BoundingBox box;
  if (!read.valid) return box;
  box.Grow(Vector(read.minX, read.minY, read.minZ));
  box.Grow(Vector(read.maxX, read.maxY, read.maxZ));
  return box;
}

// How the reading of a file that opened ended: a file of which no line gave a point, but some line
// held text, is no point file of this kind.
ReadEnd EndOfLines(ReadEnd end, Int64 stored, const LineTally& tally) {
  return end == ReadEnd::kWhole && stored == 0 && tally.unread > 0 ? ReadEnd::kNotAPointFile : end;
}

// Reads the file into points; answers the number stored and tells in outcome how the reading ended.
// sizeByLines: the points get arrays for the points the file is expected to give before the first
// line is read, instead of growing from a small start as they arrive (they still grow when the file
// gives more).
Int64 ReadTextFile(TextLoader& loader, const Filename& name, Float64 size, LayerSettings& settings,
                   Int32 maxPoints, Int32 nth, KeptPoints& points, Bool sizeByLines, ReadOutcome& outcome) {
  StatusClear();
  loader.Reset();
  loader.formatState = kTextFormatUndecided;
  Int64 stored = 0;
  LineReader reader;
  Char* path = name.GetString().GetCStringCopy(STRINGENCODING::XBIT);
  nth = std::max(nth, 1);
  outcome = {ReadEnd::kCannotOpen};
  if (path && reader.Open(path)) {
    // Without the arrays' size the points grow as they arrive.
    if (sizeByLines) points.Allocate(ExpectedPointsOfFile(reader, maxPoints, nth), KeptPoints::kMostPoints);
    LineTally tally;
    ReadEnd end = ReadEnd::kWhole;
    stored = ReadLines(reader, loader, maxPoints, nth, points, tally, end);
    outcome = {EndOfLines(end, stored, tally)};
    ReportUnreadLines(tally, name.GetString());
  }
  DeleteMem(path);
  WriteExtents(loader, size, settings);
  reader.Close();
  StatusClear();
  StatusSetText("Loaded : " + String::IntToString(stored) + " Points");
  return stored;
}

}  // namespace

ImportPointRecord* LoadTextPointFile(TextLoader& loader, const Filename& name, Int32& pointCount,
                                     Float64 size, LayerSettings& settings, Int32 maxPoints, Int32 nth) {
  KeptPoints points(KeptPoints::Form::kRecords);
  ReadOutcome outcome;
  pointCount =
      static_cast<Int32>(ReadTextFile(loader, name, size, settings, maxPoints, nth, points, false, outcome));
  return pointCount > 0 ? points.ReleaseRecords() : nullptr;
}

void LoadTextPointFileIntoLayer(TextLoader& loader, const Filename& name, Float64 size, Int32 maxPoints,
                                Int32 nth, LayerBuildRecord& build, ReadOutcome* outcome) {
  KeptPoints points(KeptPoints::Form::kLayer);
  ReadOutcome ended;
  const Int64 stored = ReadTextFile(loader, name, size, build.settings, maxPoints, nth, points, true, ended);
  if (outcome) *outcome = ended;
  points.ReleaseInto(build, static_cast<Int32>(stored), BoxOf(loader));
}
