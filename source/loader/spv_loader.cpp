/*
 * Lets the host's open and merge commands load point-cloud files by suffix alone. Load makes a new
 * point-cloud object, puts it into a document and sends it two messages, so the object does the
 * reading itself.
 */
#include "loader/spv_loader.h"

#include <array>

#include "module/registration.h"
#include "object/object_messages.h"
#include "object/object_parameters.h"

namespace {

// The loader takes no ASCII (.asc) files: the object's own load buttons read them.
constexpr std::array<const char*, 4> kTakenSuffixes{"laz", "las", "xyz", "pts"};

}  // namespace

NodeData* SpvLoaderData::Alloc() {
  return NewObjClear<SpvLoaderData>();
}

Bool SpvLoaderData::Identify(BaseSceneLoader* /*node*/, const Filename& name, UChar* /*probe*/,
                             Int32 /*size*/) {
  const String suffix = name.GetSuffix().ToLower();
  // The suffix is lowered before the comparison, so "LAZ" and "laz" both match; a file without a
  // suffix matches none.
  for (const char* taken : kTakenSuffixes) {
    if (suffix == String(taken)) return true;
  }
  return false;
}

FILEERROR SpvLoaderData::Load(BaseSceneLoader* /*node*/, const Filename& name, BaseDocument* doc,
                              SCENEFILTER filterflags, String* /*error*/, BaseThread* /*bt*/) {
  // A merge or open that does not ask for objects gets nothing.
  if (!HasFlag(filterflags, SCENEFILTER::OBJECTS)) return FILEERROR::OPEN;
  BaseDocument* const active = GetActiveDocument();
  BaseDocument* const target = active ? active : doc;
  if (!target) return FILEERROR::OPEN;
  BaseObject* const op = BaseObject::Alloc(kSparvoObjectId);
  if (!op) return FILEERROR::OPEN;
  target->InsertObject(op, nullptr, nullptr);
  // The object is prepared for the target document before it is asked to load.
  op->Message(MSG_MENUPREPARE, target);
  // The message takes a pointer to a modifiable name, so a local copy is passed.
  Filename file = name;
  op->Message(MSG_POINTCLOUD_LOADFILE, &file);
  return target == active ? FILEERROR::USERBREAK : FILEERROR::NONE;
}

Bool RegisterSparvoLoader() {
  return RegisterSceneLoaderPlugin(kSpvLoaderId, "Sparvo Loader", 0, SpvLoaderData::Alloc, "");
}
