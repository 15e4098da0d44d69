/*
 * Implements GeData as a variant over the value kinds, and BaseContainer as an id-keyed list of
 * GeData. Container and custom values sit behind ClonedPtr; the Copy specialisations here
 * deep-copy a container directly and a custom value through its virtual Clone. The typed getters
 * convert between numeric kinds and between String and Filename, and answer a default for any
 * other kind. BaseContainer keeps its entries in insertion order and adds an index from id to
 * position once it holds kIndexedFrom entries; SetData and RemoveData keep that index in step.
 */
#include <type_traits>

#include "c4d_gedata.h"
#include "c4d_nodes.h"
#include "host_internal.h"

template <>
std::unique_ptr<BaseContainer> ClonedPtr<BaseContainer>::Copy(const BaseContainer& v) {
  return std::make_unique<BaseContainer>(v);
}

template <>
std::unique_ptr<CustomDataType> ClonedPtr<CustomDataType>::Copy(const CustomDataType& v) {
  // Clone keeps the derived kind, which copying through the base type could not.
  return v.Clone();
}

GeData::GeData(const BaseContainer& v)
    : value_(ClonedPtr<BaseContainer>(std::make_unique<BaseContainer>(v))) {}
GeData::GeData(Int32 customTypeId, const CustomDataType& data) {
  // A value whose own custom type id differs from customTypeId is not stored, and this GeData
  // stays default-constructed.
  if (data.GetCustomTypeId() == customTypeId) SetCustomDataType(data);
}
GeData::GeData(const GeData&) = default;
GeData::GeData(GeData&&) noexcept = default;
GeData& GeData::operator=(const GeData&) = default;
GeData& GeData::operator=(GeData&&) noexcept = default;
GeData::~GeData() = default;

namespace {

// A visitor built from lambdas, with one call operator for each alternative.
template <typename... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <typename... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// A Float as T: integer kinds by the host's clamping rule.
template <typename T>
T FloatAs(Float v) {
  if constexpr (std::is_same_v<T, Float>) {
    return v;
  } else if constexpr (std::is_same_v<T, Bool>) {
    // Any nonzero Float, NaN included, reads as true.
    return v != 0.0;
  } else {
    return hostinternal::ClampToInteger<T>(v);
  }
}

// Reads a numeric value of any numeric kind as T, the way the host converts between them.
template <typename T, typename Variant>
T NumericAs(const Variant& value) {
  return std::visit(
      [](const auto& v) -> T {
        using V = std::decay_t<decltype(v)>;
        // Values convert among Int32, Int64, Float and Bool. A Bool target tests for nonzero, a
        // Float source goes through FloatAs, and every other pair uses static_cast.
        if constexpr (std::is_same_v<V, Int32> || std::is_same_v<V, Int64> || std::is_same_v<V, Float> ||
                      std::is_same_v<V, Bool>) {
          if constexpr (std::is_same_v<T, Bool>) {
            return v != V{};
          } else if constexpr (std::is_same_v<V, Float>) {
            return FloatAs<T>(v);
          } else {
            return static_cast<T>(v);
          }
        } else if constexpr (std::is_same_v<V, BaseTime>) {
          // A time reads as the Float from Get(), converted the same way as a Float.
          return FloatAs<T>(v.Get());
        } else {
          // Every other kind, vectors and strings among them, reads as T{}, so GetInt32 of a
          // String is 0.
          return T{};
        }
      },
      value);
}

}  // namespace

