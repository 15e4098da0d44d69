/*
 * Holds the point-cloud object's host hooks: allocation, defaults, freeing of its vertex buckets,
 * message dispatch to the scan, load, point-request and layer-query handlers, and the description,
 * parameter and enabling hooks. The points stay in a record of the document's point store, and the
 * object's file holds only the data key that names that record, so Read, Write and CopyTo deal in
 * that one Int32. Parameter changes and enable-state changes mark renderState_ dirty so that the
 * next draw rebuilds the buckets. Message handles its own cases first and then hands most of them
 * on to ObjectData::Message.
 */
#include "object/sparvo_object.h"

#include "import/load_messages.h"
#include "module/registration.h"
#include "object/button_bitmaps.h"
#include "object/class_visibility.h"
#include "object/collect_points.h"
#include "object/object_messages.h"
#include "object/object_parameters.h"
#include "object/parameter_enabling.h"
#include "outputs/earlier_outputs.h"
#include "points/point_request.h"
#include "store/cloud_record.h"
#include "store/layer_build_record.h"
#include "store/point_cloud_collection.h"
#include "store/record_keys.h"
#include "viewport/vertex_attributes.h"

// The store reads the key an object holds from the parameter that mirrors it.
static_assert(objparam::kDataKey == kDataKeyParameter);

namespace {

constexpr Int32 kObjectInfo = 0x804;
constexpr Int32 kObjectDiskLevel = 2;

// The output mode 1007 changes to `next`: what the current mode (4, 5 or 7) keeps in the document
// goes now, outside any cache build.
void LeaveOutputMode(BaseObject& op, Int32 next) {
  // The current mode is read here before ObjectData::SetDParameter stores the new one, which is
  // why SetDParameter calls this first. Setting the mode that is already active removes nothing.
  const Int32 current = op.GetDataInstance()->GetInt32(objparam::kOutputMode);
  if (next != current) RemoveOutputsOfMode(op, op.GetDocument(), static_cast<OutputMode>(current));
}

Bool IsPickButton(Int32 id) {
  // Every id from the origin button through the second axis button counts as a pick button, and
  // these get a bitmap-button value.
  return id >= objparam::kPickClipFrameOrigin && id <= objparam::kPickClipFrameAxis2;
}

BaseContainer& DataOf(GeListNode* node) {
  return *static_cast<BaseList2D*>(node)->GetDataInstance();
}

// The spline gap matters only to the spline output.
void ShowSplineGapForSplineOutput(Description& description, const BaseContainer& data) {
  if (BaseContainer* const gap = description.GetParameterI(DescID(objparam::kSplineGap), nullptr)) {
    // If the loaded description has no gap field, GetParameterI gives nullptr and nothing changes.
    // Otherwise the field is hidden for every mode except spline.
    gap->SetBool(DESC_HIDE, data.GetInt32(objparam::kOutputMode) != static_cast<Int32>(OutputMode::kSpline));
  }
}

}  // namespace

NodeData* SparvoObject::Alloc() {
  return NewObjClear<SparvoObject>();
}

Bool SparvoObject::Init(GeListNode* node) {
  // A new object's container gets its defaults here, before any description or parameter hook
  // reads it.
  WriteParameterDefaults(DataOf(node));
  return true;
}

SparvoObject::~SparvoObject() {
  FreeVertexBucketStore(renderState_);
}

void SparvoObject::Free(GeListNode* node) {
  // The buckets' sub-buffers go back before the host drops the vertex buffer they came from.
  FreeVertexBucketStore(renderState_);
  GlVertexBuffer::RemoveObject(node, 0);
  GlProgramFactory::RemoveReference(node, 0);
}

Bool SparvoObject::Message(GeListNode* node, Int32 type, void* data) {
  auto& op = *static_cast<BaseObject*>(node);
  switch (type) {
    case MSG_DESCRIPTION_COMMAND:
      // A button press first goes to the object's own handler, and the load handler also sees
      // every command so that it can act on its load and folder buttons. Then the command falls
      // through to the base class.
      if (data) OnDescriptionCommand(op, static_cast<DescriptionCommand*>(data)->_descId.GetFirstId());
      HandleLoadMessage(*this, &op, type, data);  // the load and folder buttons
      break;
    case MSG_DESCRIPTION_POSTSETPARAMETER: {
      const auto* const post = static_cast<DescriptionPostSetValue*>(data);
      // An empty optional means the change needs no answer of its own, so the host's default
      // answers.
      if (!post || !post->descid) break;
      if (const std::optional<Bool> answer = OnParameterChange(op, post->descid->GetFirstId()))
        return *answer;
      break;
    }
    case MSG_MENUPREPARE:
    case MSG_POINTCLOUD_LOADFILE:
      HandleLoadMessage(*this, &op, type, data);
      break;
    case MSG_DESCRIPTION_GETBITMAP:
      if (data) MakePickButtonBitmap(*static_cast<DescriptionGetBitmap*>(data));
      break;
    case MSG_POINTCLOUD_SCANRESULT:
      // A scan result is answered here and never reaches the base class. Without a build record
      // the answer is false.
      return data && OnScanResult(op, *static_cast<LayerBuildRecord*>(data));
    case MSG_POINTCLOUD_COLLECT:
      if (data) {
        // The collector receives this object first, then the point objects found below it.
        static_cast<AtomArray*>(data)->Append(node);
        CollectChildPointObjects(op.GetDown(), *static_cast<AtomArray*>(data));
      }
      break;
    case MSG_POINTCLOUD_GETCOLORVECTORS:
    case MSG_POINTCLOUD_GETCOLORS:
    case MSG_POINTCLOUD_GETPOSITIONS:
      return OnPointRequest(op, type, data);
    case MSG_POINTCLOUD_GETLAYERSETTINGS:
      if (!data) return false;
      if (const std::optional<Bool> answer = OnLayerQuery(op, *static_cast<ParentLayerReply*>(data)))
        return *answer;
      break;
    case MSG_ENABLESTATE_CHANGED:
      // Enabling the object marks the buckets for a rebuild. Disabling it clears any mark that was
      // pending.
      renderState_.dirty = op.GetDeformMode();
      break;
    default:
      break;
  }
  return ObjectData::Message(node, type, data);
}

