/*
 * Implements the host's custom value kinds: gradients, spline curves, bitmap-button links and unit
 * scales, plus render setup read from a document. Each kind clones itself, compares only with its
 * own kind, and writes itself to a HyperFile and reads itself back. Each reader builds the new
 * value in locals and stores it only once every field has been read; a count or kind that cannot
 * be right marks the stream with WRONG_VALUE. Gradients sort their knots for evaluation in
 * InitRender, while splines keep theirs in x order at all times. MakeCustomData creates an empty
 * value from its custom type id.
 */
#include "c4d_customdata.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_nodes.h"

// Without a document or active render data the fields keep their defaults. Otherwise a missing
// setting reads as linear workflow on and the sRGB profile.
InitRenderStruct::InitRenderStruct(BaseDocument* document) : doc(document) {
  const RenderData* const settings = document ? document->GetActiveRenderData() : nullptr;
  if (!settings) return;
  const BaseContainer& data = *settings->GetDataInstance();
  linearWorkflow = data.GetBool(RDATA_LINEARWORKFLOW, true);
  colorProfile = data.GetInt32(RDATA_COLORPROFILE, DOCUMENT_COLORPROFILE_SRGB);
}

namespace {

// Answers the other value as a T when it is one (custom kinds compare only with their own kind).
template <typename T>
const T* SameKind(const CustomDataType& other) {
  // This is a dynamic_cast, so a value of any other kind answers null and IsEqual reports unequal.
  return dynamic_cast<const T*>(&other);
}

// Marks a custom value as unreadable unless the stream already knows why.
Bool RejectValue(HyperFile& hf) {
  // An error already set on the stream is kept, so the first cause of failure stays visible.
  if (hf.GetError() == FILEERROR::NONE) hf.SetError(FILEERROR::WRONG_VALUE);
  return false;
}

// Orders knot positions with NaN last, so that a damaged value cannot break sorting or searching.
Bool PositionLess(Float a, Float b) {
  // NaN is never less than anything, and every number is less than NaN. So a = 1 with b = NaN
  // answers true, and a = NaN answers false.
  return !std::isnan(a) && (std::isnan(b) || a < b);
}

// ---- gradient evaluation ----

Float Smoothstep(Float t) {
  // This is the cubic 3t^2 - 2t^3: it is 0 at 0, 0.5 at 0.5 and 1 at 1, with flat ends.
  return t * t * (3.0 - 2.0 * t);
}

// Moves t towards 0 or 1 so that t = 0.5 lands on bias.
Float ApplyBias(Float t, Float bias) {
  constexpr Float kEpsilon = 1e-6;
  // Clamping keeps both logarithms finite. A bias of 0.25 gives the exponent log 0.25 / log 0.5 =
  // 2, so t = 0.5 becomes 0.25.
  bias = std::clamp(bias, kEpsilon, 1.0 - kEpsilon);
  if (bias == 0.5) return t;
  return std::pow(t, std::log(bias) / std::log(0.5));
}

// The blend weight of the right knot at t in [0, 1) of a segment, by the left knot's interpolation.
Float SegmentWeight(const GradientKnot& left, Float t) {
  switch (left.interpolation) {
    case INTERPOLATION_NONE:
      // The left knot's colour holds across the whole segment.
      return 0.0;
    case INTERPOLATION_LINEAR:
      return t;
    case INTERPOLATION_CUBIC:
    case INTERPOLATION_CUBICBIAS:
      return Smoothstep(ApplyBias(t, left.bias));
    case INTERPOLATION_SMOOTH:
    default:
      return Smoothstep(t);
  }
}

Vector KnotColour(const GradientKnot& knot) {
  // Brightness scales every channel, so a brightness of 0 gives black whatever the colour.
  return knot.col * knot.brightness;
}

std::vector<GradientKnot> SortedByPosition(std::vector<GradientKnot> knots) {
  // stable_sort keeps knots that share a position in insertion order.
  std::stable_sort(knots.begin(), knots.end(),
                   [](const GradientKnot& a, const GradientKnot& b) { return PositionLess(a.pos, b.pos); });
  return knots;
}

// knots must be sorted with PositionLess.
Vector GradientColourAt(const std::vector<GradientKnot>& knots, Float pos) {
  if (knots.empty()) return Vector();
  // At or before the first knot, the first knot's colour is answered.
  if (!PositionLess(knots.front().pos, pos)) return KnotColour(knots.front());
  // right is the first knot whose position lies past pos, with NaN positions counting as past any
  // number. A NaN pos finds no such knot and takes the last knot's colour.
  const auto right = std::partition_point(
      knots.begin(), knots.end(), [pos](const GradientKnot& knot) { return !PositionLess(pos, knot.pos); });
  if (right == knots.end()) return KnotColour(knots.back());
  const GradientKnot& left = *std::prev(right);
  // Example: left at 0.2, right at 0.6 and pos 0.3 give t = 0.1 / 0.4 = 0.25.
  const Float t = (pos - left.pos) / (right->pos - left.pos);
  const Float w = SegmentWeight(left, t);
  // A weight of 0 answers the left colour exactly, and a weight of 1 answers the right colour.
  return KnotColour(left) * (1.0 - w) + KnotColour(*right) * w;
}

// ---- unit scales ----

Float MetresPerUnit(DOCUMENT_UNIT unit) {
  // An unknown unit answers 0, which CalculateTransformationFactor treats as a failure when it is
  // the target unit.
  switch (unit) {
    case DOCUMENT_UNIT::KM:
      return 1000.0;
    case DOCUMENT_UNIT::M:
      return 1.0;
    case DOCUMENT_UNIT::CM:
      return 0.01;
    case DOCUMENT_UNIT::MM:
      return 0.001;
    case DOCUMENT_UNIT::MICRO:
      return 1e-6;
    case DOCUMENT_UNIT::NM:
      return 1e-9;
    case DOCUMENT_UNIT::MILE:
      return 1609.344;
    case DOCUMENT_UNIT::YARD:
      return 0.9144;
    case DOCUMENT_UNIT::FOOT:
      return 0.3048;
    case DOCUMENT_UNIT::INCH:
      return 0.0254;
  }
  return 0.0;
}

Bool IsKnownUnit(Int32 unit) {
  // Accepts every integer from KM to INCH, which relies on those enumerators being consecutive.
  return unit >= static_cast<Int32>(DOCUMENT_UNIT::KM) && unit <= static_cast<Int32>(DOCUMENT_UNIT::INCH);
}

// ---- description ids ----

Bool WriteDescId(HyperFile& hf, const DescID& id) {
  // The layout is the depth followed by id, dtype and creator for each level, which is the layout
  // ReadDescId reads back.
  if (!hf.WriteInt32(id.GetDepth())) return false;
  for (Int32 i = 0; i < id.GetDepth(); ++i) {
    if (!hf.WriteInt32(id[i].id) || !hf.WriteInt32(id[i].dtype) || !hf.WriteInt32(id[i].creator))
      return false;
  }
  return true;
}

Bool ReadDescId(HyperFile& hf, DescID* id) {
  Int32 depth = 0;
  if (!hf.ReadInt32(&depth)) return false;
  // Only depths 0 to 3 fit the three levels a DescID is built from here, and any other depth marks
  // the stream. A failed read leaves *id untouched.
  if (depth < 0 || depth > 3) return RejectValue(hf);
  DescLevel levels[3];
  for (Int32 i = 0; i < depth; ++i) {
    if (!hf.ReadInt32(&levels[i].id) || !hf.ReadInt32(&levels[i].dtype) || !hf.ReadInt32(&levels[i].creator))
      return false;
  }
  switch (depth) {
    case 0:
      *id = DescID();
      break;
    case 1:
      *id = DescID(levels[0]);
      break;
    case 2:
      *id = DescID(levels[0], levels[1]);
      break;
    default:
      *id = DescID(levels[0], levels[1], levels[2]);
      break;
  }
  return true;
}

}  // namespace

