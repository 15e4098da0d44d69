/*
 * Writes crafted scene files through the host's HyperFile stream in one fixed order: the document
 * values, then the object records, then a zero scene-hook count. Write opens the file and runs
 * SceneStream's three sections chained with &&, so the first failed write skips the rest. A
 * failure that left no error on the stream marks it with a write error. Close runs whether or not
 * writing succeeded, and the result is false if either step failed. ParseShape maps the
 * command-line shape name onto Shape.
 */
#include "crafted_scene.h"

#include "c4d_hyperfile.h"

namespace craftedscene {

namespace {

constexpr Int32 kSceneFileIdent = 0x53434E45;  // "SCNE"
constexpr Int32 kLayoutVersion = 1;
constexpr Int32 kStoredSettings = 3;

class SceneStream {
 public:
  explicit SceneStream(HyperFile& hf) : hf_(hf) {}

  // Writes the layout version, an empty container, the value 30 and a zero time, then
  // kStoredSettings empty containers; any failed write returns false at once.
  Bool DocumentValues() {
    const BaseContainer empty;
    if (!hf_.WriteInt32(kLayoutVersion) || !hf_.WriteContainer(empty) || !hf_.WriteInt32(30) ||
        !hf_.WriteTime(BaseTime(0.0)))
      return false;
    for (Int32 i = 0; i < kStoredSettings; ++i) {
      if (!hf_.WriteContainer(empty)) return false;
    }
    // No render settings, none active.
    return hf_.WriteInt32(0) && hf_.WriteInt32(-1);
  }

  // A null object named after its index in the file.
  Bool NullObject(Int32 index, Int32 parentIndex, const BaseContainer& data) {
    // Each record is written in this order: parent index (-1 for top level), type, name, an
    // identity matrix, a true flag, two undefined modes, the data container and an empty Onull
    // block.
    return hf_.WriteInt32(parentIndex) && hf_.WriteInt32(Onull) &&
           hf_.WriteString(String::IntToString(index)) && hf_.WriteMatrix(Matrix()) && hf_.WriteBool(true) &&
           hf_.WriteInt32(MODE_UNDEF) && hf_.WriteInt32(MODE_UNDEF) && hf_.WriteContainer(data) &&
           hf_.BeginWriteBlock(Onull, 0) && hf_.EndWriteBlock();
  }

  Bool Objects(Shape shape, Int32 count) {
    const BaseContainer empty;
    // Entries writes one top-level object whose container holds ids 0 to count-1 with default
    // values; count 3 gives ids 0, 1 and 2.
    if (shape == Shape::Entries) {
      BaseContainer data;
      for (Int32 id = 0; id < count; ++id)
        data.SetData(id, GeData());
      return hf_.WriteInt32(1) && NullObject(0, -1, data);
    }
    if (!hf_.WriteInt32(count)) return false;
    for (Int32 i = 0; i < count; ++i) {
      // Deep: object 2's parent is 1, and 1's is 0. Wide: every object after the first names 0 as
      // its parent. Count 0 writes only the zero count.
      const Int32 parent = i == 0 ? -1 : (shape == Shape::Deep ? i - 1 : 0);
      if (!NullObject(i, parent, empty)) return false;
    }
    return true;
  }

  Bool NoSceneHooks() { return hf_.WriteInt32(0); }

 private:
  HyperFile& hf_;
};

}  // namespace

Bool Write(const std::string& path, Shape shape, Int32 count) {
  if (count < 0) return false;
  HyperFile hf;
  if (!hf.Open(kSceneFileIdent, Filename(String(path)), FILEOPEN::WRITE)) return false;
  SceneStream stream(hf);
  const Bool written = stream.DocumentValues() && stream.Objects(shape, count) && stream.NoSceneHooks();
  // The stream then reports the failed section on Close as well; an error already recorded is not
  // overwritten.
  if (!written && hf.GetError() == FILEERROR::NONE) hf.SetError(FILEERROR::WRITE);
  return hf.Close() && written;
}

Bool ParseShape(const std::string& name, Shape* shape) {
  if (name == "deep") {
    *shape = Shape::Deep;
  } else if (name == "wide") {
    *shape = Shape::Wide;
  } else if (name == "entries") {
    *shape = Shape::Entries;
  } else {
    return false;
  }
  return true;
}

}  // namespace craftedscene
