#include "export/export_point_cloud.h"

#include <limits>

#include "export/ascii_point_writer.h"
#include "export/creation_date.h"
#include "export/export_point_blocks.h"
#include "export/las_file_writer.h"
#include "export/saving_progress.h"
#include "geometry/bounding_box.h"
#include "import/layer_colours.h"
#include "module/progress_threshold.h"
#include "object/color_transformers.h"
#include "object/object_parameters.h"

namespace {

constexpr const char* kSaveTitle = "Where would you like to save to?";

String DialogSuffix(Int32 format) {
  switch (static_cast<ExportFormat>(format)) {
    case ExportFormat::kLaz:
      return "laz";
    case ExportFormat::kAscii:
      return "asc";
    default:
      return "las";
  }
}

// A text copy of the path in the system's 8-bit code page, freed with it.
class PathText {
 public:
  explicit PathText(const Filename& name) : text_(name.GetString().GetCStringCopy(STRINGENCODING::XBIT)) {}
  ~PathText() { DeleteMem(text_); }
  PathText(const PathText&) = delete;
  PathText& operator=(const PathText&) = delete;
  const char* Get() const { return text_; }

 private:
  Char* text_;
};

// LAS and LAZ files are written from blocks of this many points, made once: the header's box comes
// from preparing the blocks, its point count is set once they are written.
constexpr Int32 kLasBlockPoints = Int32(1) << 19;

// The status bar of an export: taking the positions once for the boxes is the first half of the
// work, making and writing the blocks the second.
class ExportProgress {
 public:
  explicit ExportProgress(const ExportPointBlocks& blocks) : blocks_(blocks) {}
  void Prepared(Int blocks) { Show(blocks, 0); }
  void Writing(Int block, Int64 written) { Show(blocks_.BlockCount() + block, written); }
  // A cloud without points leaves the status bar as it was. Small exports leave it to the end.
  void ClearShown() const {
    if (shown_) StatusClear();
  }

 private:
  void Show(Int blocksDone, Int64 written) {
    const Int work = 2 * blocks_.BlockCount();
    if (work == 0 || blocks_.PlannedPoints() <= kPointsShowingProgress) return;
    StatusSetBar(static_cast<Int32>(100 * blocksDone / work));
    ShowSavingProgress(written, blocks_.PlannedPoints());
    shown_ = true;
  }

  const ExportPointBlocks& blocks_;
  Bool shown_ = false;
};

Bool WriteLas(const char* path, Int32 format, ExportPointBlocks& blocks, ExportProgress& progress) {
  BoundingBox box = blocks.WorldBox();
  if (!box.valid) box.min = box.max = Vector();
  Int32 year = 0, month = 0, day = 0;
  GetDateNow(year, month, day);
  Int64 written = 0;
  const LasBlockSource source = [&blocks, &progress, &written](Int index, LasPointBlock& block) {
    progress.Writing(index, written);
    BoundingBox ignored;
    const Int count = blocks.Make(index, ignored);
    TransformColours(blocks.Colours(), count, COLORSPACETRANSFORMATION::LINEAR_TO_SRGB);
    block = {blocks.Positions(), blocks.Colours(), blocks.Sizes(), count};
    written += count;
    return true;
  };
  // Every written position lies in the box.
  return SaveLasBlocks(path, format, BoundingBox{}, blocks.BlockCount(), source, box.min, box.max, year,
                       DayOfYear(year, month, day));
}

// The text file is written from one block of every point.
Bool WriteAscii(const char* path, Int32 step, ExportPointBlocks& blocks, ExportProgress& progress) {
  progress.Writing(0, 0);
  BoundingBox box;
  const Int count = blocks.Make(0, box);
  if (count == 0) return false;
  if (!box.valid) box.min = box.max = Vector();
  return WriteAsciiPoints(path, blocks.Positions(), blocks.Colours(), blocks.Sizes(), count, step, box.min,
                          box.max);
}

}  // namespace

void ExportPointCloud(BaseObject* op, BaseDocument* doc) {
  if (!op || !doc || op->GetType() != kSparvoObjectId) return;
  const Int32 format = op->GetDataInstance()->GetInt32(objparam::kExportFormat);
  Filename name;
  if (!name.FileSelect(FILESELECTTYPE::ANYTHING, FILESELECT::SAVE, kSaveTitle, DialogSuffix(format))) return;
  const PathText path(name);
  Bool written = false;
  if (path.Get()) {
    const Int32 step = ColorTransformers::GetDecimationStep(op);
    const Bool ascii = static_cast<ExportFormat>(format) == ExportFormat::kAscii;
    ExportPointBlocks blocks(*op, *doc, step, ascii ? std::numeric_limits<Int32>::max() : kLasBlockPoints);
    ExportProgress progress(blocks);
    if (!blocks.Prepare([&progress](Int prepared) { progress.Prepared(prepared); })) {
      progress.ClearShown();
      return;
    }
    switch (static_cast<ExportFormat>(format)) {
      case ExportFormat::kLas:
      case ExportFormat::kLaz:
        written = WriteLas(path.Get(), format, blocks, progress);
        break;
      case ExportFormat::kAscii:
        written = WriteAscii(path.Get(), step, blocks, progress);
        break;
    }
  }
  StatusClear();
  if (written) StatusSetText("Saved to : " + name.GetString());
}
