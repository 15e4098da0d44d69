#include "export/export_point_cloud.h"

#include <algorithm>

#include "effects/point_effects.h"
#include "export/ascii_point_writer.h"
#include "export/creation_date.h"
#include "export/las_file_writer.h"
#include "geometry/bounding_box.h"
#include "geometry/finite.h"
#include "import/layer_colours.h"
#include "object/object_messages.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "points/vector_helpers.h"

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
struct ExportBuffers {
  VectorBuffer positions;
  ColorBuffer colours;
  FloatBuffer sizes;

  ExportBuffers() = default;
  ExportBuffers(const ExportBuffers&) = delete;
  ExportBuffers& operator=(const ExportBuffers&) = delete;
  ~ExportBuffers() {
    FreeVectorBuffer(positions);
    FreeColorBuffer(colours);
    FreeFloatBuffer(sizes);
  }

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

// Fetches every step-th shown point of the object: colours first, then positions (which renews the
// object's box). False when either request hands out no points.
Bool RequestPoints(BaseObject& op, Int32 step, ExportBuffers& buffers) {
  buffers.colours.step = step;
  buffers.positions.step = step;
  return op.Message(MSG_POINTCLOUD_GETCOLORS, &buffers.colours) && buffers.colours.count > 0 &&
         op.Message(MSG_POINTCLOUD_GETPOSITIONS, &buffers.positions) && buffers.positions.count > 0;
}

// The camera the document's active view looks through.
BaseObject* ActiveViewCamera(BaseDocument& doc) {
  BaseDraw* const view = doc.GetActiveBaseDraw();
  if (!view) return nullptr;
  BaseObject* const camera = view->GetSceneCamera(&doc);
  return camera ? camera : view->GetEditorCamera();
}

// The display's effects on the world positions: displayed colours, size factors (0 for hidden points)
// and quantizing. Without memory for the size factors every point counts as shown, unquantized.
void ApplyDisplayEffects(BaseObject& op, BaseDocument& doc, const BoundingBox& objectBox,
                         ExportBuffers& buffers) {
  const Int count = buffers.Count();
  ComputePointColors(&op, count, buffers.positions.elements, buffers.colours.elements, &objectBox, nullptr,
                     1);
  if (!AllocFloatBuffer(buffers.sizes, buffers.colours.count)) return;
  ComputePointSizes(&op, count, buffers.positions.elements, buffers.colours.elements, buffers.sizes.elements,
                    ActiveViewCamera(doc), &objectBox, nullptr, 1, true);
  QuantizePoints(&op, count, buffers.positions.elements, nullptr, 1);
}

// The box the file records: every position as written, in world space and after quantizing, so that
// it holds every written point whatever the object's matrix; the corner points of a cloud with hidden
// points mark it.
BoundingBox WrittenBox(const ExportBuffers& buffers) {
  BoundingBox box;
  for (Int i = 0; i < buffers.Count(); ++i)
    if (IsFinite(buffers.positions.elements[i])) box.Grow(buffers.positions.elements[i]);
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
    if (!RequestPoints(*op, step, buffers)) return;
    const Matrix toWorld = GetObjectMatrix(*op);
    for (Int i = 0; i < buffers.positions.count; ++i)
      buffers.positions.elements[i] = toWorld * buffers.positions.elements[i];
    const BoundingBox objectBox = op->GetNodeData<SparvoObject>()->GetBox();
    ApplyDisplayEffects(*op, *doc, objectBox, buffers);
    const BoundingBox box = WrittenBox(buffers);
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
