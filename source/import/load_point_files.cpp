#include "import/load_point_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "import/las/load_las_file.h"
#include "import/layer_colours.h"
#include "import/load_report.h"
#include "import/load_target.h"
#include "import/text/load_text_point_file.h"
#include "module/release.h"
#include "object/object_parameters.h"
#include "store/layer_build_record.h"
#include "store/record_keys.h"
#include "store/store_layer.h"

namespace {

constexpr const char* kDialogTitle = "Point Cloud";
constexpr Int32 kColourModeOfFile = 0;
constexpr Int32 kColourModeHeight = 6;
constexpr Int32 kMostMillions = std::numeric_limits<Int32>::max() / 1000000;  // 2147
// LAS colours are 16-bit; text colours are 8-bit and scaled by 256.
constexpr Int32 kLasColourScale = 1;
constexpr Int32 kTextColourScale = 256;

enum class FileKind { kUnknown, kLas, kXyz, kPts };

// Suffixes are compared without regard to letter case: "scan.LAZ" is a LAZ file.
FileKind KindOfFile(const Filename& name) {
  const String suffix = name.GetSuffix().ToLower();
  if (suffix == String("las") || suffix == String("laz")) return FileKind::kLas;
  if (suffix == String("xyz") || suffix == String("asc")) return FileKind::kXyz;
  if (suffix == String("pts")) return FileKind::kPts;
  return FileKind::kUnknown;
}

struct LoadParameters {
  Float64 size = 0.0;
  Int32 maxPoints = 0;
  Int32 nth = 1;
  Bool merge = true;
};

LoadParameters ReadLoadParameters(const BaseObject& object) {
  const BaseContainer& data = *object.GetDataInstance();
  LoadParameters p;
  p.size = data.GetFloat(objparam::kCloudSize, 0.0);
  p.maxPoints = MaxPointsOfParameter(data.GetInt32(objparam::kMaxPointsMillions, 100));
  p.nth = data.GetInt32(objparam::kLoadEveryNth, 1);
  p.merge = data.GetBool(objparam::kMergeClasses, true);
  return p;
}

// What a reader told of one file besides its points.
struct FileOutline {
  UInt16 minClass = 0;
  UInt16 maxClass = 0;
  Int32 colourScale = kLasColourScale;
  Int32 colourMode = kColourModeOfFile;
  ReadOutcome outcome;
};

// Runs the reader that fits the file's suffix; build receives the points and the settings.
void ReadFile(const BaseObject* ancestor, const Filename& name, const Char* path, const LoadParameters& p,
              LayerBuildRecord& build, FileOutline& out) {
  switch (KindOfFile(name)) {
    case FileKind::kLas: {
      Bool hasColour = true;
      LoadLasFileIntoLayer(ancestor, path, p.size, p.maxPoints, p.nth, out.minClass, out.maxClass, hasColour,
                           build, &out.outcome);
      out.colourMode = hasColour ? kColourModeOfFile : kColourModeHeight;
      return;
    }
    case FileKind::kXyz: {
      TextLoader_XYZ loader;
      LoadTextPointFileIntoLayer(loader, name, p.size, p.maxPoints, p.nth, build, &out.outcome);
      out.colourScale = kTextColourScale;
      // Files of coordinates only, or of normals, bring no colour of their own.
      out.colourMode = loader.formatState > kTextFormatUndecided ? kColourModeHeight : kColourModeOfFile;
      return;
    }
    case FileKind::kPts: {
      TextLoader_PTS loader;
      LoadTextPointFileIntoLayer(loader, name, p.size, p.maxPoints, p.nth, build, &out.outcome);
      out.colourScale = kTextColourScale;
      return;
    }
    case FileKind::kUnknown:
      out.outcome.end = ReadEnd::kNotAPointFile;
      return;
  }
}

// The file itself, or every entry of the folder that is not a folder itself (in the browser's order).
std::vector<Filename> ListFiles(Bool folder, const Filename& chosen) {
  if (!folder) return {chosen};
  std::vector<Filename> files;
  BrowseFiles* browse = BrowseFiles::Alloc();
  if (!browse) return files;
  browse->Init(chosen, BROWSEFILES_SUPPRESSCACHING);
  while (browse->GetNext())
    if (!browse->IsDir()) files.push_back(chosen + browse->GetFilename());
  BrowseFiles::Free(browse);
  return files;
}

// The object itself or its nearest parent that is a geo-reference object.
const BaseObject* FindGeoReference(const BaseObject* object) {
  if constexpr (!release::kLasGeoCodeBelowGeoReference) return nullptr;
  for (const BaseObject* op = object; op; op = op->GetUp())
    if (op->GetType() == kGeoReferenceObjectType) return op;
  return nullptr;
}

// The undo step of a load: opened once per call; the first file that yields points records the
// object's change and gives it a copy of its record under a new key, so that the old record stays for
// the undo.
class LoadUndo {
 public:
  explicit LoadUndo(BaseDocument* document) : document_(document) {
    opened_ = document_ && document_->StartUndo();
    open_ = opened_;
    copyPending_ = opened_;
  }
  LoadUndo(const LoadUndo&) = delete;
  LoadUndo& operator=(const LoadUndo&) = delete;

