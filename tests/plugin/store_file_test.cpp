// The point store in scene files: the exact order of the written values, which records are written,
// a saved and reloaded scene with every field of every layer, the console lines of the reader, and
// streams that are empty, truncated or damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "store/store_file.h"
#include "store_fixture.h"
#include "store_scenes.h"
#include "test_paths.h"

namespace {

// Every memory stream here is opened and traced with this identifier, so writer, reader and tracer
// agree on it.
constexpr Int32 kIdent = 1039920;
// Counts this large reach far past any stream the tests build.
constexpr Int32 kMaxInt32 = std::numeric_limits<Int32>::max();

// Keeps only each traced value's text, such as "Int32 2" or "Array 7 8 9", so whole streams
// compare as string lists.
std::vector<std::string> Texts(const std::vector<hostctl::TracedValue>& values) {
  std::vector<std::string> texts;
  for (const hostctl::TracedValue& value : values)
    texts.push_back(value.text);
  return texts;
}

template <typename T>
Bool SameElements(const T* a, const T* b, Int32 n) {
  // The n == 0 test keeps memcmp from being handed the null arrays of empty layers.
  return n == 0 || std::memcmp(a, b, static_cast<size_t>(n) * sizeof(T)) == 0;
}

// Every stored field of two layers; the box of a layer written without a valid box comes back valid
// at the origin.
void ExpectSameLayer(const CacheLayer& written, const CacheLayer& read) {
  // ASSERT stops here on a count mismatch, so the comparisons below never read past the shorter
  // arrays.
  ASSERT_EQ(read.count, written.count);
  EXPECT_TRUE(SameElements(written.positions, read.positions, written.count));
  EXPECT_TRUE(SameElements(written.colours, read.colours, written.count));
  EXPECT_TRUE(SameElements(written.pointWords, read.pointWords, written.count));
  EXPECT_TRUE(SameElements(written.spareWords, read.spareWords, written.count));
  if (written.count == 0) return;
  EXPECT_TRUE(read.box.valid);
  EXPECT_EQ(read.box.min, written.box.valid ? written.box.min : Vector());
  EXPECT_EQ(read.box.max, written.box.valid ? written.box.max : Vector());
  EXPECT_EQ(read.reserved, written.reserved);
  const LayerSettings& w = written.settings;
  const LayerSettings& r = read.settings;
  EXPECT_EQ((std::vector<Float64>{r.maxY, r.minX, r.minY, r.maxX, r.minZ, r.maxZ, r.scale, r.aspect}),
            (std::vector<Float64>{w.maxY, w.minX, w.minY, w.maxX, w.minZ, w.maxZ, w.scale, w.aspect}));
  EXPECT_EQ(r.geoCode, w.geoCode);
  // After a read the extents count as not computed, whatever the written layer held.
  EXPECT_FALSE(r.extentsComputed);
  EXPECT_EQ(read.scanFrame.viewMatrix, written.scanFrame.viewMatrix);
  for (size_t corner = 0; corner < 4; ++corner) {
    EXPECT_EQ(read.scanFrame.cornerRays[corner].first, written.scanFrame.cornerRays[corner].first);
    EXPECT_EQ(read.scanFrame.cornerRays[corner].second, written.scanFrame.cornerRays[corner].second);
  }
  // The scan frame's source node is a pointer and comes back null after a read.
  EXPECT_EQ(read.scanFrame.sourceNode, nullptr);
}

void ExpectSameRecord(const CloudRecord& written, const CloudRecord& read) {
  EXPECT_EQ(read.key, written.key);
  // Set and layer counts are asserted before indexing, so the loops stay within both records.
  ASSERT_EQ(read.sets.GetCount(), written.sets.GetCount());
  for (Int s = 0; s < written.sets.GetCount(); ++s) {
    ASSERT_EQ(read.sets[s].layers.GetCount(), written.sets[s].layers.GetCount()) << "set " << s;
    for (Int64 l = 0; l < written.sets[s].layers.GetCount(); ++l) {
      // Names the set and layer in any failure raised inside ExpectSameLayer.
      SCOPED_TRACE("set " + std::to_string(s) + " layer " + std::to_string(l));
      ExpectSameLayer(written.sets[s].layers[l], read.sets[s].layers[l]);
    }
  }
}

class StoreFileTest : public StoreTest {
 protected:
  // The hook's data as written into a stream of its own.
  std::vector<UChar> WriteStore(BaseDocument* document, Bool* written = nullptr) {
    HyperFile out;
    EXPECT_TRUE(out.OpenMemory(kIdent, nullptr));
    out.SetDocument(document);
    // The store is written against the document's data hook, found by its id; a null hook makes
    // Write fail, as the test without a document shows.
    const Bool result = Store(document).Write(document->FindSceneHook(kSparvoDataHookId), &out);
    if (written) *written = result;
    EXPECT_TRUE(out.Close());
    return out.GetMemory();
  }

