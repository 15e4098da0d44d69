// Parameter values (GeData), description ids and the host's parameter container (BaseContainer).
#pragma once

#include <memory>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "c4d_misc.h"
#include "c4d_string.h"
#include "c4d_types.h"

class BaseContainer;
class BaseDocument;
class BaseList2D;
class GeData;
class HyperFile;

// Value kinds that GeData::GetType and BaseContainer::GetType answer.
enum : Int32 {
  DA_NIL = 0,
  DA_LONG = 15,
  DA_LLONG = 16,
  DA_REAL = 19,
  DA_TIME = 22,
  DA_VECTOR = 23,
  DA_MATRIX = 25,
  DA_STRING = 130,
  DA_FILENAME = 131,
  DA_ALIASLINK = 133,
  DA_CONTAINER = 1000,
  DA_BOOL = 400006001,
};

// Custom data kinds of the host.
enum : Int32 {
  CUSTOMDATATYPE_GRADIENT = 1000481,
  CUSTOMDATATYPE_BITMAPBUTTON = 1001053,
  CUSTOMDATATYPE_SPLINE = 1009060,
  CUSTOMDATATYPE_UNITSCALE = 200000275,
};

enum class COPYFLAGS : Int32 { NONE = 0, NO_HIERARCHY = 4, NO_BRANCHES = 128 };
HOST_ENUM_FLAGS(COPYFLAGS)

class AliasTrans;

// A value of a custom kind (gradient, spline, ...). Every kind knows its id, copies and compares
// itself, and writes and reads its own data in a scene file.
class CustomDataType {
 public:
  virtual ~CustomDataType() = default;
  virtual Int32 GetCustomTypeId() const = 0;
  virtual std::unique_ptr<CustomDataType> Clone() const = 0;
  virtual Bool IsEqual(const CustomDataType& other) const = 0;
  virtual Bool WriteData(HyperFile& hf) const = 0;
  virtual Bool ReadData(HyperFile& hf) = 0;
  // The links the value holds, which the host resolves when it reads a scene file (none by default).
  virtual std::vector<GeData*> GetLinks() { return {}; }
};

// Makes an empty value of a custom kind (used when a scene file is read); nullptr for unknown kinds.
std::unique_ptr<CustomDataType> MakeCustomData(Int32 customTypeId);

struct DescLevel {
  Int32 id = 0;
  Int32 dtype = 0;
  Int32 creator = 0;
  constexpr DescLevel() = default;
  constexpr explicit DescLevel(Int32 levelId, Int32 levelType = 0, Int32 levelCreator = 0)
      : id(levelId), dtype(levelType), creator(levelCreator) {}
  constexpr bool operator==(const DescLevel& o) const { return id == o.id; }
};

// Identifies a parameter: one or more levels, the first naming the container entry.
class DescID {
 public:
  constexpr DescID() = default;
  constexpr explicit DescID(Int32 id) : levels_{DescLevel(id)}, depth_(1) {}
  constexpr explicit DescID(const DescLevel& a) : levels_{a}, depth_(1) {}
  constexpr DescID(const DescLevel& a, const DescLevel& b) : levels_{a, b}, depth_(2) {}
  constexpr DescID(const DescLevel& a, const DescLevel& b, const DescLevel& c)
      : levels_{a, b, c}, depth_(3) {}

  constexpr Int32 GetDepth() const { return depth_; }
  constexpr const DescLevel& operator[](Int32 i) const { return levels_[i]; }
  // The id of the first level (0 for an empty id).
  constexpr Int32 GetFirstId() const { return depth_ ? levels_[0].id : 0; }
  constexpr bool operator==(const DescID& o) const {
    if (depth_ != o.depth_) return false;
    for (Int32 i = 0; i < depth_; ++i)
      if (!(levels_[i] == o.levels_[i])) return false;
    return true;
  }

 private:
  DescLevel levels_[3]{};
  Int32 depth_ = 0;
};

