#include "viewport/point_cloud_draw.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "effects/display_limits.h"
#include "geometry/finite.h"
#include "module/release.h"
#include "object/info_texts.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "points/point_request.h"
#include "store/cloud_record.h"
#include "store/record_keys.h"
#include "viewport/first_draw_progress.h"
#include "viewport/point_program.h"
#include "viewport/point_uniforms.h"
#include "viewport/vertex_attributes.h"

namespace {

constexpr GLenum kVertexProgramPointSize = 0x8642;
// What the program asks of the factory: the host's transformation parameter among others.
constexpr UInt64 kProgramParameters = 18944080;
// Document settings the refresh compares with the cloud's radius, and the one it then sets.
constexpr Int32 kDocumentSetting2114 = 2114;
constexpr Int32 kDocumentSetting2115 = 2115;
constexpr Int32 kDocumentSetting2116 = 2116;

Int32 g_deferredDraws = 0;

// Switches the program point size off again on every way out.
class ProgramPointSize {
 public:
  ProgramPointSize() { SetProgramPointSize(true); }
  ~ProgramPointSize() { SetProgramPointSize(false); }
  ProgramPointSize(const ProgramPointSize&) = delete;
  ProgramPointSize& operator=(const ProgramPointSize&) = delete;
};

Int32 DrawStep(const BaseObject& node, Bool activeView, Bool inMove) {
  Int32 step = SparvoObject::GetDecimationStep(&node);
  if (!activeView || inMove) step *= 2;
  return std::clamp(step, 1, kVertexBucketCount);
}

// The first draw after a load takes the height range, radius and centre from the box.
void RefreshRanges(BaseObject& node, const BoxFigures& figures, BaseDocument* document) {
  const auto set = [&node](Int32 id, const GeData& value) {
    node.SetParameter(DescID(id), value, DESCFLAGS_SET::NONE);
  };
  set(objparam::kHeightRangeLow, figures.bottom);
  set(objparam::kHeightRangeHigh, figures.top);
  set(objparam::kClipRadius, figures.radius);
  set(objparam::kFalloffCentre, figures.centre);
  set(objparam::kRefreshRanges, false);
  BaseContainer* settings = document ? document->GetSettingsInstance(DOCUMENTSETTINGS::DOCUMENT) : nullptr;
  if (settings && std::abs(settings->GetFloat(kDocumentSetting2116) -
                           settings->GetFloat(kDocumentSetting2115)) < figures.radius)
    settings->SetInt32(kDocumentSetting2114, 4);
}

// Moves the camera back along its viewing axis by half the box's half diagonal.
void FrameCloud(BaseObject* camera, const BoundingBox& box) {
  if (!camera) return;
  const Float halfDiagonal = box.valid ? (box.max - box.min).GetLength() / 2.0 : 0.0;
  Matrix mg = camera->GetMg();
  const Float axisLength = mg.v3.GetLength();
  if (axisLength > 0.0) mg.off -= mg.v3 / axisLength * (0.5 * halfDiagonal);
  camera->SetMg(mg);
  EventAdd(EVENT::FORCEREDRAW);
}

BaseObject* ViewCamera(BaseDraw& view, BaseDocument* document) {
  BaseObject* camera = view.GetSceneCamera(document);
  return camera ? camera : view.GetEditorCamera();
}

// Rebuilds and uploads the buckets when the data or the parent's frame changed; answers whether it
// built them.
Bool RebuildWhenDue(SparvoObject& object, BaseObject& node, BaseDraw& view, BaseDocument* document,
                    CloudRecord& record, Int32 N, Float scale, const Matrix& activeFrame,
                    GlVertexBuffer& buffer, const CacheLayer* parent) {
  VertexBucketStore& store = object.GetRenderState();
  if (parent != store.reference) {
    store.reference = parent;
    store.dirty = true;
  } else if (!store.dirty) {
    return false;
  }
  if (g_deferredDraws != 0 && !parent) {
    EventAdd(EVENT::FORCEREDRAW);
    g_deferredDraws = 0;
  }
  const Bool built = BuildLayerVertexBuffers(record, node, store, N, object.GetBox(), scale, activeFrame);
  if (built) {
    UploadVertexBuckets(store, &view, &buffer);
    if (store.frameView) FrameCloud(ViewCamera(view, document), object.GetBox());
  }
  buffer.SetDirty(true);
  store.dirty = false;
  store.frameView = false;
  return built;
}

// Makes and compiles the point program when the factory has none yet; false when it does not compile.
Bool EnsureProgram(SparvoObject& object, GlProgramFactory& factory) {
  if (factory.IsProgram(kGlProgramMaskAll)) return true;
  factory.Init();
  factory.AddParameters(kProgramParameters, 0);
  factory.AddData(0, 0, 0, -1);
  factory.AddErrorHandler(PrintGLError);
  factory.AddVertexInputs();
  BindPointUniforms(object, factory);
  AddPointProgram(factory, object);
  return factory.CompilePrograms();
}

// The first draw of new buckets shows its progress: drawing many points can take a while.
void DrawBuckets(VertexBucketStore& store, BaseDraw& view, GlVertexBuffer& buffer, GlProgramFactory& factory,
                 Float hi, Int32 step, Bool firstDraw) {
  Int32 infoCount = 0;
  const GlVertexBufferVectorInfo* const* info = nullptr;
  factory.GetVectorInfo(infoCount, info);
  for (Int32 i = 0; i < kVertexBucketCount; i += step) {
    VertexBucket& bucket = store.buckets[i];
    const Int32 count = std::min(static_cast<Int32>(bucket.count * ClampUnit(hi)), bucket.count);
    if (count <= 0 || !bucket.subBuffer) continue;
    if (firstDraw) firstdraw::ShowDrawing(i, kVertexBucketCount);
    const GlVertexBufferDrawSubbuffer draw{GlPrimitive::POINTS, count, 0};
    if (!buffer.DrawSubBuffer(&view, bucket.subBuffer, nullptr, 1, &draw, infoCount, info)) {
      GePrint("error on buffer " + String::IntToString(i));
      FreeVertexBucket(bucket);
    }
  }
}

// Whether the drawing must wait for the parent: a parent layer without extents puts the first draw
// off; when the parent has still not drawn by the next one, the child places itself by a copy of the
// parent's settings with the extents computed (the build makes that copy), so a parent that never
// draws (hidden, or an output that draws nothing) cannot hold its children back for ever.
Bool WaitForParent(VertexBucketStore& store, const CacheLayer* parent) {
  if (!parent || parent->settings.extentsComputed) {
    store.waitingForParent = false;
    return false;
  }
  if (store.waitingForParent) {
    store.waitingForParent = false;
    return false;
  }
  store.waitingForParent = true;
  ++g_deferredDraws;
  return true;
}

}  // namespace