  // Answers the record to load into.
  CloudRecord* Prepare(BaseObject* object, LoadTarget& data, CloudRecord* record) {
    if (!copyPending_) return record;
    copyPending_ = false;
    if (!document_->AddUndo(UNDOTYPE::CHANGE, object)) {
      Close();
      return record;
    }
    // A copy that misses layers would drop them from the object: the object keeps its record then.
    CloudRecord* const copy = AddCloudRecordCopy(document_, *record, data, object);
    return copy ? copy : record;
  }
  void Close() {
    if (open_) document_->EndUndo();
    open_ = false;
  }
  Bool WasOpened() const { return opened_; }

 private:
  BaseDocument* document_;
  Bool opened_ = false;
  Bool open_ = false;
  Bool copyPending_ = false;
};

// Every point counts as class 0 in a file that makes one layer.
void ClearClasses(LayerBuildRecord& build) {
  for (Int32 i = 0; i < build.count; ++i)
    build.pointWords[i] &= 0xFF00;
}

// Gives layer the points of one class of the file, in file order; false without the memory.
Bool TakeClass(const LayerBuildRecord& file, Int32 cls, Int32 count, LayerBuildRecord& layer) {
  InitLayerBuildRecord(layer);
  layer.settings = file.settings;
  if (count == 0) return true;
  if (!AllocLayerBuildArrays(layer, count)) return false;
  Int32 k = 0;
  for (Int32 i = 0; i < file.count; ++i) {
    if ((file.pointWords[i] & 0xFF) != cls) continue;
    layer.positions[k] = file.positions[i];
    layer.colours[k] = file.colours[i];
    layer.pointWords[k] = file.pointWords[i];
    layer.box.Grow(layer.positions[k]);
    ++k;
  }
  return true;
}

void SetInt32(BaseObject* object, Int32 id, Int32 value) {
  object->SetParameter(DescID(id), GeData(value), DESCFLAGS_SET::NONE);
}

// What a file with points tells the object: its size and extent text, or its geo code.
void ReportExtents(BaseObject* object, const LayerSettings& settings, Float64 size) {
  if (settings.geoCode < 2) {
    const Float64 xExtent = settings.maxX - settings.minX;
    // An extent beyond the doubles' range would make the cloud vanish; the size then stays.
    if (std::isfinite(xExtent)) {
      object->SetParameter(DescID(objparam::kGeoWidthText),
                           GeData(String::FloatToString(xExtent, -1, -3, false, ' ')), DESCFLAGS_SET::NONE);
      object->SetParameter(DescID(objparam::kCloudSize), GeData(xExtent), DESCFLAGS_SET::NONE);
    }
  } else {
    object->SetParameter(DescID(objparam::kGeoCode), GeData(String::IntToString(settings.geoCode)),
                         DESCFLAGS_SET::NONE);
    object->SetParameter(DescID(objparam::kCloudSize), GeData(size), DESCFLAGS_SET::NONE);
  }
  SetInt32(object, objparam::kRefreshRanges, 1);
}

enum class FileOutcome { kSkipped, kStored, kOutOfMemory };

// Stores the points a reader read from one file.
FileOutcome StoreFilePoints(BaseObject* object, LoadTarget& data, const LoadParameters& p,
                            LayerBuildRecord& build, const FileOutline& file, CloudRecord*& record,
                            LoadUndo& undo, Int64& stored) {
  // A file whose points were all skipped stores nothing and changes nothing, like a file without points.
  if (build.count == 0) return FileOutcome::kSkipped;

  const Bool oneLayer = p.merge || (file.minClass != 0 && file.minClass == file.maxClass);
  record = undo.Prepare(object, data, record);
  SetInt32(object, objparam::kColorMode, file.colourMode);
  TransformFileColours(build.colours, build.count, file.colourScale,
                       COLORSPACETRANSFORMATION::SRGB_TO_LINEAR);
  if (oneLayer) {
    ClearClasses(build);
    stored += build.count;
    if (StoreCacheLayer(*record, std::move(build), 0)) data.LayersChanged();
  } else {
    std::array<Int32, 256> classCounts{};
    for (Int32 i = 0; i < build.count; ++i)
      ++classCounts[build.pointWords[i] & 0xFF];
    for (Int32 cls = file.minClass; cls <= file.maxClass; ++cls) {
      LayerBuildRecord layer;
      if (!TakeClass(build, cls, classCounts[static_cast<size_t>(cls)], layer))
        return FileOutcome::kOutOfMemory;
      stored += layer.count;
      if (StoreCacheLayer(*record, std::move(layer), static_cast<UInt16>(cls))) data.LayersChanged();
    }
  }
  if (CountCloudLayers(*record) > 0) ReportExtents(object, build.settings, p.size);
  object->SetParameter(DescID(objparam::kLayerCountText),
                       GeData(String::IntToString(CountCloudLayers(*record))),
                       DESCFLAGS_SET::USERINTERACTION);
  return FileOutcome::kStored;
}

// Tells the user on the console of a file that loaded in part or not at all.
void ReportFile(const Filename& name, const ReadOutcome& outcome, Int64 stored) {
  const String line = LoadReportLine(name.GetString(), outcome, stored);
  if (!line.IsEmpty()) GePrint(line);
}

// Loads one file into the record (which the undo may replace by its copy). Adds the points stored to
// stored.
FileOutcome LoadFile(BaseObject* object, LoadTarget& data, const BaseObject* ancestor, const Filename& name,
                     CloudRecord*& record, LoadUndo& undo, Int64& stored) {
  Char* path = name.GetString().GetCStringCopy(STRINGENCODING::XBIT);
  if (!path) {
    ReportFile(name, {ReadEnd::kCannotOpen}, 0);
    return FileOutcome::kSkipped;
  }
  const LoadParameters p = ReadLoadParameters(*object);
  LayerBuildRecord build;
  InitLayerBuildRecord(build);
  FileOutline file;
  ReadFile(ancestor, name, path, p, build, file);
  DeleteMem(path);
  const Int64 before = stored;
  const FileOutcome outcome = StoreFilePoints(object, data, p, build, file, record, undo, stored);
  ReportFile(name, outcome == FileOutcome::kOutOfMemory ? ReadOutcome{ReadEnd::kOutOfMemory} : file.outcome,
             stored - before);
  return outcome;
}

}  // namespace

