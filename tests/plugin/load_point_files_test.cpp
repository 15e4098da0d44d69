// The load operation: files and folders into layers, the class split or merge, the axis swap and
// colour scaling, the parameters it sets, the undo copy of the record and the point limit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "import/las/load_las_file.h"
#include "import/layer_colours.h"
#include "import/load_point_files.h"
#include "las_test_files.h"
#include "object/object_parameters.h"
#include "store_fixture.h"
#include "test_paths.h"

namespace {

using lastest::At;

// The host timer is pinned at this value for every test; the undo tests read it back as the key of
// the record a load makes.
constexpr Int32 kTimer = 7000;

// Each test has object key 11 in document_ with an empty record 11, and writes its files into
// scratch_.
class LoadPointFilesTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    hostctl::SetTimer(kTimer);
    object_ = AddObject(document_, 11);
    AddRecord(document_, 11, {});
  }
  void TearDown() override {
    // The pinned timer is cleared before StoreTest tears down.
    hostctl::SetTimer(std::nullopt);
    StoreTest::TearDown();
  }

  // Writes a LAS file of the given points, point format (3 unless given) and geo keys into the
  // scratch folder; a failed write is reported, but the path is still returned.
  std::filesystem::path Las(const std::string& name, const std::vector<lastest::Point>& points,
                            std::uint8_t format = 3, std::vector<lastest::GeoKey> keys = {}) {
    lastest::File file;
    file.pointFormat = format;
    file.points = points;
    file.geoKeys = std::move(keys);
    const std::filesystem::path path = scratch_ / name;
    EXPECT_TRUE(lastest::Write(path, file));
    return path;
  }
  std::filesystem::path Text(const std::string& name, const std::string& content) {
    const std::filesystem::path path = scratch_ / name;
    // Binary mode writes the content's bytes, line ends included, exactly as given.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  void Load(const std::filesystem::path& path) {
    // false asks for a single file; the folder tests call LoadPointFiles with true themselves.
    LoadPointFiles(object_, false, Filename(String(path.string())));
  }
  void Set(Int32 id, const GeData& value) { object_->SetParameter(DescID(id), value, DESCFLAGS_SET::NONE); }
  GeData Get(Int32 id) {
    GeData value;
    object_->GetParameter(DescID(id), value, DESCFLAGS_GET::NONE);
    return value;
  }
  // Looked up on each call, since a load with undo moves the object to a record under a new key.
  CloudRecord& Record() { return *RecordOf(object_); }
  // Counts of every layer, set after set, so the layers of later loads follow those of earlier
  // ones.
  std::vector<Int32> LayerPoints() {
    std::vector<Int32> counts;
    for (const CacheSet& set : Record().sets)
      for (const CacheLayer& layer : set.layers)
        counts.push_back(layer.count);
    return counts;
  }
  const CacheLayer& Layer(Int32 k) { return *GetCloudLayer(Record(), k); }

  BaseObject* object_ = nullptr;
  testpaths::ScratchDir scratch_;
};

// Point i sits at (i, 10 + i, -5) with the given class and a red of 65535, so the file carries
// colour.
std::vector<lastest::Point> OfClasses(const std::vector<std::uint8_t>& classes) {
  std::vector<lastest::Point> points;
  for (size_t i = 0; i < classes.size(); ++i) {
    lastest::Point p = At(static_cast<double>(i), 10.0 + static_cast<double>(i), -5.0);
    p.classification = classes[i];
    p.r = 65535;
    points.push_back(p);
  }
  return points;
}

// ---- layers by class ----

TEST_F(LoadPointFilesTest, SplitClassesGiveOneLayerPerClassValueEmptyOnesIncluded) {
  Set(objparam::kMergeClasses, GeData(false));
  Load(Las("classes.las", OfClasses({2, 6, 2, 6, 6})));
  // Split, classes 2 and 6 give one layer for each value from 2 to 6: 2 points of class 2, empty
  // layers for 3, 4 and 5, then 3 points of class 6, so the count text reads 5.
  EXPECT_EQ(LayerPoints(), (std::vector<Int32>{2, 0, 0, 0, 3}));
  EXPECT_EQ(GetLayerClass(Layer(0)), 2);
  EXPECT_EQ(GetLayerClass(Layer(4)), 6);
  EXPECT_EQ(Get(objparam::kLayerCountText).GetString(), String("5"));
}