Int32 GeData::GetType() const {
  // Custom values report their own custom type id rather than a DA_ constant, so callers tell
  // custom kinds apart by that id.
  return std::visit(Overloaded{
                        [](const std::monostate&) { return Int32(DA_NIL); },
                        [](const Int32&) { return Int32(DA_LONG); },
                        [](const Int64&) { return Int32(DA_LLONG); },
                        [](const Float&) { return Int32(DA_REAL); },
                        [](const Bool&) { return Int32(DA_BOOL); },
                        [](const Vector&) { return Int32(DA_VECTOR); },
                        [](const Matrix&) { return Int32(DA_MATRIX); },
                        [](const String&) { return Int32(DA_STRING); },
                        [](const Filename&) { return Int32(DA_FILENAME); },
                        [](const BaseTime&) { return Int32(DA_TIME); },
                        [](const ClonedPtr<BaseContainer>&) { return Int32(DA_CONTAINER); },
                        [](const LinkValue&) { return Int32(DA_ALIASLINK); },
                        [](const ClonedPtr<CustomDataType>& c) { return c.get()->GetCustomTypeId(); },
                    },
                    value_);
}

Int32 GeData::GetInt32() const {
  return NumericAs<Int32>(value_);
}
Int64 GeData::GetInt64() const {
  return NumericAs<Int64>(value_);
}
Float GeData::GetFloat() const {
  return NumericAs<Float>(value_);
}
Bool GeData::GetBool() const {
  return NumericAs<Bool>(value_);
}

Vector GeData::GetVector() const {
  const Vector* v = std::get_if<Vector>(&value_);
  return v ? *v : Vector();
}

Matrix GeData::GetMatrix() const {
  const Matrix* m = std::get_if<Matrix>(&value_);
  return m ? *m : Matrix();
}

String GeData::GetString() const {
  if (const String* s = std::get_if<String>(&value_)) return *s;
  // A Filename also reads as its string, and GetFilename likewise accepts a String.
  if (const Filename* f = std::get_if<Filename>(&value_)) return f->GetString();
  return String();
}

Filename GeData::GetFilename() const {
  if (const Filename* f = std::get_if<Filename>(&value_)) return *f;
  if (const String* s = std::get_if<String>(&value_)) return Filename(*s);
  return Filename();
}

BaseTime GeData::GetTime() const {
  if (const BaseTime* t = std::get_if<BaseTime>(&value_)) return *t;
  // Any other kind goes through GetFloat, so a number becomes a time built from that value and a
  // non-numeric kind becomes a time of 0.
  return BaseTime(GetFloat());
}

const BaseContainer* GeData::GetContainer() const {
  const auto* c = std::get_if<ClonedPtr<BaseContainer>>(&value_);
  return c ? c->get() : nullptr;
}

BaseContainer* GeData::GetContainer() {
  auto* c = std::get_if<ClonedPtr<BaseContainer>>(&value_);
  return c ? c->get() : nullptr;
}

BaseList2D* GeData::GetLink(const BaseDocument* doc) const {
  const LinkValue* link = std::get_if<LinkValue>(&value_);
  // A serial of 0 means no link.
  if (!link || link->serial == 0) return nullptr;
  BaseList2D* node = hostinternal::ResolveLink(link->serial);
  // When doc is given, a node from another document answers null. Without doc, any resolved node
  // is answered.
  if (node && doc && node->GetDocument() != doc) return nullptr;
  return node;
}

const CustomDataType* GeData::GetCustomDataType(Int32 customTypeId) const {
  const auto* c = std::get_if<ClonedPtr<CustomDataType>>(&value_);
  // Null unless the stored custom value has exactly this custom type id.
  return c && c->get()->GetCustomTypeId() == customTypeId ? c->get() : nullptr;
}

CustomDataType* GeData::GetCustomDataType(Int32 customTypeId) {
  auto* c = std::get_if<ClonedPtr<CustomDataType>>(&value_);
  return c && c->get()->GetCustomTypeId() == customTypeId ? c->get() : nullptr;
}

void GeData::SetLink(const BaseList2D* node) {
  // A null node stores serial 0, which GetLink answers as null.
  value_ = LinkValue{node ? node->GetLinkSerial() : 0, -1};
}

void GeData::SetCustomDataType(const CustomDataType& data) {
  value_ = ClonedPtr<CustomDataType>(data.Clone());
}