// ---- Gradient ----

Gradient* Gradient::Alloc() {
  return NewObjClear<Gradient>();
}

void Gradient::Free(Gradient*& gradient) {
  DeleteObj(gradient);
}

Int32 Gradient::InsertKnot(const GradientKnot& knot) {
  knots_.push_back(knot);
  // Knots are appended without sorting, so the answered index is always the last one.
  return GetKnotCount() - 1;
}

GradientKnot Gradient::GetKnot(Int32 index) const {
  // An index out of range answers a default-constructed knot, and SetKnot ignores such an index.
  return index >= 0 && index < GetKnotCount() ? knots_[static_cast<size_t>(index)] : GradientKnot();
}

void Gradient::SetKnot(Int32 index, const GradientKnot& knot) {
  if (index >= 0 && index < GetKnotCount()) knots_[static_cast<size_t>(index)] = knot;
}

Bool Gradient::RemoveKnot(Int32 index) {
  if (index < 0 || index >= GetKnotCount()) return false;
  knots_.erase(knots_.begin() + index);
  return true;
}

Bool Gradient::InitRender(const InitRenderStruct& /*irs*/) {
  // CalcGradientPixel uses this sorted copy until FreeRender or ReadData empties it.
  sorted_ = SortedByPosition(knots_);
  return true;
}

Vector Gradient::CalcGradientPixel(Float pos) const {
  // Without InitRender the knots are sorted on the spot rather than answered in insertion order.
  if (sorted_.size() != knots_.size()) return GradientColourAt(SortedByPosition(knots_), pos);
  return GradientColourAt(sorted_, pos);
}