  // Reads a stream into the document's store.
  static Bool ReadStore(BaseDocument* document, const std::vector<UChar>& bytes, HyperFile* in = nullptr) {
    HyperFile local;
    // A caller-supplied HyperFile outlives the call, so the test can then ask how much of the
    // stream stayed unread.
    HyperFile& hf = in ? *in : local;
    EXPECT_TRUE(hf.OpenMemory(kIdent, &bytes));
    hf.SetDocument(document);
    return Store(document).Read(document->FindSceneHook(kSparvoDataHookId), &hf, 0);
  }

  // A stream made by the given writes.
  static std::vector<UChar> Stream(const std::function<void(HyperFile&)>& write) {
    // Values written here need not form a store, which lets the tests hand the reader stray levels
    // and types.
    HyperFile out;
    EXPECT_TRUE(out.OpenMemory(kIdent, nullptr));
    write(out);
    out.Close();
    return out.GetMemory();
  }

  static Filename SceneFile(const testpaths::ScratchDir& folder, const std::string& name) {
    return Filename((folder / name).string());
  }

  BaseDocument* LoadIntoOpenDocument(const Filename& file) {
    String error;
    // Loads objects only and inserts the result among the open documents, so CloseAllDocuments
    // releases it with the others.
    BaseDocument* loaded = LoadDocument(file, SCENEFILTER::OBJECTS, &error);
    EXPECT_NE(loaded, nullptr) << error.GetStdString();
    InsertBaseDocument(loaded);
    return loaded;
  }
};

// ---- the order of the written values ----

TEST_F(StoreFileTest, OneLayerOfThreePointsIsWrittenInTheOrderOfTheTables) {
  // A cloud under key 9 with one layer of three points; the fields changed below get distinct
  // values, so each can be found in the trace.
  BaseObject* op = AddCloud(document_, 9, {2});
  CacheLayer& layer = RecordOf(op)->sets[0].layers[0];
  layer.reserved = {1, 2, 3, 4};
  layer.settings.geoCode = 4326;
  layer.settings.scale = 0.5;
  layer.settings.aspect = 0.25;
  layer.scanFrame.viewMatrix = MatrixMove(Vector(5, 6, 7));
  for (size_t corner = 0; corner < 4; ++corner) {
    layer.scanFrame.cornerRays[corner].first = Vector(static_cast<Float>(corner), 0, 0);
    layer.scanFrame.cornerRays[corner].second = Vector(0, static_cast<Float>(corner), 0);
  }

  // Arrays trace as type, element size and element count: nine 8-byte position coordinates and
  // nine 4-byte colour values for three points, then two arrays of three 2-byte words. After the
  // box come the four reserved values, the eight settings in the order maxY, minX, minY, maxX,
  // minZ, maxZ, scale, aspect, the geo code as UInt16, the view matrix with its offset first, and
  // each corner ray as its first and second vector.
  const std::vector<std::string> expected = {
      "Int32 2",  // level
      "Int32 1",  // records
      "Int32 9",  // key
      "Int32 1",  // sets
      "Int32 1",  // layers
      "Int32 3",  // points
      "Array 7 8 9",   "Array 5 4 9",  "Array 2 2 3",  "Array 2 2 3",
      "Vector 0 1 -2",  // box min
      "Vector 2 5 0",   // box max
      "Float 1",       "Float 2",      "Float 3",      "Float 4",
      "Float 0",  // maxY
      "Float 0",  // minX
      "Float -2",      "Float 2",      "Float 1",      "Float 5",
      "Float 0.5",     "Float 0.25",   "UInt16 4326",  "Matrix 5 6 7 1 0 0 0 1 0 0 0 1",
      "Vector 0 0 0",  "Vector 0 0 0", "Vector 1 0 0", "Vector 0 1 0",
      "Vector 2 0 0",  "Vector 0 2 0", "Vector 3 0 0", "Vector 0 3 0",
  };
  Bool written = false;
  Bool complete = false;
  EXPECT_EQ(Texts(hostctl::TraceValues(WriteStore(document_, &written), kIdent, &complete)), expected);
  EXPECT_TRUE(written);
  EXPECT_TRUE(complete);
}

TEST_F(StoreFileTest, BlankLayerIsWrittenAsItsCountAlone) {
  AddCloud(document_, 4, {layerfixtures::kBlank});
  // A layer of zero points stops after its point count: no arrays, box, settings or scan frame
  // follow.
  const std::vector<std::string> expected = {"Int32 2", "Int32 1", "Int32 4",
                                             "Int32 1", "Int32 1", "Int32 0"};
  const std::vector<UChar> bytes = WriteStore(document_);
  EXPECT_EQ(Texts(hostctl::TraceValues(bytes, kIdent)), expected);

  BaseDocument* other = OpenDocument();
  // The reading document gets an object under key 4, since without point-cloud objects the reader
  // reads nothing.
  AddObject(other, 4);
  ASSERT_TRUE(ReadStore(other, bytes));
  const CloudRecord* read = FindCloudRecord(Store(other), 4);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->sets[0].layers.GetCount(), 1);
  EXPECT_EQ(read->sets[0].layers[0].count, 0);
  EXPECT_EQ(read->sets[0].layers[0].positions, nullptr);
}

