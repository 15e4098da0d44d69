// Where a point reader puts the points it keeps, by index: an array of import records, or straight
// into the three arrays of a layer in transit. The loader takes the second form, which spares it a
// copy of every point: positions are written in the host's axes (x, z, y), colours as the file's
// channel values (the loader scales them and makes them linear once the file is read) and point
// words as the class in the low byte and the record's flags in the high byte.
#pragma once

#include <limits>
#include <utility>

#include "c4d.h"
#include "geometry/bounding_box.h"
#include "import/import_point_record.h"
#include "store/layer_build_record.h"

class KeptPoints {
 public:
  enum class Form { kRecords, kLayer };

  // Never more points than an Int32 counts.
  static constexpr Int64 kMostPoints = std::numeric_limits<Int32>::max();

  // The arrays never grow beyond limit points.
  explicit KeptPoints(Form form, Int64 limit = kMostPoints) : form_(form), limit_(limit) {}
  KeptPoints(const KeptPoints&) = delete;
  KeptPoints& operator=(const KeptPoints&) = delete;
  ~KeptPoints() { Free(); }

  // Sets the limit and makes room for capacity points at once (at least one, at most the limit);
  // false without memory.
  Bool Allocate(Int64 capacity, Int64 limit);
  // Makes room for the point at index count, growing by half the capacity (at least 1024 points);
  // false when the limit is reached or the memory is out.
  Bool Reserve(Int64 count) { return count < capacity_ || Grow(); }
  Int64 Capacity() const { return capacity_; }
  Bool HasArrays() const { return capacity_ > 0; }

  // Writes the point at index (below the capacity). Safe from several threads on distinct indices.
  void Put(Int64 index, const ImportPointRecord& record) {
    if (form_ == Form::kRecords) {
      records_[index] = record;
      return;
    }
    positions_[index] = Vector(record.x, record.z, record.y);
    colours_[index] = Vector32(static_cast<Float32>(record.r), static_cast<Float32>(record.g),
                               static_cast<Float32>(record.b));
    words_[index] = static_cast<UInt16>(record.classification | record.flags << 8);
  }
  // Moves count points from index from down to index to (to <= from).
  void MoveDown(Int64 to, Int64 from, Int64 count);
  // Multiplies every colour channel of the first count points by factor, rounded to a whole number
  // (the products fit 16 bits).
  void ScaleColours(Int64 count, Float64 factor);

  // Hands out the records (kRecords); the caller frees them with DeleteMem.
  ImportPointRecord* ReleaseRecords() { return std::exchange(records_, nullptr); }
  // Hands the arrays, cut to count points, to the build record (kLayer), whose arrays it replaces, with
  // the box of the kept points (given in the file's axes).
  void ReleaseInto(LayerBuildRecord& build, Int32 count, const BoundingBox& box);

 private:
  Bool Grow();
  Bool Resize(Int64 capacity);
  void Free();

  Form form_;
  Int64 limit_;
  Int64 capacity_ = 0;
  ImportPointRecord* records_ = nullptr;
  Vector* positions_ = nullptr;
  Vector32* colours_ = nullptr;
  UInt16* words_ = nullptr;
};