TEST_F(LoadPointFilesTest, MergedClassesGiveOneLayerOfClassZero) {
  // kMergeClasses is not set here, so the object merges by default; the low byte of every point
  // word, its class, is 0.
  Load(Las("classes.las", OfClasses({2, 6, 2, 6, 6})));
  ASSERT_EQ(LayerPoints(), (std::vector<Int32>{5}));
  for (Int32 i = 0; i < 5; ++i)
    EXPECT_EQ(Layer(0).pointWords[i] & 0xFF, 0);
  EXPECT_EQ(Get(objparam::kLayerCountText).GetString(), String("1"));
}

TEST_F(LoadPointFilesTest, OneNonZeroClassGivesOneLayerOfClassZeroEvenWhenSplit) {
  Set(objparam::kMergeClasses, GeData(false));
  // With only class 5 present there is one layer, and GetLayerClass reads 0, not 5.
  Load(Las("five.las", OfClasses({5, 5, 5})));
  ASSERT_EQ(LayerPoints(), (std::vector<Int32>{3}));
  EXPECT_EQ(GetLayerClass(Layer(0)), 0);
}

// ---- what a point becomes ----

TEST_F(LoadPointFilesTest, PositionsSwapYAndZAndWordsCarryClassAndFlags) {
  Set(objparam::kMergeClasses, GeData(false));
  lastest::Point a = At(100, 200, 300);
  a.classification = 3;
  a.scanDirection = true;
  lastest::Point b = At(-100, 50, 7);
  b.classification = 3;
  lastest::Point c = At(0, 0, 0);
  c.classification = 4;
  // a and b are class 3 and c class 4, so layer 0 holds two points and layer 1 one.
  Load(Las("swap.las", {a, b, c}));
  const CacheLayer& layer = Layer(0);
  ASSERT_EQ(layer.count, 2);
  // The file's y and z change places and the numbers come out at a hundredth of those written:
  // (100, 200, 300) becomes (1, 3, 2) and (-100, 50, 7) becomes (-1, 0.07, 0.5).
  EXPECT_EQ(layer.positions[0], Vector(1.0, 3.0, 2.0));
  EXPECT_EQ(layer.positions[1], Vector(-1.0, 0.07, 0.5));
  // 0x0503 is class 3, the 0x0400 word both points carry, and 0x0100 for a's scan direction; b,
  // without it, is 0x0403.
  EXPECT_EQ(layer.pointWords[0], 0x0503);
  EXPECT_EQ(layer.pointWords[1], 0x0403);
  // The box is the corner-wise min and max of the two stored positions.
  EXPECT_EQ(layer.box.min, Vector(-1.0, 0.07, 0.5));
  EXPECT_EQ(layer.box.max, Vector(1.0, 3.0, 2.0));
  EXPECT_EQ(Layer(1).pointWords[0], 0x0404);
}

TEST_F(LoadPointFilesTest, ColoursScaleToOneAndBecomeLinear) {
  lastest::Point full = At(0, 0, 0);
  full.r = 65535;
  full.g = 32768;
  // The second point has no colour set, so its red is 0.
  Load(Las("full.las", {full, At(1, 1, 1)}));
  const CacheLayer& las = Layer(0);
  // A red of 65535 scales to exactly 1, which stays 1 after the linear conversion.
  EXPECT_FLOAT_EQ(las.colours[0].x, 1.0f);
  const auto linear = [](double srgb) {
    return static_cast<Float32>(TransformColor(Vector(srgb), COLORSPACETRANSFORMATION::SRGB_TO_LINEAR).x);
  };
  // The green is 32768 / 65535 before conversion.
  EXPECT_FLOAT_EQ(las.colours[0].y, linear(static_cast<Float32>(32768 / 65535.0)));
  EXPECT_EQ(las.colours[1].x, 0.0f);

  // A text colour of 255 is 256 * 255 / 65535 before the conversion.
  Load(Text("c.xyz", "0 0 0 255 128 0\n"));
  // The text file's layer comes after the LAS one, so it is layer 1.
  const CacheLayer& text = Layer(1);
  ASSERT_EQ(text.count, 1);
  // Text channels are multiplied by 256 before the division by 65535.
  EXPECT_FLOAT_EQ(text.colours[0].x, linear(static_cast<Float32>(256 * 255 / 65535.0)));
  EXPECT_FLOAT_EQ(text.colours[0].y, linear(static_cast<Float32>(256 * 128 / 65535.0)));
}