void Gradient::FreeRender() {
  sorted_.clear();
}

std::unique_ptr<CustomDataType> Gradient::Clone() const {
  return std::make_unique<Gradient>(*this);
}

Bool Gradient::IsEqual(const CustomDataType& other) const {
  const auto* gradient = SameKind<Gradient>(other);
  // Equal only when the other value is a Gradient with the same knots in the same insertion order.
  return gradient && gradient->knots_ == knots_;
}

Bool Gradient::WriteData(HyperFile& hf) const {
  // Each knot is written as colour, brightness, position, bias, index and interpolation, exactly
  // the order ReadData expects.
  if (!hf.WriteInt32(GetKnotCount())) return false;
  for (const GradientKnot& knot : knots_) {
    if (!hf.WriteVector(knot.col) || !hf.WriteFloat(knot.brightness) || !hf.WriteFloat(knot.pos) ||
        !hf.WriteFloat(knot.bias) || !hf.WriteInt32(knot.index) || !hf.WriteInt32(knot.interpolation))
      return false;
  }
  return true;
}

Bool Gradient::ReadData(HyperFile& hf) {
  Int32 count = 0;
  if (!hf.ReadInt32(&count)) return false;
  // A negative count marks the stream. Any failed read returns with the stored knots unchanged.
  if (count < 0) return RejectValue(hf);
  std::vector<GradientKnot> knots;
  for (Int32 i = 0; i < count; ++i) {
    GradientKnot knot;
    if (!hf.ReadVector(&knot.col) || !hf.ReadFloat(&knot.brightness) || !hf.ReadFloat(&knot.pos) ||
        !hf.ReadFloat(&knot.bias) || !hf.ReadInt32(&knot.index) || !hf.ReadInt32(&knot.interpolation))
      return false;
    knots.push_back(knot);
  }
  knots_ = std::move(knots);
  // With the cache cleared, CalcGradientPixel sorts the new knots itself until InitRender runs
  // again.
  sorted_.clear();
  return true;
}

// ---- SplineData ----

SplineData* SplineData::Alloc() {
  return NewObjClear<SplineData>();
}

void SplineData::Free(SplineData*& spline) {
  DeleteObj(spline);
}

namespace {
// The first knot that lies right of x (knots sorted with PositionLess).
template <typename Iterator>
Iterator FirstKnotRightOf(Iterator first, Iterator last, Float x) {
  // Finds the first knot whose x is greater than x; knots with an equal x count as lying to its
  // left.
  return std::partition_point(first, last,
                              [x](const CustomSplineKnot& knot) { return !PositionLess(x, knot.vPos.x); });
}
}  // namespace

Int32 SplineData::InsertKnot(Float x, Float y, Int32 interpolation) {
  const auto at = FirstKnotRightOf(knots_.begin(), knots_.end(), x);
  // A knot whose x is already present goes after the existing ones. With knots at 0, 0.5 and 1,
  // inserting at 0.5 answers index 2.
  const auto inserted = knots_.insert(at, CustomSplineKnot{Vector(x, y, 0.0), interpolation});
  return static_cast<Int32>(inserted - knots_.begin());
}

const CustomSplineKnot* SplineData::GetKnot(Int32 index) const {
  return index >= 0 && index < GetKnotCount() ? &knots_[static_cast<size_t>(index)] : nullptr;
}

Float SplineData::GetPoint(Float x) const {
  if (knots_.empty()) return 0.0;
  // Outside the first and last knots the curve holds their y values. Between knots the curve is
  // linear whatever interpol says: knots (0, 0) and (1, 2) give 0.5 at x = 0.25.
  if (!PositionLess(knots_.front().vPos.x, x)) return knots_.front().vPos.y;
  const auto right = FirstKnotRightOf(knots_.begin(), knots_.end(), x);
  if (right == knots_.end()) return knots_.back().vPos.y;
  const Vector& a = std::prev(right)->vPos;
  const Vector& b = right->vPos;
  const Float t = (x - a.x) / (b.x - a.x);
  return a.y + (b.y - a.y) * t;
}

std::unique_ptr<CustomDataType> SplineData::Clone() const {
  return std::make_unique<SplineData>(*this);
}

Bool SplineData::IsEqual(const CustomDataType& other) const {
  const auto* spline = SameKind<SplineData>(other);
  // Equal only for another SplineData whose knots are equal and in the same order.
  return spline && spline->knots_ == knots_;
}

Bool SplineData::WriteData(HyperFile& hf) const {
  if (!hf.WriteInt32(GetKnotCount())) return false;
  for (const CustomSplineKnot& knot : knots_) {
    if (!hf.WriteVector(knot.vPos) || !hf.WriteInt32(knot.interpol)) return false;
  }
  return true;
}

