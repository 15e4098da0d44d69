// The point-cloud object (object plug-in 1039909). It holds no points: they live in a record of the
// document's point store, found through the object's data key (mirrored in parameter 1039909).
#pragma once

#include <array>
#include <optional>
#include <utility>

#include "c4d.h"
#include "export/export_source.h"
#include "geometry/bounding_box.h"
#include "import/load_target.h"
#include "object/color_transformers.h"
#include "object/object_matrix.h"
#include "object/object_parameters.h"
#include "points/vector_helpers.h"
#include "viewport/manage_gl_strings.h"
#include "viewport/vertex_bucket_store.h"

struct CloudRecord;
struct LayerBuildRecord;
struct ParentLayerReply;

class SparvoObject final : public ObjectData,
                           public manage_gl_strings,
                           public ColorTransformers,
                           public LoadTarget,
                           public ExportSource {
 public:
  static NodeData* Alloc();

  Bool Init(GeListNode* node) override;
  void Free(GeListNode* node) override;
  Bool Message(GeListNode* node, Int32 type, void* data) override;
  Bool Read(GeListNode* node, HyperFile* hf, Int32 level) override;
  Bool Write(GeListNode* node, HyperFile* hf) override;
  Bool CopyTo(NodeData* dest, GeListNode* snode, GeListNode* dnode, COPYFLAGS flags,
              AliasTrans* trans) override;
  Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
  Bool GetDParameter(GeListNode* node, const DescID& id, GeData& value, DESCFLAGS_GET& flags) override;
  Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_SET& flags) override;
  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override;
  void GetDimension(BaseObject* op, Vector* mp, Vector* rad) override;
  BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override;
  DRAWRESULT Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help) override;
  Int32 DetectHandle(BaseObject* op, BaseDraw* view, Int32 x, Int32 y, QUALIFIER qualifier) override;
  Int32 GetHandleCount(BaseObject* op) override;
  void GetHandle(BaseObject* op, Int32 index, HandleInfo& info) override;
  void SetHandle(BaseObject* op, Int32 index, Vector p, const HandleInfo& info) override;
  ~SparvoObject() override;

  // The scope of the object's point requests; nothing without a record or visible points.
  std::optional<PointRequestScope> GetRequestScope(BaseObject& op) override;
  // The scope of the object's point requests for its record.
  std::optional<PointRequestScope> ScopeOf(BaseObject& op, CloudRecord& record) const;
  // Fills the buffer (at its step, over the range the point requests cover, point for point as they
  // hand out) with 1 for a point the view shows by its class and 0 for one of a hidden class.
  Bool RequestShownByClass(BaseObject& op, FloatBuffer& shown);
  // Bounds of the built vertices; a position request renews them.
  BoundingBox& GetBox() override { return box_; }
  VertexBucketFlags& GetVertexBucketFlags() { return renderState_; }
  VertexBucketStore& GetRenderState() { return renderState_; }
  Int32 GetActiveHandle() const { return activeHandle_; }
  // -1 until the first draw; then it names the object's vertex buffer and program to the host.
  Int32& GlIdentity() { return glIdentity_; }
  Bool IsHitValid() const { return hitValid_; }
  const Vector& GetHitObjectSpace() const { return hitObjectSpace_; }
  const Matrix4d& GetPickProjection() const { return pickProjection_; }
  Bool GetKeepCache() const { return keepCache_; }
  void LayersChanged() override { renderState_.dirty = true; }
  void FrameOnNextDraw() override { renderState_.frameView = true; }

 private:
  // The branches of Message; each answers what Message answers, or nothing to let the host's
  // default answer.
  void OnDescriptionCommand(BaseObject& op, Int32 button);
  std::optional<Bool> OnParameterChange(BaseObject& op, Int32 id);
  // A clip-frame point (1271-1273) or switch 1278 changed: the buckets follow while the frame is active.
  void FollowClipFrameChange(BaseObject& op, Int32 id);
  Bool OnScanResult(BaseObject& op, LayerBuildRecord& build);
  Bool OnPointRequest(BaseObject& op, Int32 type, void* data);
  std::optional<Bool> OnLayerQuery(BaseObject& op, ParentLayerReply& reply);
  // The clip-frame pick of DetectHandle.
  void PickClipFramePoint(BaseObject& op, BaseDraw& view, Int32 x, Int32 y, QUALIFIER qualifier);
  // The clip frame's axes and handle markers, and the marker of the last pick's hit.
  void DrawClipFrame(BaseObject& op, BaseDraw& view);

  Int32 bitmapButtonRefresh_ = -1;  // handed to the host with the clip-frame pick buttons
  Int32 glIdentity_ = -1;           // identifies the object to the host's vertex buffers
  Int32 activeHandle_ = 0;          // clip-frame point waiting to be picked (1271-1273), 0 for none
  Matrix4d pickProjection_;         // the host's projection at the last pick; identity before
  Bool hitValid_ = false;           // a clip-frame pick found a surface point
  Vector hitObjectSpace_{};         // that point in the object's frame
  VertexBucketStore renderState_;   // the vertex buckets; a new object's are dirty
  BoundingBox box_;                 // bounds of the built vertices
  Bool keepCache_ = false;          // the last parameter change touched display parameters only
};

// The scope of one object's point requests, found once for a piece of work that sends the object
// several of them (a render's build of its splats asks for colours, positions and the classes shown):
// while one lives, the object's requests on the thread that made it take this scope, as long as the
// object keeps the key it had, instead of finding its record and visible range again. Other threads
// and other objects find theirs as before. The maker keeps the record and the object's range as they
// are meanwhile.
class HeldRequestScope {
 public:
  HeldRequestScope(SparvoObject& object, BaseObject& op, CloudRecord& record);
  ~HeldRequestScope();
  HeldRequestScope(const HeldRequestScope&) = delete;
  HeldRequestScope& operator=(const HeldRequestScope&) = delete;

  // The scope held on this thread for the object, or nullptr.
  static const HeldRequestScope* Find(const SparvoObject& object, const BaseObject& op);
  const std::optional<PointRequestScope>& Scope() const { return scope_; }

 private:
  const SparvoObject& object_;
  const BaseObject& op_;
  const Int32 key_;
  const std::optional<PointRequestScope> scope_;
  const HeldRequestScope* const outer_;  // held before on this thread; innermost again once this ends
};