TEST_F(LoadPointFilesTest, ColourModeAfterEachKindOfFile) {
  lastest::Point grey = At(1, 2, 3);
  grey.intensity = 100;
  lastest::Point red = At(1, 2, 3);
  red.r = 500;
  struct Case {
    std::filesystem::path path;
    Int32 mode;
  };
  // The mode a load leaves is 0 after these files with intensity or colour values, and 6 after
  // positions only, a format 3 file whose colours are all zero, or the nine-value .xyz line.
  for (const Case& c : std::vector<Case>{
           {Las("none.las", {At(1, 2, 3)}, 1), 6},
           {Las("grey.las", {grey}, 1), 0},
           {Las("rgb.las", {red}, 3), 0},
           {Las("black.las", {At(1, 2, 3)}, 3), 6},
           {Text("xyz.xyz", "1 2 3\n"), 6},
           {Text("normals.xyz", "1 2 3 0.5 0.5 0.5 9 9 9\n"), 6},
           {Text("colour.asc", "1 2 3 9 9 9\n"), 0},
           {Text("intensity.pts", "1\n1 2 3 -5\n"), 0},
           {Text("colour.pts", "1\n1 2 3 -5 1 2 3\n"), 0},
       }) {
    // Reset to 3 before every file, so a load that left the mode alone would show as 3.
    Set(objparam::kColorMode, GeData(Int32(3)));
    Load(c.path);
    EXPECT_EQ(Get(objparam::kColorMode).GetInt32(), c.mode) << c.path.filename();
  }
}

// ---- parameters ----

TEST_F(LoadPointFilesTest, AFileWithoutGeoReferenceSetsTheSizeToItsXExtent) {
  Set(objparam::kCloudSize, GeData(123.0));
  // Without a geo reference the size becomes the stored x extent: 100 and 350 are stored as 1.0
  // and 3.5, and 3.5 - 1.0 = 2.5; the geo width text follows it and the refresh flag is set to 1.
  Load(Las("extent.las", {At(100, 0, 0), At(350, 10, 0)}));
  EXPECT_DOUBLE_EQ(Get(objparam::kCloudSize).GetFloat(), 2.5);
  EXPECT_EQ(Get(objparam::kGeoWidthText).GetString(), String("2.5"));
  EXPECT_EQ(Get(objparam::kRefreshRanges).GetInt32(), 1);
}

TEST_F(LoadPointFilesTest, AKeptGeoCodeSetsItsTextAndKeepsTheSize) {
  // The object is moved under an object of the geo reference type and the file carries a geo key,
  // so its code is kept: the code text and the layer's settings hold 4326 and the size stays 123.
  hostctl::RegisterHostObjectType(kGeoReferenceObjectType, "geo reference");
  BaseObject* geo = BaseObject::Alloc(kGeoReferenceObjectType);
  document_->InsertObject(geo, nullptr, nullptr);
  object_->Remove();
  document_->InsertObject(object_, geo, nullptr);
  Set(objparam::kCloudSize, GeData(123.0));
  Load(Las("wgs84.las", {At(10, 50, 0), At(11, 51, 0)}, 3, {{2048, 0, 1, 4326}}));
  EXPECT_EQ(Get(objparam::kGeoCode).GetString(), String("4326"));
  EXPECT_DOUBLE_EQ(Get(objparam::kCloudSize).GetFloat(), 123.0);
  EXPECT_EQ(Layer(0).settings.geoCode, 4326);
}