TEST_F(StoreFileTest, RecordsThatNoObjectHoldsAreNotWrittenAndNotCounted) {
  storescenes::BuildEveryKindOfStore(document_);
  const std::vector<hostctl::TracedValue> values = hostctl::TraceValues(WriteStore(document_), kIdent);
  // values[1] is the record count, 3, and values[2] the first record's key, 101.
  ASSERT_GE(values.size(), 3u);
  EXPECT_EQ(values[1].text, "Int32 3");
  EXPECT_EQ(values[2].text, "Int32 101");
  const std::vector<std::string> texts = Texts(values);
  // The last two records follow the first one's values: no sets, then one empty set.
  const std::vector<std::string> tail(texts.end() - 5, texts.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Int32 102", "Int32 0", "Int32 103", "Int32 1", "Int32 0"}));
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Int32 104"), 0);
}

// ---- a saved and reloaded scene ----

TEST_F(StoreFileTest, SavedAndReloadedSceneGivesBackEveryFieldOfEveryLayer) {
  storescenes::BuildEveryKindOfStore(document_);
  // Extents are computed on the classed layer before saving; the reload must still give back every
  // stored field, with the extents marked as not computed.
  ComputeLayerExtents(FindCloudRecord(Store(document_), storescenes::kClassedKey)->sets[0].layers[0].settings,
                      50.0);
  const testpaths::ScratchDir folder;
  const Filename file = SceneFile(folder, "every-kind.spvscene");
  String error;
  ASSERT_TRUE(SaveDocument(document_, file, &error)) << error.GetStdString();

  hostctl::ClearConsole();
  BaseDocument* loaded = LoadIntoOpenDocument(file);
  ASSERT_NE(loaded, nullptr);
  // The reader writes two console lines, the second with the number of records it read.
  EXPECT_EQ(hostctl::ConsoleLines(), (std::vector<std::string>{"have sparvo objects", "datahook Read 3"}));
  const CloudRecordArray& records = Store(loaded).GetRecords();
  ASSERT_EQ(records.GetCount(), 3);
  const std::vector<Int32> keys = {storescenes::kClassedKey, storescenes::kWithoutSetsKey,
                                   storescenes::kEmptySetKey};
  // Records come back in the order classed, without sets, empty set, so index i of the loaded
  // array matches key i.
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    ExpectSameRecord(*FindCloudRecord(Store(document_), keys[i]), *records[static_cast<Int>(i)]);
  }
  // The loaded objects reach their records through their keys.
  for (BaseObject* op = loaded->GetFirstObject(); op; op = op->GetNext())
    EXPECT_EQ(RecordOf(op), FindCloudRecord(Store(loaded), PluginData(op).GetDataKey()));
  // The first child of the third top-level object must also reach the classed record, so objects
  // below the top level are linked through their keys too.
  EXPECT_EQ(RecordOf(loaded->GetFirstObject()->GetNext()->GetNext()->GetDown()),
            FindCloudRecord(Store(loaded), storescenes::kClassedKey));
}

