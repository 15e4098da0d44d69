#include "export/export_point_cloud.h"

#include <algorithm>
#include <vector>

#include "effects/active_camera.h"
#include "effects/display_limits.h"
#include "effects/point_effects.h"
#include "export/ascii_point_writer.h"
#include "export/creation_date.h"
#include "export/las_file_writer.h"
#include "geometry/bounding_box.h"
#include "geometry/finite.h"
#include "import/layer_colours.h"
#include "maxon/parallelfor.h"
#include "object/object_messages.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "points/point_arrays.h"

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

// The three buffers of one export, freed with it.
struct ExportBuffers : PointArrays {
  Int Count() const { return std::min(positions.count, colours.count); }
  const Float32* SizeFactors() const { return sizes.elements; }
};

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

// The display's effects are independent from point to point: large clouds take them in blocks on
// every thread.
constexpr Int kPointsPerBlock = Int(1) << 16;

template <typename BlockWork>
void ForEachBlock(Int count, const BlockWork& work) {
  const Int blocks = (count + kPointsPerBlock - 1) / kPointsPerBlock;
  maxon::ParallelFor::Dynamic(
      0, blocks,
      [&work, count](Int block) {
        const Int first = block * kPointsPerBlock;
        work(block, first, std::min(kPointsPerBlock, count - first));
      },
      maxon::PARALLELFOR_USEMAXIMUMTHREADS, 1);
}

// A nested cloud is shown with the outermost cloud's radius and falloff centre, which that cloud's
// first draw takes from its box; before that draw the box is made the same way, from its points.
void MeasureSettingsObject(BaseObject& op) {
  auto* const settings = const_cast<BaseObject*>(FindSettingsObject(op));
  SparvoObject* const data = settings->GetNodeData<SparvoObject>();
  if (settings == &op || !data || data->GetBox().valid ||
      !settings->GetDataInstance()->GetBool(objparam::kRefreshRanges, true))
    return;
  VectorBuffer positions;
  InitVectorBuffer(positions);
  settings->Message(MSG_POINTCLOUD_GETPOSITIONS, &positions);
  FreeVectorBuffer(positions);
}

// Takes the positions to world space and applies the display's effects to them: displayed colours,
// size factors (0 for hidden points) and quantizing. Without memory for the size factors every point
// counts as shown, unquantized. Gives the box the file records: every position as written, in world
// space and after quantizing, so that it holds every written point whatever the object's matrix; the
// corner points of a cloud with hidden points mark it.
BoundingBox ApplyDisplayEffects(BaseObject& op, BaseDocument& doc, ExportBuffers& buffers) {
  const Int count = buffers.Count();
  const Matrix toWorld = GetObjectMatrix(op);
  const BoundingBox objectBox = op.GetNodeData<SparvoObject>()->GetBox();
  const BaseObject* const camera = ActiveViewCamera(doc);
  MeasureSettingsObject(op);
  const Bool withSizes = AllocFloatBuffer(buffers.sizes, buffers.colours.count);
  Vector* const positions = buffers.positions.elements;
  Vector32* const colours = buffers.colours.elements;
  Float32* const sizes = buffers.sizes.elements;

  std::vector<BoundingBox> blockBoxes(static_cast<size_t>((count + kPointsPerBlock - 1) / kPointsPerBlock));
  ForEachBlock(count, [&](Int block, Int first, Int points) {
    for (Int i = first; i < first + points; ++i)
      positions[i] = toWorld * positions[i];
    ComputePointColors(&op, points, positions + first, colours + first, &objectBox, nullptr, 1);
    if (withSizes) {
      ComputePointSizes(&op, points, positions + first, colours + first, sizes + first, camera, &objectBox,
                        nullptr, 1, true);
      QuantizePoints(&op, points, positions + first, nullptr, 1);
    }
    BoundingBox& box = blockBoxes[static_cast<size_t>(block)];
    for (Int i = first; i < first + points; ++i)
      if (IsFinite(positions[i])) box.Grow(positions[i]);
  });

  if (withSizes) HideClassesTheViewHides(op, buffers);

  BoundingBox box;
  for (const BoundingBox& blockBox : blockBoxes)
    box.Grow(blockBox);
  if (!box.valid) box.min = box.max = Vector();
  return box;
}

Bool WriteLas(const char* path, Int32 format, ExportBuffers& buffers, const BoundingBox& box) {
  TransformColours(buffers.colours.elements, buffers.Count(), COLORSPACETRANSFORMATION::LINEAR_TO_SRGB);
  Int32 year = 0, month = 0, day = 0;
  GetDateNow(year, month, day);
  return SaveLasFile(path, format, buffers.positions.elements, buffers.colours.elements,
                     buffers.SizeFactors(), buffers.Count(), box.min, box.max, year,
                     DayOfYear(year, month, day));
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
    ExportBuffers buffers;
    if (!RequestCloudPoints(*op, step, buffers)) return;
    const BoundingBox box = ApplyDisplayEffects(*op, *doc, buffers);
    switch (static_cast<ExportFormat>(format)) {
      case ExportFormat::kLas:
      case ExportFormat::kLaz:
        written = WriteLas(path.Get(), format, buffers, box);
        break;
      case ExportFormat::kAscii:
        written = WriteAsciiPoints(path.Get(), buffers.positions.elements, buffers.colours.elements,
                                   buffers.SizeFactors(), buffers.Count(), step, box.min, box.max);
        break;
    }
  }
  StatusClear();
  if (written) StatusSetText("Saved to : " + name.GetString());
}