TEST_F(LoadPointFilesTest, AFileWithoutKeptPointsLeavesTheObjectAsItWas) {
  Set(objparam::kCloudSize, GeData(123.0));
  Set(objparam::kColorMode, GeData(Int32(3)));
  Set(objparam::kRefreshRanges, GeData(false));
  std::vector<lastest::Point> synthetic = OfClasses({1, 2});
  for (lastest::Point& p : synthetic)
    p.synthetic = true;
  // None of these adds a point: synthetic points are dropped, the files are empty or hold no
  // number, one does not exist and one has a suffix no reader takes; after each the size, colour
  // mode, refresh flag and count text keep what was set and no layer is stored.
  for (const std::filesystem::path& path :
       {Las("synthetic.las", synthetic), Las("empty.las", {}), Text("empty.xyz", ""),
        Text("words.pts", "no\n"), scratch_ / "missing.las", Text("unknown.e57", "1 2 3\n")}) {
    Load(path);
    EXPECT_DOUBLE_EQ(Get(objparam::kCloudSize).GetFloat(), 123.0) << path.filename();
    EXPECT_EQ(Get(objparam::kColorMode).GetInt32(), 3) << path.filename();
    EXPECT_FALSE(Get(objparam::kRefreshRanges).GetBool()) << path.filename();
    EXPECT_TRUE(Get(objparam::kLayerCountText).GetString().IsEmpty()) << path.filename();
    EXPECT_EQ(CountCloudLayers(Record()), 0) << path.filename();
  }
  // The key is still 11: no copy of the record was made for undo.
  EXPECT_EQ(PluginData(object_).GetDataKey(), 11) << "no undo copy for files without points";
}

TEST_F(LoadPointFilesTest, SuffixesLoadWhateverTheirLetterCase) {
  Las("scan.LAZ", {At(1, 2, 3)});
  // A second copy under a mixed-case suffix; with the three text files, five loads give five
  // layers.
  std::filesystem::copy_file(scratch_ / "scan.LAZ", scratch_ / "scan.Las");
  for (const std::filesystem::path& path :
       {scratch_ / "scan.LAZ", scratch_ / "scan.Las", Text("a.XYZ", "1 2 3\n"), Text("b.Asc", "1 2 3\n"),
        Text("c.PTS", "1 2 3 4\n")})
    Load(path);
  EXPECT_EQ(CountCloudLayers(Record()), 5);
}

TEST_F(LoadPointFilesTest, PointLimitOfTheParameterNeverWraps) {
  // The limit is the parameter times a million, held between -2147000000 and 2147000000: 2148 and
  // the Int32 maximum both give 2147000000, the Int32 minimum gives -2147000000, and -5 gives
  // -5000000.
  EXPECT_EQ(MaxPointsOfParameter(100), 100000000);
  EXPECT_EQ(MaxPointsOfParameter(2147), 2147000000);
  EXPECT_EQ(MaxPointsOfParameter(2148), 2147000000);
  EXPECT_EQ(MaxPointsOfParameter(std::numeric_limits<Int32>::max()), 2147000000);
  EXPECT_EQ(MaxPointsOfParameter(0), 0);
  EXPECT_EQ(MaxPointsOfParameter(-5), -5000000);
  EXPECT_EQ(MaxPointsOfParameter(std::numeric_limits<Int32>::min()), -2147000000);
}