bool GeData::operator==(const GeData& other) const {
  // Different kinds are never equal, so Int32 1 and Int64 1 differ.
  if (value_.index() != other.value_.index()) return false;
  return std::visit(Overloaded{
                        [&](const ClonedPtr<BaseContainer>& c) {
                          // Containers and custom values compare by content, not by pointer; every
                          // other kind uses its own ==.
                          return *c.get() == *std::get<ClonedPtr<BaseContainer>>(other.value_).get();
                        },
                        [&](const ClonedPtr<CustomDataType>& c) {
                          return c.get()->IsEqual(*std::get<ClonedPtr<CustomDataType>>(other.value_).get());
                        },
                        [&](const auto& v) { return v == std::get<std::decay_t<decltype(v)>>(other.value_); },
                    },
                    value_);
}

// ---- BaseContainer ----

namespace {
// GetData answers this nil value by reference for absent ids, so it must outlive every container.
const GeData g_nilData;
}

Int32 BaseContainer::GetType(Int32 id) const {
  const GeData* d = GetDataPointer(id);
  return d ? d->GetType() : DA_NIL;
}

size_t BaseContainer::Find(Int32 id) const {
  // A non-empty index_ means the container is indexed. Below kIndexedFrom entries the index stays
  // empty and Find scans the entries.
  if (!index_.empty()) {
    const auto it = index_.find(id);
    return it == index_.end() ? kMissing : it->second;
  }
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].first == id) return i;
  return kMissing;
}

void BaseContainer::Reindex() {
  index_.clear();
  // The index is rebuilt from scratch, with positions following the current order of entries_; a
  // container that shrank below kIndexedFrom drops its index.
  if (entries_.size() < kIndexedFrom) return;
  index_.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i)
    index_.emplace(entries_[i].first, i);
}

void BaseContainer::Reserve(size_t count) {
  entries_.reserve(count);
  // The index is reserved only when the count will reach the indexing threshold.
  if (count >= kIndexedFrom) index_.reserve(count);
}

const GeData* BaseContainer::GetDataPointer(Int32 id) const {
  const size_t at = Find(id);
  return at == kMissing ? nullptr : &entries_[at].second;
}

GeData* BaseContainer::GetDataPointer(Int32 id) {
  const size_t at = Find(id);
  return at == kMissing ? nullptr : &entries_[at].second;
}

const GeData& BaseContainer::GetData(Int32 id) const {
  const GeData* d = GetDataPointer(id);
  return d ? *d : g_nilData;
}