// Holds a deep copy of a value that is allocated on its own (containers, custom data).
template <typename T>
class ClonedPtr {
 public:
  ClonedPtr() = default;
  explicit ClonedPtr(std::unique_ptr<T> p) : p_(std::move(p)) {}
  ClonedPtr(const ClonedPtr& o) : p_(o.p_ ? Copy(*o.p_) : nullptr) {}
  ClonedPtr(ClonedPtr&&) noexcept = default;
  ClonedPtr& operator=(const ClonedPtr& o) {
    if (this != &o) p_ = o.p_ ? Copy(*o.p_) : nullptr;
    return *this;
  }
  ClonedPtr& operator=(ClonedPtr&&) noexcept = default;
  ~ClonedPtr() = default;
  T* get() const { return p_.get(); }

 private:
  static std::unique_ptr<T> Copy(const T& v);
  std::unique_ptr<T> p_;
};

// A reference to a node that does not keep it alive: reading it answers nullptr once the node is gone.
struct LinkValue {
  UInt64 serial = 0;
  // While a scene file is read: the index of the target among the document's objects, else -1.
  Int32 pendingIndex = -1;
  bool operator==(const LinkValue&) const = default;
};

// One parameter value. Values keep the kind they were stored with; reading them as another kind
// converts the way the host does (Int32 <-> Bool <-> Float, ...).
class GeData {
 public:
  GeData() = default;
  GeData(Int32 v) : value_(v) {}                // NOLINT(google-explicit-constructor)
  GeData(Int64 v) : value_(v) {}                // NOLINT(google-explicit-constructor)
  GeData(Float v) : value_(v) {}                // NOLINT(google-explicit-constructor)
  GeData(Bool v) : value_(v) {}                 // NOLINT(google-explicit-constructor)
  GeData(const Vector& v) : value_(v) {}        // NOLINT(google-explicit-constructor)
  GeData(const Matrix& v) : value_(v) {}        // NOLINT(google-explicit-constructor)
  GeData(const String& v) : value_(v) {}        // NOLINT(google-explicit-constructor)
  GeData(const char* v) : value_(String(v)) {}  // NOLINT(google-explicit-constructor)
  GeData(const Filename& v) : value_(v) {}      // NOLINT(google-explicit-constructor)
  GeData(const BaseTime& v) : value_(v) {}      // NOLINT(google-explicit-constructor)
  GeData(const BaseContainer& v);               // NOLINT(google-explicit-constructor)
  GeData(Int32 customTypeId, const CustomDataType& data);
  GeData(const GeData&);
  GeData(GeData&&) noexcept;
  GeData& operator=(const GeData&);
  GeData& operator=(GeData&&) noexcept;
  ~GeData();

  Int32 GetType() const;
  Bool IsNil() const { return value_.index() == 0; }

  Int32 GetInt32() const;
  Int64 GetInt64() const;
  Float GetFloat() const;
  Bool GetBool() const;
  Vector GetVector() const;
  Matrix GetMatrix() const;
  String GetString() const;
  Filename GetFilename() const;
  BaseTime GetTime() const;
  // The sub-container, or nullptr when the value holds none.
  const BaseContainer* GetContainer() const;
  BaseContainer* GetContainer();
  // The linked node when it still exists (and lies in doc, when doc is given).
  BaseList2D* GetLink(const BaseDocument* doc = nullptr) const;
  const CustomDataType* GetCustomDataType(Int32 customTypeId) const;
  CustomDataType* GetCustomDataType(Int32 customTypeId);
  template <typename T>
  const T* GetCustomData(Int32 customTypeId) const {
    return static_cast<const T*>(GetCustomDataType(customTypeId));
  }
  template <typename T>
  T* GetCustomData(Int32 customTypeId) {
    return static_cast<T*>(GetCustomDataType(customTypeId));
  }

  void SetLink(const BaseList2D* node);
  void SetCustomDataType(const CustomDataType& data);
  void SetNil() { value_ = std::monostate{}; }

  // Scene-file helpers: the raw link value.
  const LinkValue* GetLinkValue() const { return std::get_if<LinkValue>(&value_); }
  void SetLinkValue(const LinkValue& link) { value_ = link; }

  bool operator==(const GeData& other) const;

 private:
  using Value = std::variant<std::monostate, Int32, Int64, Float, Bool, Vector, Matrix, String, Filename,
                             BaseTime, ClonedPtr<BaseContainer>, LinkValue, ClonedPtr<CustomDataType>>;
  Value value_;
};