// A negative limit: a LAS file stops before its first point (plain or compressed in chunks), a text
// file after its first line, and a folder after its first file.
TEST_F(LoadPointFilesTest, ANegativeLimitStopsBeforeTheFirstLasPointAndAfterTheFirstTextLine) {
  // A limit of -1 million points.
  Set(objparam::kMaxPointsMillions, GeData(Int32(-1)));
  std::vector<lastest::Point> points;
  for (int i = 0; i < 120000; ++i)
    points.push_back(At(i % 1000, i / 1000, 0));
  lastest::File chunked;
  chunked.compressed = true;
  // Compressed in chunks of 10000 points, so the stop is also checked for the chunked reader.
  chunked.chunkSize = 10000;
  chunked.points = points;
  ASSERT_TRUE(lastest::Write(scratch_ / "chunked.laz", chunked));
  Load(scratch_ / "chunked.laz");
  Load(Las("plain.las", OfClasses({1, 2, 3})));
  EXPECT_EQ(CountCloudLayers(Record()), 0);

  Load(Text("three.xyz", "1 2 3\n4 5 6\n7 8 9\n"));
  // The text file stores a layer with its first line only.
  EXPECT_EQ(LayerPoints(), (std::vector<Int32>{1}));

  const std::filesystem::path folder = scratch_ / "texts";
  std::filesystem::create_directories(folder);
  Text("texts/a.xyz", "1 2 3\n4 5 6\n");
  Text("texts/b.xyz", "1 2 3\n4 5 6\n");
  LoadPointFiles(object_, true, Filename(String(folder.string())));
  // The folder adds one layer of one point, a single file's first line; the other file is not
  // read.
  EXPECT_EQ(LayerPoints(), (std::vector<Int32>{1, 1}));
}

TEST_F(LoadPointFilesTest, EveryNthPointAndTheLimitComeFromTheParameters) {
  std::vector<lastest::Point> ten;
  for (int i = 0; i < 10; ++i)
    ten.push_back(At(i, 0, 0));
  // Every third of ten points: indices 0, 3, 6 and 9, so 4.
  Set(objparam::kLoadEveryNth, GeData(Int32(3)));
  Load(Las("ten.las", ten));
  EXPECT_EQ(LayerPoints(), (std::vector<Int32>{4}));
  Set(objparam::kLoadEveryNth, GeData(Int32(1)));
  // A limit of 0 stores one point, as in the folder test below.
  Set(objparam::kMaxPointsMillions, GeData(Int32(0)));
  Load(Las("ten.las", ten));
  EXPECT_EQ(LayerPoints(), (std::vector<Int32>{4, 1}));
}

// ---- folders ----

TEST_F(LoadPointFilesTest, AFolderLoadsItsFilesButNotSubfoldersOrUnknownSuffixes) {
  const std::filesystem::path folder = scratch_ / "scans";
  // sub.las is a folder, so neither it nor the e.las inside it is loaded, and .txt is no suffix
  // the load takes; a.las, b.laz and d.pts give layers of 1, 2 and 1 points.
  std::filesystem::create_directories(folder / "sub.las");
  Las("scans/a.las", {At(1, 1, 1)});
  Las("scans/b.laz", {At(2, 2, 2), At(3, 3, 3)});
  Text("scans/c.txt", "1 2 3\n");
  Text("scans/d.pts", "1 2 3 4\n");
  Las("scans/sub.las/e.las", {At(1, 1, 1)});
  LoadPointFiles(object_, true, Filename(String(folder.string())));
  EXPECT_EQ(LayerPoints(), (std::vector<Int32>{1, 2, 1}));
}

// A FIFO or a link to a device never ends (a FIFO without a writer even blocks its opening): every
// reader passes such entries over, named or met in a folder, and the folder's files load.
TEST_F(LoadPointFilesTest, EntriesThatAreNoRegularFilesArePassedOver) {
  const std::filesystem::path folder = scratch_ / "odd";
  std::filesystem::create_directories(folder);
  std::vector<std::filesystem::path> odd;
  for (const char* name : {"pipe.xyz", "pipe.asc", "pipe.pts", "pipe.las", "pipe.laz"}) {
    // A named pipe readable and writable by its owner only.
    ASSERT_EQ(::mkfifo((folder / name).c_str(), 0600), 0) << name;
    odd.push_back(folder / name);
  }
  for (const char* name : {"zero.xyz", "zero.pts", "zero.las"}) {
    // A link to /dev/zero, which reads zeros without end.
    std::filesystem::create_symlink("/dev/zero", folder / name);
    odd.push_back(folder / name);
  }
  for (const std::filesystem::path& path : odd)
    Load(path);
  EXPECT_EQ(CountCloudLayers(Record()), 0);
  Text("odd/a.xyz", "1 2 3\n4 5 6\n");
  LoadPointFiles(object_, true, Filename(String(folder.string())));
  // The folder load passes over all eight odd entries and stores only a.xyz's two points.
  EXPECT_EQ(LayerPoints(), (std::vector<Int32>{2}));
}