TEST_F(StoreFileTest, EmptyStoreWritesLevelTwoAndCountZeroAndReadsBackEmpty) {
  AddObject(document_, 3);  // holds a key without a record
  const std::vector<UChar> bytes = WriteStore(document_);
  EXPECT_EQ(Texts(hostctl::TraceValues(bytes, kIdent)), (std::vector<std::string>{"Int32 2", "Int32 0"}));
  hostctl::ClearConsole();
  BaseDocument* other = OpenDocument();
  AddObject(other, 3);
  EXPECT_TRUE(ReadStore(other, bytes));
  EXPECT_EQ(hostctl::ConsoleLines(), (std::vector<std::string>{"have sparvo objects", "datahook Read 0"}));
  EXPECT_EQ(Store(other).GetRecords().GetCount(), 0);
}

TEST_F(StoreFileTest, WithoutPointCloudObjectsTheStoreIsWrittenEmptyAndNotRead) {
  // A record without any point-cloud object gives the same empty stream as no record at all.
  AddRecord(document_, 1, {0});
  const std::vector<UChar> bytes = WriteStore(document_);
  EXPECT_EQ(Texts(hostctl::TraceValues(bytes, kIdent)), (std::vector<std::string>{"Int32 2", "Int32 0"}));

  BaseObject* op = AddCloud(document_, 2, {0});
  const std::vector<UChar> withRecord = WriteStore(document_);
  // The cloud is freed after writing, and the read goes to a new document without objects.
  BaseObject::Free(op);
  hostctl::ClearConsole();
  HyperFile in;
  EXPECT_FALSE(ReadStore(OpenDocument(), withRecord, &in));
  // Only the 12-byte header was consumed: the reader returned false before reading the level.
  EXPECT_EQ(in.GetRemaining(), static_cast<Int64>(withRecord.size()) - 12);  // nothing read
  EXPECT_TRUE(hostctl::ConsoleLines().empty());
}

TEST_F(StoreFileTest, WithoutADocumentNothingIsWrittenOrRead) {
  AddCloud(document_, 1, {0});
  HyperFile out;
  ASSERT_TRUE(out.OpenMemory(kIdent, nullptr));
  // With no hook the write fails before putting any value into the stream.
  EXPECT_FALSE(Store(document_).Write(nullptr, &out));
  ASSERT_TRUE(out.Close());
  EXPECT_TRUE(hostctl::TraceValues(out.GetMemory(), kIdent).empty());

  const std::vector<UChar> bytes = WriteStore(document_);
  HyperFile in;
  ASSERT_TRUE(in.OpenMemory(kIdent, &bytes));
  EXPECT_FALSE(Store(document_).Read(nullptr, &in, 0));
}

// A stream that ends before the level or the count holds no store: the read succeeds, empty.
TEST_F(StoreFileTest, StreamWithoutLevelOrCountReadsAsAnEmptyStore) {
  // The streams hold nothing, a level with no count, a level of 1 followed by what would be one
  // record under key 5, and a float where the Int32 level belongs.
  const std::vector<std::vector<UChar>> streams = {
      Stream([](HyperFile&) {}), Stream([](HyperFile& hf) { hf.WriteInt32(2); }),
      Stream([](HyperFile& hf) {  // level 1
        hf.WriteInt32(1);
        hf.WriteInt32(1);
        hf.WriteInt32(5);
      }),
      Stream([](HyperFile& hf) { hf.WriteFloat(2.0); }),  // not a level
  };
  // The object under key 5 gives the reader a point-cloud object, so the empty stores come from
  // the streams themselves.
  AddObject(document_, 5);
  for (size_t i = 0; i < streams.size(); ++i) {
    EXPECT_TRUE(ReadStore(document_, streams[i])) << i;
    EXPECT_EQ(Store(document_).GetRecords().GetCount(), 0) << i;
  }
}

// ---- damaged streams ----

