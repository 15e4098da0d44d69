// The point-cloud object (object plug-in 1039909). It holds no points: they live in a record of the
// document's point store, found through the object's data key (mirrored in parameter 1039909).
#pragma once

#include <array>
#include <optional>
#include <utility>

#include "c4d.h"
#include "geometry/bounding_box.h"
#include "object/color_transformers.h"
#include "viewport/manage_gl_strings.h"
#include "viewport/vertex_bucket_store.h"

struct CloudRecord;
struct LayerBuildRecord;
struct ParentLayerReply;

// What a point request of an object hands out: every step-th point of its record over the visible
// global index range [start, end), placed for the cloud's size.
struct PointRequestScope {
  CloudRecord* record = nullptr;
  Int32 start = 0;
  Int32 end = 0;
  Float64 size = 0.0;
};

inline constexpr Int32 kSparvoObjectId = 1039909;
inline constexpr Int32 kNoDataKey = -1;

class SparvoObject : public ObjectData, public manage_gl_strings, public ColorTransformers {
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

  Int32 GetDataKey() const { return dataKey_; }
  // The scope of the object's point requests; nothing without a record or visible points.
  std::optional<PointRequestScope> GetRequestScope(BaseObject& op);
  // Bounds of the built vertices; a position request renews them.
  BoundingBox& GetBox() { return box_; }
  VertexBucketFlags& GetVertexBucketFlags() { return renderState_; }
  VertexBucketStore& GetRenderState() { return renderState_; }
  Int32 GetActiveHandle() const { return activeHandle_; }
  // -1 until the first draw; then it names the object's vertex buffer and program to the host.
  Int32& GlIdentity() { return glIdentity_; }
  Bool IsHitValid() const { return hitValid_; }
  const Vector& GetHitObjectSpace() const { return hitObjectSpace_; }
  const Matrix4d& GetPickProjection() const { return pickProjection_; }
  Bool GetKeepCache() const { return keepCache_; }
  // True once after the object was read from a scene file that is being merged into a document: the
  // store then settles its key against the clouds the document holds already.
  Bool TakeMergedMark() { return std::exchange(mergedMark_, false); }

 private:
  friend void SetDataKey(SparvoObject& object, GeListNode* node, Int32 key);

  // The branches of Message; each answers what Message answers, or nothing to let the host's
  // default answer.
  void OnDescriptionCommand(BaseObject& op, Int32 button);
  std::optional<Bool> OnParameterChange(BaseObject& op, Int32 id);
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
  Int32 dataKey_ = kNoDataKey;
  VertexBucketStore renderState_;  // the vertex buckets; a new object's are dirty
  BoundingBox box_;                // bounds of the built vertices
  Bool keepCache_ = false;         // the last parameter change touched display parameters only
  Bool mergedMark_ = false;        // read from a scene file being merged, key not settled yet
};

// The object's global matrix.
inline Matrix GetObjectMatrix(const BaseObject& op) {
  return op.GetMg();
}
