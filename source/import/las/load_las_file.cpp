#include "import/las/load_las_file.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "import/las/geo_key_code.h"
#include "import/las/las_chunked_decode.h"
#include "import/las/las_point_import.h"
#include "import/las/las_point_reader.h"
#include "import/las/las_progress.h"
#include "import/reader_extents.h"
#include "module/release.h"

namespace {

constexpr UInt16 kWgs84Datum = 6326;
constexpr UInt16 kWgs84 = 4326;
constexpr UInt16 kNoGeographicReference = 1;
constexpr Int64 kMostRecords = std::numeric_limits<Int32>::max();

// The most records the reader can keep: never more than the considered points, maxPoints + 1 or what
// the file's bytes can hold (a header count larger than the file must not size the array).
Int64 RecordLimit(UInt64 headerCount, Int32 maxPoints, Int32 nth) {
  const UInt64 considered =
      headerCount / static_cast<UInt64>(nth) + (headerCount % static_cast<UInt64>(nth) != 0);
  const UInt64 limit = std::min<UInt64>(considered, static_cast<UInt64>(std::max(maxPoints, 0)) + 1);
  return static_cast<Int64>(std::min<UInt64>(limit, kMostRecords));
}

// A record array that starts at the size the file can back and grows only as points arrive.
class RecordArray {
 public:
  RecordArray() = default;
  RecordArray(const RecordArray&) = delete;
  RecordArray& operator=(const RecordArray&) = delete;
  ~RecordArray() { DeleteMem(records_); }

  Bool Allocate(Int64 capacity, Int64 limit) {
    limit_ = limit;
    capacity_ = std::max<Int64>(std::min(capacity, limit), 1);
    records_ = NewMem<ImportPointRecord>(capacity_);
    return records_ != nullptr;
  }
  // Makes room for one more record after count; false when the limit is reached or memory is out.
  Bool Reserve(Int64 count) {
    if (count < capacity_) return true;
    if (capacity_ >= limit_) return false;
    const Int64 grown = std::min(limit_, capacity_ + std::max<Int64>(capacity_ / 2, 1024));
    ImportPointRecord* const bigger = ReallocMem(records_, grown);
    if (!bigger) return false;
    records_ = bigger;
    capacity_ = grown;
    return true;
  }
  Int64 Capacity() const { return capacity_; }
  ImportPointRecord* Get() { return records_; }
  ImportPointRecord* Release() { return std::exchange(records_, nullptr); }

 private:
  ImportPointRecord* records_ = nullptr;
  Int64 capacity_ = 0;
  Int64 limit_ = 0;
};

// Reads the points in file order, every nth one considered, until the file ends, a read fails, more
// than maxPoints records are kept or the array cannot take another one.
LasTally ReadSequentially(LasPointReader& reader, Bool earthCentred, Int32 maxPoints, Int32 nth,
                          RecordArray& records, LasProgress& progress) {
  LasTally tally;
  LasPoint point;
  const UInt64 count = reader.GetPointCount();
  for (UInt64 i = 0; i < count; ++i) {
    if (!reader.ReadPoint(point)) break;
    if (i % static_cast<UInt64>(nth) != 0) continue;
    if (tally.kept > maxPoints || !records.Reserve(tally.kept)) break;
    if (!ConsiderLasPoint(point, earthCentred, records.Get()[tally.kept], tally)) continue;
    progress.Kept(tally.kept);
    if (tally.kept >= kMostRecords) break;
  }
  return tally;
}

UInt16 LayerGeoCode(const BaseObject* ancestor, UInt16 fileCode) {
  if constexpr (release::kLasGeoCodeBelowGeoReference) {
    if (ancestor && (fileCode == kWgs84Datum || fileCode == kWgs84)) return fileCode;
  }
  return kNoGeographicReference;
}

void WriteExtents(const LasTally& tally, Float64 size, LayerSettings& settings) {
  const Vector min = tally.box.valid ? tally.box.min : Vector(kMaxFloat) * kLasPositionFactor;
  const Vector max = tally.box.valid ? tally.box.max : Vector(-kMaxFloat) * kLasPositionFactor;
  WriteReaderExtents(settings, min, max, size);
}

// 8-bit colour files are widened by 255 (so 255 becomes 65025).
void WidenEightBitColours(ImportPointRecord* records, Int64 count) {
  for (Int64 i = 0; i < count; ++i) {
    records[i].r = static_cast<UInt16>(records[i].r * 255);
    records[i].g = static_cast<UInt16>(records[i].g * 255);
    records[i].b = static_cast<UInt16>(records[i].b * 255);
  }
}

}  // namespace

ImportPointRecord* LoadLasFile(const BaseObject* ancestor, const Char* path, Int32& pointCount, Float64 size,
                               LayerSettings& settings, Int32 maxPoints, Int32 nth, UInt16& minClass,
                               UInt16& maxClass, Bool& hasColour, LasDecode decode) {
  if (!path) return nullptr;
  LasPointReader reader;
  if (!reader.Open(path)) return nullptr;
  const UInt16 fileCode = FindGeoCode(reader.GetGeoKeyDirectory());
  settings.geoCode = fileCode;
  const UInt64 headerCount = reader.GetPointCount();
  if (headerCount == 0) return nullptr;
  settings.geoCode = LayerGeoCode(ancestor, fileCode);
  nth = std::max(nth, 1);
  const Bool earthCentred = release::kConvertGeographicToEarthCentred && fileCode == kWgs84Datum;

  RecordArray records;
  const Int64 limit = RecordLimit(headerCount, maxPoints, nth);
  const auto backed =
      static_cast<Int64>(std::min<UInt64>(PointsTheFileCanHold(reader.GetLayout()), kMostRecords));
  if (!records.Allocate(backed, limit)) return nullptr;
  LasTally tally;
  LasProgress progress(headerCount, nth);
  if (decode == LasDecode::kSequential ||
      !DecodeChunksInParallel(path, reader.GetLayout(), headerCount, earthCentred, nth, limit,
                              records.Capacity(), records.Get(), progress, tally))
    tally = ReadSequentially(reader, earthCentred, maxPoints, nth, records, progress);

  pointCount = static_cast<Int32>(tally.kept);
  if (tally.kept == 0 || tally.maxColour == 0) hasColour = false;
  if (tally.kept > 0 && tally.maxColour > 0 && tally.maxColour <= 255)
    WidenEightBitColours(records.Get(), tally.kept);
  minClass = tally.minClass;
  maxClass = tally.maxClass;
  WriteExtents(tally, size, settings);
  StatusClear();
  return records.Release();
}