// The values of a store with one record of one set of one layer of n points, up to a point where a
// case changes or cuts them.
struct LayerStream {
  Int32 recordCount = 1;
  Int32 setCount = 1;
  Int32 layerCount = 1;
  // The defaults describe a sound stream of two points, whose position array declares and holds 6
  // elements of 8 bytes, that is 2 × 3 coordinates.
  Int32 pointCount = 2;
  Int32 positionsCount = 6;     // elements the positions array declares
  Int32 positionsSize = 8;      // element size it declares
  Int32 storedPositions = 6;    // elements actually there
  Bool withOtherArrays = true;  // colours and point words
  Bool withSpareWords = true;
  Bool withBox = true;
  Bool withSettings = true;
  Bool withScanFrame = true;
};

std::vector<UChar> MakeLayerStream(const LayerStream& s) {
  HyperFile out;
  EXPECT_TRUE(out.OpenMemory(kIdent, nullptr));
  // Level 2, then the record, set and layer counts around the fixed key 77, and the point count,
  // in the order the writer uses in the order test.
  out.WriteInt32(2);
  out.WriteInt32(s.recordCount);
  out.WriteInt32(77);
  out.WriteInt32(s.setCount);
  out.WriteInt32(s.layerCount);
  out.WriteInt32(s.pointCount);
  // The stored positions are filler bytes; only their number matters to the cases.
  const std::vector<UChar> positions(static_cast<size_t>(s.storedPositions) * 8, 0x3F);
  // The positions array head is written by hand so that it can lie about its size.
  const UChar tag = static_cast<UChar>(HYPERFILEVALUE::ARRAY);
  // The hand-made array is a type tag byte followed by three Int32 values, type 7, element size
  // and element count, the same head that traces as "Array 7 8 9" for written positions.
  const Int32 head[3] = {7, s.positionsSize, s.positionsCount};
  std::vector<UChar> bytes = out.GetMemory();
  bytes.push_back(tag);
  const auto append = [&bytes](const void* data, size_t size) {
    bytes.insert(bytes.end(), static_cast<const UChar*>(data), static_cast<const UChar*>(data) + size);
  };
  append(head, sizeof(head));
  append(positions.data(), positions.size());
  out.Close();

  HyperFile rest;
  EXPECT_TRUE(rest.OpenMemory(kIdent, nullptr));
  // Streams that claim more points than they hold carry arrays of a few points only.
  const Int32 n = std::clamp(s.pointCount, 0, 64);
  const std::vector<Float32> colours(static_cast<size_t>(std::max(0, 3 * n)), 0.5f);
  const std::vector<UInt16> words(static_cast<size_t>(std::max(0, n)), 0x0403);
  if (s.withOtherArrays) {
    // Colours take three 4-byte floats per point and point words one 2-byte word per point; the
    // spare words reuse the same word buffer.
    rest.WriteArray(colours.data(), HYPERFILEARRAY::SREAL, 4, 3 * n);
    rest.WriteArray(words.data(), HYPERFILEARRAY::WORD, 2, n);
  }
  if (s.withSpareWords) rest.WriteArray(words.data(), HYPERFILEARRAY::WORD, 2, n);
  if (s.withBox) {
    rest.WriteVector(Vector(1, 2, 3));
    rest.WriteVector(Vector(-1, 5, 0));
  }
  if (s.withSettings) {
    // The twelve floats take the places of the four reserved values and the eight settings, and
    // the UInt16 that of the geo code, as in the written order above.
    for (int i = 0; i < 12; ++i)
      rest.WriteFloat(i);
    rest.WriteUInt16(1);
  }
  if (s.withScanFrame) {
    // The scan frame is a matrix and eight vectors, the four corner rays as pairs.
    rest.WriteMatrix(Matrix());
    for (int i = 0; i < 8; ++i)
      rest.WriteVector(Vector(i, 0, 0));
  }
  rest.Close();
  const std::vector<UChar>& restBytes = rest.GetMemory();
  constexpr size_t kHeader = 12;
  // The second stream's 12-byte header is dropped, so its values continue the first stream
  // directly.
  bytes.insert(bytes.end(), restBytes.begin() + kHeader, restBytes.end());
  return bytes;
}

struct DamageCase {
  const char* name;
  LayerStream stream;
  // result is what the read must return; the two counts describe the store it leaves.
  Bool result;
  Int32 records;      // records the store holds afterwards
  Int32 layerPoints;  // points of the first layer afterwards, -1 without such a layer
};