Bool PrintGLError(GlProgramType /*type*/, const char* message) {
  GePrint(String(release::kGlErrorPrefix) + String(message ? message : ""));
  return false;
}

void SetProgramPointSize(Bool on) {
  if (on) {
    glEnable(kVertexProgramPointSize);
  } else {
    glDisable(kVertexProgramPointSize);
  }
}

Int32 GetDeferredDrawCount() {
  return g_deferredDraws;
}

void ResetDeferredDrawCount() {
  g_deferredDraws = 0;
}

Bool DrawPointCloudGL(SparvoObject& object, BaseObject& node, BaseDraw& view, BaseDrawHelp& help, Float lo,
                      Float hi, Float scale, Bool activeView, Bool inMove) {
  CloudRecord* record = GetCloudRecord(object, &node);
  const Int32 N = record ? CountCloudPoints(*record) : 0;
  if (N == 0) {
    SetInfoTexts(node, 0, 0, 0, 0);
    return true;
  }
  BaseObject* const camera = ViewCamera(view, node.GetDocument());
  const ProgramPointSize programPointSize;
  const BaseContainer& data = *node.GetDataInstance();
  const Bool refresh = data.GetBool(objparam::kRefreshRanges, true);

  // The clip frame either places the vertices (A) or joins the drawing matrix (B).
  Matrix activeFrame, drawingFrame;
  if (data.GetBool(objparam::kClipOutputs)) {
    const Matrix inverse = ~SparvoObject::GetClipFrame(data);
    (data.GetBool(objparam::kClipFrameOff) ? activeFrame : drawingFrame) = inverse;
  }
  const Int32 step = DrawStep(node, activeView, inMove);
  Int32& identity = object.GlIdentity();
  if (identity == -1) identity = static_cast<Int32>(reinterpret_cast<std::uintptr_t>(&node) & 0xFFFFFFFFu);
  if (!inMove) {
    SetInfoTexts(node, N, static_cast<Int32>(std::floor(N * ClampUnit(hi)) / step), CountCloudLayers(*record),
                 GetLayerGeoCode(*record, 0));
  }
  GlVertexBuffer* buffer = GlVertexBuffer::GetVertexBuffer(&view, &node, 0, &identity, sizeof identity, 0);
  if (!buffer) {
    SetInfoTexts(node, 0, 0, 0, 0);
    return true;
  }
  VertexBucketStore& store = object.GetRenderState();
  const CacheLayer* parent = QueryLayerSettings(record, node, nullptr);
  if (WaitForParent(store, parent)) return true;
  // The draw's document is the view's.
  BaseDocument* const document = help.GetDocument();
  const Bool built =
      RebuildWhenDue(object, node, view, document, *record, N, scale, activeFrame, *buffer, parent);
  // Whatever ends this draw, the build's progress ends with it.
  const Bool showsProgress = built && firstdraw::ShowsProgress(N);
  const auto clearProgress = [showsProgress] {
    if (showsProgress) firstdraw::Clear();
  };

  const VertexAttributeLists attributes = GetVertexAttributes();
  GlProgramFactory* factory = GlProgramFactory::GetFactory(
      &view, &node, 0, nullptr, &identity, sizeof identity, nullptr, 0, 0, attributes.bufferAttributes.data(),
      static_cast<Int32>(attributes.bufferAttributes.size()), attributes.programInputs.data(),
      static_cast<Int32>(attributes.programInputs.size()), nullptr);
  if (!factory) {
    clearProgress();
    return true;
  }
  factory->LockFactory();
  factory->BindToView(&view);
  if (!EnsureProgram(object, *factory)) {
    factory->UnlockFactory();
    clearProgress();
    return true;
  }
  if (refresh) RefreshRanges(node, FiguresOf(object.GetBox()), document);
  const DisplayLimits limits = ReadDisplayLimits(node, &object.GetBox());

  factory->BindPrograms();
  view.SetMatrix_Matrix(&node, help.GetMg() * drawingFrame);
  factory->SetParameterMatrixTransform(factory->GetParameterHandle(GlProgramType::VERTEX, "transmatrix"));
  SetPointUniforms(object, view, *factory, node,
                   {camera, N, lo, hi, limits, step, store.levelMin, store.levelMax});
  if (node.GetDeformMode()) DrawBuckets(store, view, *buffer, *factory, hi, step, showsProgress);
  factory->UnbindPrograms();
  factory->BindToView(nullptr);
  factory->UnlockFactory();
  clearProgress();
  return true;
}