// Three files of 600,000 points with a limit of one million: the second file passes the limit, so the
// third is not read.
TEST_F(LoadPointFilesTest, APointLimitOverAFolderStopsAfterTheFileThatPassesIt) {
  const std::filesystem::path folder = scratch_ / "big";
  std::filesystem::create_directories(folder);
  std::vector<lastest::Point> points;
  for (int i = 0; i < 600000; ++i)
    points.push_back(At(i % 1000, i / 1000, 0));
  lastest::File file;
  file.compressed = true;
  file.points = points;
  for (const char* name : {"1.laz", "2.laz", "3.laz"})
    ASSERT_TRUE(lastest::Write(folder / name, file));
  // 600000 points after the first file stay under the million; 1200000 after the second pass it,
  // so the folder stops there with the second file read whole.
  Set(objparam::kMaxPointsMillions, GeData(Int32(1)));
  LoadPointFiles(object_, true, Filename(String(folder.string())));
  EXPECT_EQ(LayerPoints(), (std::vector<Int32>{600000, 600000}));
}

TEST_F(LoadPointFilesTest, ALimitOfZeroLoadsOnePointOfTheFirstFile) {
  const std::filesystem::path folder = scratch_ / "small";
  std::filesystem::create_directories(folder);
  for (const char* name : {"small/1.las", "small/2.las"})
    Las(name, OfClasses({1, 1, 1}));
  Set(objparam::kMaxPointsMillions, GeData(Int32(0)));
  LoadPointFiles(object_, true, Filename(String(folder.string())));
  // One point of the first file; the second file is not read.
  EXPECT_EQ(LayerPoints(), (std::vector<Int32>{1}));
}

// ---- dialogs ----

TEST_F(LoadPointFilesTest, WithoutANameTheUserIsAskedAndCancellingChangesNothing) {
  // An empty name opens a file dialog for false and a folder dialog for true; with no answer
  // queued neither picks anything, so nothing loads and no undo is added.
  LoadPointFiles(object_, false, Filename());
  LoadPointFiles(object_, true, Filename());
  ASSERT_EQ(hostctl::FileDialogCalls().size(), 2u);
  EXPECT_EQ(hostctl::FileDialogCalls()[0].title, "Point Cloud");
  EXPECT_EQ(hostctl::FileDialogCalls()[0].flags, FILESELECT::LOAD);
  EXPECT_EQ(hostctl::FileDialogCalls()[1].flags, FILESELECT::DIRECTORY);
  EXPECT_EQ(hostctl::FileDialogCalls()[1].type, FILESELECTTYPE::ANYTHING);
  EXPECT_EQ(CountCloudLayers(Record()), 0);
  EXPECT_TRUE(document_->GetUndoHistory().empty());

  // A queued answer is taken as the chosen file and loaded.
  hostctl::QueueFileDialogAnswer(Las("answer.las", {At(1, 2, 3)}).string());
  LoadPointFiles(object_, false, Filename());
  EXPECT_EQ(CountCloudLayers(Record()), 1);
}

TEST_F(LoadPointFilesTest, WithoutARecordNothingIsLoaded) {
  // Key 999 names no record, so the load stores nothing and adds no undo.
  SetDataKey(PluginData(object_), object_, 999);
  Load(Las("a.las", {At(1, 2, 3)}));
  EXPECT_EQ(RecordOf(object_), nullptr);
  EXPECT_TRUE(document_->GetUndoHistory().empty());
}