class DamagedStoreTest : public StoreFileTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStoreTest, LoadsWithoutHarmAndKeepsWhatWasRead) {
  const DamageCase& c = GetParam();
  // Key 77 matches the record key the damaged streams carry, so the reader has an object to read
  // for.
  AddObject(document_, 77);
  // The live allocation count after everything is freed must come back to this value.
  const Int64 liveBefore = hostctl::LiveAllocationCount();
  EXPECT_EQ(ReadStore(document_, MakeLayerStream(c.stream)), c.result);
  const CloudRecordArray& records = Store(document_).GetRecords();
  ASSERT_EQ(records.GetCount(), c.records);
  // Without a record there is no first layer, and layerPoints must then be -1.
  const CacheLayer* layer = c.records > 0 ? GetCloudLayer(*records[0], 0) : nullptr;
  EXPECT_EQ(layer ? layer->count : -1, c.layerPoints);
  if (layer && layer->count > 0) {
    // Every kept coordinate must be finite, however far the read got.
    for (Int32 i = 0; i < 3 * layer->count; ++i) {
      const Float64 coordinate = (&layer->positions[0].x)[i];
      EXPECT_TRUE(coordinate == 0.0 || std::isfinite(coordinate)) << i;
    }
  }
  // The allocations follow what the stream holds, not the counts it claims.
  for (const CloudRecordRef& record : records) {
    for (const CacheSet& set : record->sets)
      EXPECT_LE(set.layers.GetCapacity(), 32);
    EXPECT_LE(record->sets.GetCapacity(), 32);
  }
  // Freeing the store and resetting its record array must release every allocation the read made.
  Store(document_).Free(nullptr);
  Store(document_).GetRecords().Reset();
  EXPECT_EQ(hostctl::LiveAllocationCount(), liveBefore);
}

LayerStream With(const std::function<void(LayerStream&)>& change) {
  // Starts from the sound defaults, so each case changes only what it names.
  LayerStream s;
  change(s);
  return s;
}

// Test names come from each case's name. In PointCountWithoutRoomForThreeCoordinates, kMaxInt32 /
// 3 + 1 = 715827883 points need 2147483649 coordinates, one past the Int32 maximum.
INSTANTIATE_TEST_SUITE_P(
    Streams, DamagedStoreTest,
    ::testing::Values(
        DamageCase{"Sound", LayerStream{}, true, 1, 2},
        DamageCase{"RecordCountBeyondTheStream", With([](LayerStream& s) { s.recordCount = kMaxInt32; }),
                   false, 0, -1},
        DamageCase{"NegativeRecordCount", With([](LayerStream& s) { s.recordCount = -1; }), false, 0, -1},
        DamageCase{"MoreRecordsThanStored", With([](LayerStream& s) { s.recordCount = 3; }), false, 2, 2},
        DamageCase{"SetCountBeyondTheStream", With([](LayerStream& s) { s.setCount = kMaxInt32; }), false, 1,
                   -1},
        DamageCase{"NegativeSetCount", With([](LayerStream& s) { s.setCount = -4; }), false, 1, -1},
        DamageCase{"LayerCountTwoToThe31", With([](LayerStream& s) { s.layerCount = kMaxInt32; }), false, 1,
                   -1},
        DamageCase{"NegativeLayerCount", With([](LayerStream& s) { s.layerCount = -1; }), false, 1, -1},
        DamageCase{"MoreLayersThanStored", With([](LayerStream& s) { s.layerCount = 100; }), false, 1, 2},
        DamageCase{"PointCountBeyondTheStream", With([](LayerStream& s) { s.pointCount = kMaxInt32; }), false,
                   1, 0},
        DamageCase{"PointCountWithoutRoomForThreeCoordinates",
                   With([](LayerStream& s) { s.pointCount = kMaxInt32 / 3 + 1; }), false, 1, 0},
        DamageCase{"NegativePointCount", With([](LayerStream& s) { s.pointCount = -2; }), false, 1, 0},
        DamageCase{"ArrayElementSizeDoesNotMatch", With([](LayerStream& s) { s.positionsSize = 4; }), false,
                   1, 2},
        DamageCase{"ArrayCountDoesNotMatch", With([](LayerStream& s) { s.positionsCount = 7; }), false, 1, 2},
        DamageCase{"ArrayRunsPastTheEnd", With([](LayerStream& s) {
                     // Only three of the six declared position elements are stored and nothing
                     // follows, so the array runs past the end and the layer keeps no points.
                     s.storedPositions = 3;
                     s.withOtherArrays = s.withSpareWords = s.withBox = s.withSettings = s.withScanFrame =
                         false;
                   }),
                   false, 1, 0},
        // Fewer positions than declared: the array swallows the next values, which then fail.
        DamageCase{"ShortArrayFollowedByMoreValues", With([](LayerStream& s) { s.storedPositions = 3; }),
                   false, 1, 2},
        DamageCase{"EndsInsideTheArrays", With([](LayerStream& s) {
                     // Only colours and point words follow the positions; the stream stops where
                     // the spare words would start.
                     s.withSpareWords = s.withBox = s.withSettings = s.withScanFrame = false;
                   }),
                   false, 1, 2},
        DamageCase{"EndsBeforeTheBox",
                   With([](LayerStream& s) { s.withBox = s.withSettings = s.withScanFrame = false; }), false,
                   1, 2},
        DamageCase{"EndsBeforeTheSettings",
                   With([](LayerStream& s) { s.withSettings = s.withScanFrame = false; }), false, 1, 2},
        // The scan frame's outcome does not change the result.
        DamageCase{"EndsBeforeTheScanFrame", With([](LayerStream& s) { s.withScanFrame = false; }), true, 1,
                   2}),
    [](const ::testing::TestParamInfo<DamageCase>& param) { return std::string(param.param.name); });