Int32 BaseContainer::GetInt32(Int32 id, Int32 preset) const {
  const GeData* d = GetDataPointer(id);
  // Absent and nil entries answer preset, but any other kind converts, so a String entry gives 0
  // and not preset.
  return d && !d->IsNil() ? d->GetInt32() : preset;
}
Int64 BaseContainer::GetInt64(Int32 id, Int64 preset) const {
  const GeData* d = GetDataPointer(id);
  return d && !d->IsNil() ? d->GetInt64() : preset;
}
Float BaseContainer::GetFloat(Int32 id, Float preset) const {
  const GeData* d = GetDataPointer(id);
  return d && !d->IsNil() ? d->GetFloat() : preset;
}
Bool BaseContainer::GetBool(Int32 id, Bool preset) const {
  const GeData* d = GetDataPointer(id);
  return d && !d->IsNil() ? d->GetBool() : preset;
}
Vector BaseContainer::GetVector(Int32 id, const Vector& preset) const {
  const GeData* d = GetDataPointer(id);
  // Vectors and matrices need the exact kind; anything else answers preset.
  return d && d->GetType() == DA_VECTOR ? d->GetVector() : preset;
}
Matrix BaseContainer::GetMatrix(Int32 id, const Matrix& preset) const {
  const GeData* d = GetDataPointer(id);
  return d && d->GetType() == DA_MATRIX ? d->GetMatrix() : preset;
}
String BaseContainer::GetString(Int32 id, const String& preset) const {
  const GeData* d = GetDataPointer(id);
  // Both String and Filename entries are accepted, and GeData converts between them.
  return d && (d->GetType() == DA_STRING || d->GetType() == DA_FILENAME) ? d->GetString() : preset;
}
Filename BaseContainer::GetFilename(Int32 id, const Filename& preset) const {
  const GeData* d = GetDataPointer(id);
  return d && (d->GetType() == DA_STRING || d->GetType() == DA_FILENAME) ? d->GetFilename() : preset;
}
BaseTime BaseContainer::GetTime(Int32 id, const BaseTime& preset) const {
  const GeData* d = GetDataPointer(id);
  return d && !d->IsNil() ? d->GetTime() : preset;
}
BaseList2D* BaseContainer::GetLink(Int32 id, const BaseDocument* doc) const {
  const GeData* d = GetDataPointer(id);
  return d ? d->GetLink(doc) : nullptr;
}
BaseContainer BaseContainer::GetContainer(Int32 id) const {
  const BaseContainer* c = GetContainerInstance(id);
  // Answers a copy, or an empty container when the id is absent or does not hold a container.
  return c ? *c : BaseContainer();
}
BaseContainer* BaseContainer::GetContainerInstance(Int32 id) {
  GeData* d = GetDataPointer(id);
  return d ? d->GetContainer() : nullptr;
}
const BaseContainer* BaseContainer::GetContainerInstance(Int32 id) const {
  const GeData* d = GetDataPointer(id);
  return d ? d->GetContainer() : nullptr;
}
const CustomDataType* BaseContainer::GetCustomDataType(Int32 id, Int32 customTypeId) const {
  const GeData* d = GetDataPointer(id);
  return d ? d->GetCustomDataType(customTypeId) : nullptr;
}
CustomDataType* BaseContainer::GetCustomDataType(Int32 id, Int32 customTypeId) {
  GeData* d = GetDataPointer(id);
  return d ? d->GetCustomDataType(customTypeId) : nullptr;
}

void BaseContainer::SetData(Int32 id, const GeData& value) {
  // Copies the value once and hands the copy to the moving overload.
  SetData(id, GeData(value));
}

void BaseContainer::SetData(Int32 id, GeData&& value) {
  // An existing id is overwritten in place and keeps its position, so each id appears only once.
  if (GeData* d = GetDataPointer(id)) {
    *d = std::move(value);
    return;
  }
  entries_.emplace_back(id, std::move(value));
  // An already indexed container adds just the new position, while the entry that reaches
  // kIndexedFrom builds the whole index.
  if (!index_.empty()) {
    index_.emplace(id, entries_.size() - 1);
  } else if (entries_.size() >= kIndexedFrom) {
    Reindex();
  }
}

void BaseContainer::SetLink(Int32 id, const BaseList2D* node) {
  GeData link;
  link.SetLink(node);
  SetData(id, std::move(link));
}

Bool BaseContainer::RemoveData(Int32 id) {
  const size_t at = Find(id);
  // An absent id answers false and changes nothing.
  if (at == kMissing) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  // The entries after it moved up by one.
  Reindex();
  return true;
}

Int32 BaseContainer::GetIndexId(Int32 index) const {
  // Positions follow insertion order; an index out of range answers NOTOK.
  return index >= 0 && index < GetCount() ? entries_[static_cast<size_t>(index)].first : NOTOK;
}

const GeData* BaseContainer::GetIndexData(Int32 index) const {
  return index >= 0 && index < GetCount() ? &entries_[static_cast<size_t>(index)].second : nullptr;
}

void BaseContainer::CopyTo(BaseContainer* dest, COPYFLAGS /*flags*/, AliasTrans* /*trans*/) const {
  // Merges into dest: entries with the same ids are overwritten, its other entries are kept, and
  // its own id stays as it was.
  if (!dest || dest == this) return;
  for (const auto& [id, data] : entries_)
    dest->SetData(id, data);
}

bool BaseContainer::operator==(const BaseContainer& other) const {
  // The comparison depends on order, so the same entries added in a different order compare
  // unequal.
  return id_ == other.id_ && entries_ == other.entries_;
}