// ---- undo ----

TEST_F(LoadPointFilesTest, TheFirstFileWithPointsCopiesTheRecordUnderANewKeyForTheUndo) {
  // The first load with points copies record 11 under the timer's 7000, sets the object's key and
  // the kDataKey parameter to it, and adds one undo group with one CHANGE entry on the object.
  Load(Las("first.las", {At(1, 2, 3)}));
  const Int32 firstKey = PluginData(object_).GetDataKey();
  EXPECT_EQ(firstKey, kTimer);
  EXPECT_EQ(Get(objparam::kDataKey).GetInt32(), kTimer);
  ASSERT_EQ(document_->GetUndoHistory().size(), 1u);
  ASSERT_EQ(document_->GetUndoHistory()[0].size(), 1u);
  EXPECT_EQ(document_->GetUndoHistory()[0][0].type, UNDOTYPE::CHANGE);
  EXPECT_EQ(document_->GetUndoHistory()[0][0].node, object_);
  // The old record stays as it was for the undo; the new one holds its layers and the new file's.
  EXPECT_EQ(CountCloudLayers(*FindCloudRecord(Store(document_), 11)), 0);
  EXPECT_EQ(CountCloudLayers(Record()), 1);
  EXPECT_TRUE(PluginData(object_).GetVertexBucketFlags().dirty);
  EXPECT_TRUE(PluginData(object_).GetVertexBucketFlags().frameView);

  hostctl::SetTimer(kTimer + 50);
  // The second load copies record 7000 under 7050, holding the first file's layer and the
  // second's, while record 7000 keeps its one layer.
  Load(Las("second.las", {At(1, 2, 3), At(4, 5, 6)}));
  EXPECT_EQ(PluginData(object_).GetDataKey(), kTimer + 50);
  EXPECT_EQ(LayerPoints(), (std::vector<Int32>{1, 2}));
  EXPECT_EQ(CountCloudLayers(*FindCloudRecord(Store(document_), firstKey)), 1);
}

TEST_F(LoadPointFilesTest, AFailedUndoLoadsIntoTheRecordItHas) {
  // Under either undo failure the key stays 11 and layers go straight into record 11; the first
  // leaves frameView set, the second sets dirty but not frameView.
  hostctl::FailUndo(false, true);
  Load(Las("a.las", {At(1, 2, 3)}));
  EXPECT_EQ(PluginData(object_).GetDataKey(), 11);
  EXPECT_EQ(CountCloudLayers(Record()), 1);
  EXPECT_TRUE(PluginData(object_).GetVertexBucketFlags().frameView);

  hostctl::FailUndo(true, false);
  // Cleared so the second load's flags are seen apart from the first's.
  PluginData(object_).GetVertexBucketFlags() = VertexBucketFlags{};
  Load(Las("b.las", {At(1, 2, 3)}));
  EXPECT_EQ(PluginData(object_).GetDataKey(), 11);
  EXPECT_EQ(CountCloudLayers(Record()), 2);
  EXPECT_TRUE(PluginData(object_).GetVertexBucketFlags().dirty);
  EXPECT_FALSE(PluginData(object_).GetVertexBucketFlags().frameView);
}

