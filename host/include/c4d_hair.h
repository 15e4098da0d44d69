// The host's hair system as far as generators use it: a hair object holds guides, each guide a run
// of points from its root to its tip; the hair renderer asks a shader for each guide's colour.
#pragma once

#include "c4d_memory.h"
#include "c4d_nodes.h"

enum : Int32 {
  Ohair = 1017305,
  // The message the hair system sends a shader to ask for its hair record (data: HairPluginMessage).
  MSG_HAIR_GET_OBJECT_RECORD = 1018952,
};

enum class EXECUTIONFLAGS : Int32 { NONE = 0, ANIMATION = 2, EXPRESSION = 4, CACHEBUILDING = 8 };
HOST_ENUM_FLAGS(EXECUTIONFLAGS)
enum class EXECUTIONRESULT : Int32 { OK = 0, USERBREAK = 1, OUTOFMEMORY = 2 };

// Guides: count guides of segments + 1 points each, root first.
class HairGuides {
 public:
  // nullptr without memory or for a negative count or fewer than one segment.
  static HairGuides* Alloc(Int32 count, Int32 segments);
  static void Free(HairGuides*& guides);

  Int32 GetCount() const { return count_; }
  Int32 GetSegmentCount() const { return segments_; }
  Int32 GetGuidePointCount() const { return segments_ + 1; }
  // The points of every guide one after the other (nullptr without guides).
  Vector* GetPoints() { return points_.GetFirst(); }
  const Vector* GetPoints() const { return points_.GetFirst(); }

 private:
  Int32 count_ = 0;
  Int32 segments_ = 0;
  maxon::BaseArray<Vector> points_;
};

class HairObject : public BaseObject {
 public:
  static HairObject* Alloc();

  // Locks the hair for a change of its guides; false when it is locked already.
  Bool Lock(BaseDocument* doc, BaseThread* bt, Bool build, Int32 flags);
  void Unlock();
  Bool IsLocked() const { return locked_; }
  // Hands the object guides: with clone a copy, else the guides themselves (the object owns them
  // from then on). False without memory.
  Bool SetGuides(HairGuides* guides, Bool clone);
  HairGuides* GetGuides() const { return guides_; }
  // Runs the hair's own expressions once; counted for those who ask.
  EXECUTIONRESULT Execute(BaseDocument* doc, BaseThread* bt, Int32 priority, EXECUTIONFLAGS flags);
  Int32 GetExecuteCount() const { return executes_; }

 protected:
  explicit HairObject(Int32 type) : BaseObject(type) {}
  ~HairObject() override;
  friend struct HostNodeAccess;

  HairGuides* guides_ = nullptr;
  Bool locked_ = false;
  Int32 executes_ = 0;
};

// The shader's record the hair system keeps: the record's own id and length up front, the colour
// callback at byte 72; every other field is zero.
using HairColorCallback = Vector (*)(void* shaderData, Int32 guide);
struct HairPluginMessage {
  Int32 id = 0;
  Int32 reserved = 0;
  void* reserved2 = nullptr;
  void* record = nullptr;  // byte 16: the shader answers the address of its hair record here
};