// Cutting a store with layers of every kind at any byte, or changing any one byte of it, must never
// harm the reader; every allocation is released with the document.
TEST_F(StoreFileTest, EveryTruncationAndEveryChangedByteReadsWithoutHarm) {
  storescenes::BuildEveryKindOfStore(document_);
  const std::vector<UChar> bytes = WriteStore(document_);
  // Closing everything first makes the baseline count only what the reader document and its reads
  // will allocate and free.
  hostctl::CloseAllDocuments();
  const Int64 liveBefore = hostctl::LiveAllocationCount();
  BaseDocument* reader = OpenDocument();
  // The reader holds an object under the classed key, so reads are not refused for lack of
  // point-cloud objects.
  AddObject(reader, storescenes::kClassedKey);
  for (size_t cut = 12; cut <= bytes.size(); ++cut) {
    const std::vector<UChar> truncated(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    const Bool whole = cut == bytes.size();
    // Without a whole level and count the stream holds no store.
    EXPECT_EQ(ReadStore(reader, truncated), whole || cut < 22) << cut;
    // Freeing after each read keeps one cut's records from carrying into the next.
    Store(reader).Free(nullptr);
  }
  for (size_t at = 12; at < bytes.size(); ++at) {
    // Each byte past the header is flipped in its lowest bit, its highest bit and all its bits;
    // the read's result is not checked, only that it runs and its allocations come back.
    for (const UChar change : {UChar{0x01}, UChar{0x80}, UChar{0xFF}}) {
      std::vector<UChar> changed = bytes;
      changed[at] ^= change;
      ReadStore(reader, changed);
      Store(reader).Free(nullptr);
    }
  }
  hostctl::CloseAllDocuments();
  // Closing the reader must bring the live count back to the baseline.
  EXPECT_EQ(hostctl::LiveAllocationCount(), liveBefore);
}

// ---- merging a scene file into a document that holds clouds ----

class StoreMergeTest : public StoreFileTest {
 protected:
  // A saved scene with two clouds: one under a key the open document holds too, one under a key of
  // its own.
  Filename SaveOtherScene(const testpaths::ScratchDir& folder) {
    // The other document holds key 2 with classes 7, 7 and key 3 with class 8; it is saved and
    // killed, so only the file remains.
    BaseDocument* other = OpenDocument();
    AddCloud(other, 2, {7, 7});
    AddCloud(other, 3, {8});
    const Filename file = SceneFile(folder, "other.spvscene");
    String error;
    EXPECT_TRUE(SaveDocument(other, file, &error)) << error.GetStdString();
    KillDocument(other);
    return file;
  }

  // Pairs each top-level object's key with the classes of its record's first set, or an empty list
  // when the object has no record or the record has no sets.
  static std::vector<std::pair<Int32, std::vector<Int32>>> Clouds(BaseDocument* document) {
    std::vector<std::pair<Int32, std::vector<Int32>>> clouds;
    for (BaseObject* op = document->GetFirstObject(); op; op = op->GetNext()) {
      CloudRecord* record = RecordOf(op);
      clouds.emplace_back(PluginData(op).GetDataKey(), record && !record->sets.IsEmpty()
                                                           ? layerfixtures::Classes(record->sets[0])
                                                           : std::vector<Int32>{});
    }
    return clouds;
  }
};

TEST_F(StoreMergeTest, MergingKeepsTheCloudsOfBothDocumentsAndSettlesTakenKeys) {
  const testpaths::ScratchDir folder;
  const Filename file = SaveOtherScene(folder);
  // With the timer fixed at 9000, the cloud moved off the taken key 2 receives key 9000, as the
  // expected list shows.
  hostctl::SetTimer(9000);
  // The open document takes key 2 as well, so the file's key 2 collides; key 1 is not used in the
  // file.
  AddCloud(document_, 2, {0});
  AddCloud(document_, 1, {1});
  String error;
  ASSERT_TRUE(MergeDocument(document_, file, SCENEFILTER::OBJECTS, &error)) << error.GetStdString();
  hostctl::SetTimer(std::nullopt);

  // The file's objects follow the document's own; the file's cloud under the taken key 2 moved to a
  // free key, its objects with it.
  const std::vector<std::pair<Int32, std::vector<Int32>>> expected = {
      {1, {1}}, {2, {0}}, {3, {8}}, {9000, {7, 7}}};
  EXPECT_EQ(Clouds(document_), expected);
  EXPECT_EQ(Store(document_).GetRecords().GetCount(), 4);

  // A save and a load keep all four.
  const Filename merged = SceneFile(folder, "merged.spvscene");
  ASSERT_TRUE(SaveDocument(document_, merged, &error)) << error.GetStdString();
  BaseDocument* loaded = LoadIntoOpenDocument(merged);
  // The reloaded document shows the same keys and classes in the same order.
  EXPECT_EQ(Clouds(loaded), expected);
}

TEST_F(StoreMergeTest, MergingTheSameFileTwiceGivesEachCopyItsOwnRecord) {
  const testpaths::ScratchDir folder;
  const Filename file = SaveOtherScene(folder);
  String error;
  // Merged twice, the second copy's keys 2 and 3 collide with the first copy's, so its records
  // must move to keys of their own.
  ASSERT_TRUE(MergeDocument(document_, file, SCENEFILTER::NONE, &error)) << error.GetStdString();
  ASSERT_TRUE(MergeDocument(document_, file, SCENEFILTER::NONE, &error)) << error.GetStdString();
  std::vector<Int32> keys;
  for (const CloudRecordRef& record : Store(document_).GetRecords())
    keys.push_back(record->key);
  ASSERT_EQ(keys.size(), 4u);
  std::sort(keys.begin(), keys.end());
  // After sorting, no two neighbours are equal, so the four keys are distinct.
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  for (BaseObject* op = document_->GetFirstObject(); op; op = op->GetNext())
    EXPECT_EQ(RecordOf(op), FindCloudRecord(Store(document_), PluginData(op).GetDataKey()));
  // MarkLiveCloudRecords must count all four records as held by objects.
  EXPECT_EQ(MarkLiveCloudRecords(Store(document_), document_), 4);
}

TEST_F(StoreMergeTest, FailedMergeLeavesTheDocumentAsItWas) {
  const testpaths::ScratchDir folder;
  const Filename file = SaveOtherScene(folder);
  // Cutting the saved file to 200 bytes makes the merge fail.
  std::filesystem::resize_file(file.GetString().GetStdString(), 200);
  AddCloud(document_, 2, {0});
  String error;
  EXPECT_FALSE(MergeDocument(document_, file, SCENEFILTER::NONE, &error));
  EXPECT_FALSE(error.IsEmpty());
  // Only the document's own cloud under key 2 with class 0 remains; nothing from the file is left
  // behind.
  EXPECT_EQ(Clouds(document_), (std::vector<std::pair<Int32, std::vector<Int32>>>{{2, {0}}}));
}

}  // namespace