Bool SparvoObject::Read(GeListNode* node, HyperFile* hf, Int32 /*level*/) {
  Int32 key = kNoCloudKey;
  // The file holds one Int32 key and nothing more, matching Write, so the two must change
  // together. If the read fails, the load fails and the key stays unset.
  if (!hf->ReadInt32(&key)) return false;
  SetDataKey(*this, node, key);
  // Records whether this object arrived by merging a scene into the document.
  SetMergedMark(HasFlag(hf->GetFilterFlags(), SCENEFILTER::MERGESCENE));
  return true;
}

Bool SparvoObject::Write(GeListNode* /*node*/, HyperFile* hf) {
  return hf->WriteInt32(GetDataKey());
}

// Copies share the source's cloud record through its key.
Bool SparvoObject::CopyTo(NodeData* dest, GeListNode* snode, GeListNode* dnode, COPYFLAGS flags,
                          AliasTrans* trans) {
  // The key is set on the destination before the base copy, so the copy names the same record as
  // its source.
  SetDataKey(*static_cast<SparvoObject*>(dest), dnode, GetDataKey());
  return ObjectData::CopyTo(dest, snode, dnode, flags, trans);
}

Bool SparvoObject::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) {
  if (!HasFlag(flags, DESCFLAGS_DESC::LOADED) && description->LoadDescription(node->GetType())) {
    flags |= DESCFLAGS_DESC::LOADED;
  }
  ShowSplineGapForSplineOutput(*description, DataOf(node));
  if (const CloudRecord* const record = GetCloudRecord(*this, node)) {
    ClassPresence classes;
    // Class visibility is narrowed only when a record exists. Without one, the description keeps
    // every class.
    GetLayerClassRange(*record, &classes.lowest, &classes.highest, &classes.present);
    ShowPresentClassesOnly(*description, classes);
  }
  return ObjectData::GetDDescription(node, description, flags);
}

Bool SparvoObject::GetDParameter(GeListNode* node, const DescID& id, GeData& value, DESCFLAGS_GET& flags) {
  if (IsPickButton(id.GetFirstId())) {
    // The button value carries bitmapButtonRefresh_. PARAM_GET marks the value as supplied, yet
    // the base class is still called.
    const BitmapButtonStruct button(static_cast<BaseList2D*>(node), id, bitmapButtonRefresh_);
    value = GeData(CUSTOMDATATYPE_BITMAPBUTTON, button);
    flags |= DESCFLAGS_GET::PARAM_GET;
  }
  return ObjectData::GetDParameter(node, id, value, flags);
}

Bool SparvoObject::SetDParameter(GeListNode* node, const DescID& id, const GeData& value,
                                 DESCFLAGS_SET& flags) {
  if (IsPickButton(id.GetFirstId())) {
    // Any write to a pick button sets the refresh value to 0, down from its initial -1.
    bitmapButtonRefresh_ = 0;
    flags |= DESCFLAGS_SET::PARAM_SET;
  }
  // A parent sets its children's size again after its own changed: a child placed by the parent's
  // layer is built anew.
  if (id.GetFirstId() == objparam::kCloudSize && HasFlag(flags, DESCFLAGS_SET::FORCESET)) {
    renderState_.dirty = true;
    DataOf(node).SetBool(objparam::kRefreshRanges, true);
  }
  if (id.GetFirstId() == objparam::kOutputMode)
    LeaveOutputMode(*static_cast<BaseObject*>(node), value.GetInt32());
  return ObjectData::SetDParameter(node, id, value, flags);
}

Bool SparvoObject::GetDEnabling(GeListNode* node, const DescID& id, const GeData& value,
                                DESCFLAGS_ENABLE flags, const BaseContainer* itemdesc) {
  if (!node) return ObjectData::GetDEnabling(node, id, value, flags, itemdesc);
  // GetParameterEnabling may leave a parameter undecided, and the answer can depend on whether
  // another render engine is active. When it decides nothing, the base class decides.
  const std::optional<Bool> enabled =
      GetParameterEnabling(id.GetFirstId(), DataOf(node), IsForeignRenderEngineActive(node->GetDocument()));
  if (enabled) return *enabled;
  return ObjectData::GetDEnabling(node, id, value, flags, itemdesc);
}

void SparvoObject::GetDimension(BaseObject* /*op*/, Vector* mp, Vector* rad) {
  // Before any vertices are built the box is invalid, so the host gets a zero centre and zero
  // half-size. Either out-pointer may be null.
  const Vector centre = box_.valid ? box_.GetCentre() : Vector();
  const Vector halfSize = box_.valid ? box_.GetHalfSize() : Vector();
  if (mp) *mp = centre;
  if (rad) *rad = halfSize;
}

Bool RegisterSparvoObject() {
  // The vertex attribute layout is built before registration. If building fails, the object is
  // never registered.
  if (!BuildVertexAttributes()) return false;
  return RegisterObjectPlugin(kSparvoObjectId, "Sparvo Object", kObjectInfo, SparvoObject::Alloc,
                              "Oquellmark", AutoBitmap("Sparvo.tif", 1.0), kObjectDiskLevel);
}
