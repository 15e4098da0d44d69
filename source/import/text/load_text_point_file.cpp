#include "import/text/load_text_point_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "import/reader_extents.h"
#include "import/text/line_reader.h"

namespace {

constexpr Float64 kNoDataHeight = -9999.0;
constexpr Int64 kMostRecords = std::numeric_limits<Int32>::max();

// Records appended one at a time; the array grows by half its size.
class GrowingRecords {
 public:
  GrowingRecords() = default;
  GrowingRecords(const GrowingRecords&) = delete;
  GrowingRecords& operator=(const GrowingRecords&) = delete;
  ~GrowingRecords() { DeleteMem(records_); }

  // False when the array cannot grow.
  Bool Append(const ImportPointRecord& record) {
    if (count_ == capacity_ && !Grow()) return false;
    records_[count_++] = record;
    return true;
  }
  Int64 Count() const { return count_; }
  ImportPointRecord* Release() { return std::exchange(records_, nullptr); }

 private:
  Bool Grow() {
    if (capacity_ >= kMostRecords) return false;
    const Int64 grown = std::min(kMostRecords, capacity_ + std::max<Int64>(capacity_ / 2, 1024));
    ImportPointRecord* const bigger =
        records_ ? ReallocMem(records_, grown) : NewMem<ImportPointRecord>(grown);
    if (!bigger) return false;
    records_ = bigger;
    capacity_ = grown;
    return true;
  }

  ImportPointRecord* records_ = nullptr;
  Int64 count_ = 0;
  Int64 capacity_ = 0;
};

// Per-mille progress of the bytes read; the status changes only when it does.
class TextProgress {
 public:
  explicit TextProgress(Float64 fileSize) : fileSize_(fileSize) {}

  void Show(Float64 bytes, Int64 stored) {
    const Float64 share = fileSize_ > 0.0 ? std::floor(bytes / fileSize_ * 1000.0) : 0.0;
    const auto perMille = static_cast<Int32>(std::clamp(share, 0.0, 1000.0));
    if (perMille == last_) return;
    last_ = perMille;
    StatusSetBar(perMille / 10);
    StatusSetText("Loading : " + String::IntToString(stored) + " Points");
  }

 private:
  Float64 fileSize_;
  Int32 last_ = -1;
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

void ReadLines(LineReader& reader, TextLoader& loader, Int32 maxPoints, Int32 nth, GrowingRecords& records) {
  TextProgress progress(reader.GetFileSize());
  ImportPointRecord record;  // the parsers fill it line after line
  Float64 bytes = 0.0;
  std::string_view line;
  for (Int64 index = 0; reader.ReadLine(line); ++index) {
    bytes += static_cast<Float64>(line.size());
    if (index % nth != 0) continue;
    if (ParseLine(loader, line, record)) {
      if (record.z <= kNoDataHeight) continue;
      loader.Add(record.x, record.y, record.z);
      record.flags = kImportHasColour;
      record.classification = 0;
      if (!records.Append(record)) return;
      progress.Show(bytes, records.Count());
    }
    if (records.Count() > maxPoints) return;
  }
}

}  // namespace

ImportPointRecord* LoadTextPointFile(TextLoader& loader, const Filename& name, Int32& pointCount,
                                     Float64 size, LayerSettings& settings, Int32 maxPoints, Int32 nth) {
  pointCount = 0;
  StatusClear();
  loader.Reset();
  loader.formatState = kTextFormatUndecided;
  GrowingRecords records;
  LineReader reader;
  Char* path = name.GetString().GetCStringCopy(STRINGENCODING::XBIT);
  if (path && reader.Open(path)) ReadLines(reader, loader, maxPoints, std::max(nth, 1), records);
  DeleteMem(path);
  WriteExtents(loader, size, settings);
  pointCount = static_cast<Int32>(records.Count());
  reader.Close();
  StatusClear();
  StatusSetText("Loaded : " + String::IntToString(pointCount) + " Points");
  return pointCount > 0 ? records.Release() : nullptr;
}