Int32 MaxPointsOfParameter(Int32 millions) {
  return std::clamp(millions, -kMostMillions, kMostMillions) * 1000000;
}

void LoadPointFiles(BaseObject* object, Bool folder, const Filename& name) {
  LoadTarget* const data = object ? LoadTargetOf(*object) : nullptr;
  if (!data) return;
  BaseDocument* const document = object->GetDocument();
  Filename chosen = name;
  if (chosen.IsEmpty() && !chosen.FileSelect(FILESELECTTYPE::ANYTHING,
                                             folder ? FILESELECT::DIRECTORY : FILESELECT::LOAD, kDialogTitle))
    return;
  const std::vector<Filename> files = ListFiles(folder, chosen);
  const BaseObject* const ancestor = FindGeoReference(object);
  CloudRecord* record = GetCloudRecord(*data, object);
  if (!record) return;

  LoadUndo undo(document);
  Int64 stored = 0;
  for (auto file = files.begin(); file != files.end(); ++file) {
    if (LoadFile(object, *data, ancestor, *file, record, undo, stored) == FileOutcome::kOutOfMemory) {
      undo.Close();
      return;
    }
    if (stored > ReadLoadParameters(*object).maxPoints) {
      std::for_each(std::next(file), files.end(),
                    [](const Filename& unread) { GePrint(PointLimitReachedLine(unread.GetString())); });
      break;
    }
  }
  undo.Close();
  if (undo.WasOpened()) data->FrameOnNextDraw();
}