Bool SplineData::ReadData(HyperFile& hf) {
  Int32 count = 0;
  if (!hf.ReadInt32(&count)) return false;
  if (count < 0) return RejectValue(hf);
  std::vector<CustomSplineKnot> knots;
  for (Int32 i = 0; i < count; ++i) {
    CustomSplineKnot knot;
    if (!hf.ReadVector(&knot.vPos) || !hf.ReadInt32(&knot.interpol)) return false;
    knots.push_back(knot);
  }
  // A stored curve is kept in x order whatever the file says.
  std::stable_sort(knots.begin(), knots.end(), [](const CustomSplineKnot& a, const CustomSplineKnot& b) {
    return PositionLess(a.vPos.x, b.vPos.x);
  });
  knots_ = std::move(knots);
  return true;
}

// ---- BitmapButtonStruct ----

BitmapButtonStruct::BitmapButtonStruct(const BaseList2D* node, const DescID& descId, Int32 refresh)
    : id_(descId), refresh_(refresh) {
  // The node is stored as a link GeData, so GetNode resolves it through that link on each call.
  node_.SetLink(node);
}

BaseList2D* BitmapButtonStruct::GetNode() const {
  return node_.GetLink();
}

std::unique_ptr<CustomDataType> BitmapButtonStruct::Clone() const {
  return std::make_unique<BitmapButtonStruct>(*this);
}

Bool BitmapButtonStruct::IsEqual(const CustomDataType& other) const {
  const auto* button = SameKind<BitmapButtonStruct>(other);
  // The nodes are compared as stored link values, not as resolved nodes.
  return button && button->node_ == node_ && button->id_ == id_ && button->refresh_ == refresh_;
}

Bool BitmapButtonStruct::WriteData(HyperFile& hf) const {
  // The layout is the link as GeData, then the description id, then the refresh value.
  return hf.WriteGeData(node_) && WriteDescId(hf, id_) && hf.WriteInt32(refresh_);
}

Bool BitmapButtonStruct::ReadData(HyperFile& hf) {
  GeData node;
  DescID id;
  Int32 refresh = 0;
  if (!hf.ReadGeData(&node) || !ReadDescId(hf, &id) || !hf.ReadInt32(&refresh)) return false;
  // Only an empty value or a link is accepted as the node.
  if (!node.IsNil() && node.GetType() != DA_ALIASLINK) return RejectValue(hf);
  node_ = std::move(node);
  id_ = id;
  refresh_ = refresh;
  return true;
}

// ---- UnitScaleData ----

Float UnitScaleData::GetMetres() const {
  // Example: a scale of 2.5 in CM is 0.025 metres.
  return scale_ * MetresPerUnit(unit_);
}

std::unique_ptr<CustomDataType> UnitScaleData::Clone() const {
  return std::make_unique<UnitScaleData>(*this);
}

Bool UnitScaleData::IsEqual(const CustomDataType& other) const {
  const auto* units = SameKind<UnitScaleData>(other);
  return units && units->scale_ == scale_ && units->unit_ == unit_;
}

Bool UnitScaleData::WriteData(HyperFile& hf) const {
  return hf.WriteFloat(scale_) && hf.WriteInt32(static_cast<Int32>(unit_));
}

Bool UnitScaleData::ReadData(HyperFile& hf) {
  Float scale = 0.0;
  Int32 unit = 0;
  if (!hf.ReadFloat(&scale) || !hf.ReadInt32(&unit)) return false;
  // The unit is checked before anything is stored; the scale is taken as read.
  if (!IsKnownUnit(unit)) return RejectValue(hf);
  SetUnitScale(scale, static_cast<DOCUMENT_UNIT>(unit));
  return true;
}

Bool CalculateTransformationFactor(const UnitScaleData& from, const UnitScaleData& to, Float& factor) {
  const Float toMetres = to.GetMetres();
  // A target that comes to zero metres, through a scale of 0 or an unknown unit, fails and leaves
  // factor untouched. Otherwise 1 INCH to 1 CM gives 0.0254 / 0.01 = 2.54.
  if (toMetres == 0.0) return false;
  factor = from.GetMetres() / toMetres;
  return true;
}

// ---- making values by kind ----

std::unique_ptr<CustomDataType> MakeCustomData(Int32 customTypeId) {
  // An unknown id answers null.
  switch (customTypeId) {
    case CUSTOMDATATYPE_GRADIENT:
      return std::make_unique<Gradient>();
    case CUSTOMDATATYPE_SPLINE:
      return std::make_unique<SplineData>();
    case CUSTOMDATATYPE_BITMAPBUTTON:
      return std::make_unique<BitmapButtonStruct>();
    case CUSTOMDATATYPE_UNITSCALE:
      return std::make_unique<UnitScaleData>();
    default:
      return nullptr;
  }
}