// A failed allocation anywhere in a load of two files leaves the layers stored before it; one of them
// is the layer arrays of the second file, which ends the load with the first file's layer.
TEST_F(LoadPointFilesTest, AFailedAllocationEndsTheLoadAndKeepsEarlierFiles) {
  const std::filesystem::path folder = scratch_ / "two";
  std::filesystem::create_directories(folder);
  Las("two/1.las", {At(1, 2, 3)});
  Las("two/2.las", {At(4, 5, 6), At(7, 8, 9)});
  // With this undo failure layers go into the object's own record, so each pass starts from a new
  // empty record under 100 + skip.
  hostctl::FailUndo(false, true);
  bool firstFileOnly = false;
  // Skips 0 to 59 move the failing allocation through the whole two-file load.
  for (Int64 skip = 0; skip < 60; ++skip) {
    const Int32 key = 100 + static_cast<Int32>(skip);
    AddRecord(document_, key, {});
    SetDataKey(PluginData(object_), object_, key);
    hostctl::FailAllocations(skip);
    LoadPointFiles(object_, true, Filename(String(folder.string())));
    hostctl::ClearAllocationFailures();
    // Each file's layer is whole or empty (a layer that could not be filled), in file order.
    const std::vector<Int32> layers = LayerPoints();
    Int32 lastFile = 0;
    for (const Int32 points : layers) {
      // Each non-empty count must exceed every earlier one: 1 before 2, and no file's layer twice.
      EXPECT_TRUE(points == 0 || points > lastFile) << "failure after " << skip;
      lastFile = std::max(lastFile, points);
    }
    // At least one failure must hit the second file's layer arrays and leave only the first file's
    // one-point layer.
    firstFileOnly = firstFileOnly || layers == std::vector<Int32>{1};
  }
  EXPECT_TRUE(firstFileOnly);
}

// ---- colour transform ----

TEST_F(LoadPointFilesTest, ColourTransformGivesTheSameColoursOnOneOrManyThreads) {
  // Counts at and just past kParallelColourThreshold, and a large one; every colour must equal
  // TransformColor on that colour exactly.
  for (const Int32 count : {kParallelColourThreshold, kParallelColourThreshold + 1, 200000}) {
    LayerBuildRecord build;
    ASSERT_TRUE(AllocLayerBuildArrays(build, count));
    for (Int32 i = 0; i < count; ++i)
      build.colours[i] = Vector32(static_cast<Float32>(i % 1000) / 1000.0f, 0.5f, 1.0f);
    TransformLayerColours(build, COLORSPACETRANSFORMATION::SRGB_TO_LINEAR);
    for (Int32 i = 0; i < count; ++i) {
      const Vector expected = TransformColor(Vector(static_cast<Float32>(i % 1000) / 1000.0f, 0.5f, 1.0f),
                                             COLORSPACETRANSFORMATION::SRGB_TO_LINEAR);
      ASSERT_EQ(build.colours[i], Vector32(expected)) << count << " " << i;
    }
  }
}

// A reader's colours (whole channel values) are scaled and made linear alike on the per-point path and
// on the path that converts every channel value once, whatever the file kind's scale.
TEST_F(LoadPointFilesTest, FileColoursGiveTheSameResultPerPointOrByChannelValue) {
  for (const Int32 scale : {1, 256}) {
    for (const Int32 count : {kParallelColourThreshold, kParallelColourThreshold + 1}) {
      // Whole channel values below kChannelValues, spread by the factor 7919.
      const auto raw = [](Int32 i) { return static_cast<Float32>((i * 7919 + i / 3) % kChannelValues); };
      std::vector<Vector32> colours(static_cast<size_t>(count));
      for (Int32 i = 0; i < count; ++i)
        colours[static_cast<size_t>(i)] = Vector32(raw(i), raw(i + 1), raw(count - i));
      TransformFileColours(colours.data(), count, scale, COLORSPACETRANSFORMATION::SRGB_TO_LINEAR);
      // Scale times the whole value, over 65535, then made linear; scales 1 and 256 match the LAS
      // and text colour scales seen above.
      const auto expected = [scale](Float32 value) {
        const auto scaled =
            static_cast<Float32>(static_cast<Float64>(scale * static_cast<Int32>(value)) / 65535.0);
        return static_cast<Float32>(
            TransformColor(Vector(scaled), COLORSPACETRANSFORMATION::SRGB_TO_LINEAR).x);
      };
      // The counts at and just past kParallelColourThreshold take the two paths the comment above
      // names, and both must give these values exactly.
      for (Int32 i = 0; i < count; ++i)
        ASSERT_EQ(colours[static_cast<size_t>(i)],
                  Vector32(expected(raw(i)), expected(raw(i + 1)), expected(raw(count - i))))
            << scale << " " << count << " " << i;
    }
  }
}

}  // namespace