// The host's parameter container: entries of (id, value) in the order they were first set.
class BaseContainer {
 public:
  explicit BaseContainer(Int32 id = 0) : id_(id) {}
  BaseContainer(const BaseContainer&) = default;
  BaseContainer(BaseContainer&&) noexcept = default;
  BaseContainer& operator=(const BaseContainer&) = default;
  BaseContainer& operator=(BaseContainer&&) noexcept = default;
  ~BaseContainer() = default;

  Int32 GetId() const { return id_; }
  void SetId(Int32 id) { id_ = id; }

  // The kind of the entry, DA_NIL when there is none.
  Int32 GetType(Int32 id) const;
  const GeData* GetDataPointer(Int32 id) const;
  GeData* GetDataPointer(Int32 id);
  // The entry, or a nil value.
  const GeData& GetData(Int32 id) const;

  Int32 GetInt32(Int32 id, Int32 preset = 0) const;
  Int64 GetInt64(Int32 id, Int64 preset = 0) const;
  Float GetFloat(Int32 id, Float preset = 0.0) const;
  Bool GetBool(Int32 id, Bool preset = false) const;
  Vector GetVector(Int32 id, const Vector& preset = Vector()) const;
  Matrix GetMatrix(Int32 id, const Matrix& preset = Matrix()) const;
  String GetString(Int32 id, const String& preset = String()) const;
  Filename GetFilename(Int32 id, const Filename& preset = Filename()) const;
  BaseTime GetTime(Int32 id, const BaseTime& preset = BaseTime()) const;
  BaseList2D* GetLink(Int32 id, const BaseDocument* doc = nullptr) const;
  // A copy of the sub-container (empty when there is none).
  BaseContainer GetContainer(Int32 id) const;
  // The sub-container itself, nullptr when there is none.
  BaseContainer* GetContainerInstance(Int32 id);
  const BaseContainer* GetContainerInstance(Int32 id) const;
  const CustomDataType* GetCustomDataType(Int32 id, Int32 customTypeId) const;
  CustomDataType* GetCustomDataType(Int32 id, Int32 customTypeId);

  void SetData(Int32 id, const GeData& value);
  void SetData(Int32 id, GeData&& value);
  void SetInt32(Int32 id, Int32 v) { SetData(id, GeData(v)); }
  void SetInt64(Int32 id, Int64 v) { SetData(id, GeData(v)); }
  void SetFloat(Int32 id, Float v) { SetData(id, GeData(v)); }
  void SetBool(Int32 id, Bool v) { SetData(id, GeData(v)); }
  void SetVector(Int32 id, const Vector& v) { SetData(id, GeData(v)); }
  void SetMatrix(Int32 id, const Matrix& v) { SetData(id, GeData(v)); }
  void SetString(Int32 id, const String& v) { SetData(id, GeData(v)); }
  void SetFilename(Int32 id, const Filename& v) { SetData(id, GeData(v)); }
  void SetTime(Int32 id, const BaseTime& v) { SetData(id, GeData(v)); }
  void SetLink(Int32 id, const BaseList2D* node);
  void SetContainer(Int32 id, const BaseContainer& v) { SetData(id, GeData(v)); }

  Bool RemoveData(Int32 id);
  void FlushAll() {
    entries_.clear();
    index_.clear();
  }

  Int32 GetCount() const { return static_cast<Int32>(entries_.size()); }
  // The id of the i-th entry, or NOTOK (-1) past the end.
  Int32 GetIndexId(Int32 index) const;
  const GeData* GetIndexData(Int32 index) const;

  // Sets every entry of this container into dest (dest keeps its other entries).
  void CopyTo(BaseContainer* dest, COPYFLAGS flags, AliasTrans* trans) const;

  bool operator==(const BaseContainer& other) const;

  // The entries in order. Values may be changed through the iteration, ids must not.
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }

 private:
  // Containers up to this size are searched entry by entry; larger ones keep an index by id.
  static constexpr size_t kIndexedFrom = 16;

  static constexpr size_t kMissing = ~size_t{0};

  // Makes room for count entries (a scene stream reading a container knows its size).
  friend class HyperFile;
  void Reserve(size_t count);

  // The position of the entry in entries_, or kMissing.
  size_t Find(Int32 id) const;
  void Reindex();

  Int32 id_ = 0;
  std::vector<std::pair<Int32, GeData>> entries_;
  std::unordered_map<Int32, size_t> index_;  // empty while the container is small
};

inline constexpr Int32 NOTOK = -1;
