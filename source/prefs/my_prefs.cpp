#include "prefs/my_prefs.h"

#include "module/registration.h"
#include "module/release.h"
#include "prefs/halcyra_prefs.h"
#include "prefs/memory_text.h"
#include "prefs/names.h"
#include "prefs/update_check.h"

namespace {

// The container key of a text element; 0 for the other elements.
Int32 KeyOf(Int32 element) {
  switch (element) {
    case PREFS_VERSION:
      return kPrefsVersionKey;
    case PREFS_TEXTFIELD:
      return kPrefsTextFieldKey;
    case PREFS_MEMORY:
      return kPrefsMemoryKey;
    default:
      return 0;
  }
}

// The version element's labels get the product word in front; only its first element is changed.
void PrefixVersionLabels(Description& description) {
  void* handle = description.BrowseInit();
  const BaseContainer* properties = nullptr;
  DescID id, group;
  while (description.GetNext(handle, &properties, id, group)) {
    if (id.GetFirstId() != PREFS_VERSION || !properties) continue;
    BaseContainer element = *properties;
    const String label = String(kProductWord) + element.GetString(DESC_NAME);
    element.SetString(DESC_NAME, label);
    element.SetString(DESC_SHORT_NAME, label);
    description.SetParameter(id, element, group);
    break;
  }
  description.BrowseFree(handle);
}

}  // namespace

BaseContainer* GetPrefsContainer() {
  BaseContainer* const world = GetWorldContainerInstance();
  if (!world) return nullptr;
  if (!world->GetContainerInstance(kMyPrefsId)) world->SetContainer(kMyPrefsId, BaseContainer());
  return world->GetContainerInstance(kMyPrefsId);
}

NodeData* MyPrefs::Alloc() {
  return NewObjClear<MyPrefs>();
}

// A fresh container receives the defaults; an existing one keeps its values.
Bool MyPrefs::Init(GeListNode* /*node*/) {
  InitValues(DescID(PREFS_TEXTFIELD));
  InitValues(DescID(PREFS_VERSION));
  InitValues(DescID(PREFS_MEMORY));
  return true;
}

Bool MyPrefs::InitValues(const DescID& id, Description* description) {
  BaseContainer* const prefs = GetPrefsContainer();
  if (!prefs) return false;
  switch (id.GetFirstId()) {
    case PREFS_VERSION:
      InitPrefsValue(kPrefsVersionKey, GeData(String(release::kVersionText)), description, id, prefs);
      break;
    case PREFS_TEXTFIELD:
      InitPrefsValue(kPrefsTextFieldKey, GeData(String()), description, id, prefs);
      break;
    case PREFS_MEMORY:
      InitPrefsValue(kPrefsMemoryKey, GeData(BuildMemoryText()), description, id, prefs);
      break;
    default:
      break;
  }
  return true;
}

Bool MyPrefs::Message(GeListNode* node, Int32 type, void* data) {
  if (type == MSG_DESCRIPTION_COMMAND && data &&
      static_cast<const DescriptionCommand*>(data)->_descId.GetFirstId() == PREFS_CHECKUPDATE) {
    CheckForUpdate();
  }
  return PrefsDialogObject::Message(node, type, data);
}

Bool MyPrefs::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) {
  if (!description || !description->LoadDescription(String("halcyra_prefs"))) return false;
  InitValues(DescID(PREFS_MEMORY), description);
  if (HasFlag(flags, DESCFLAGS_DESC::NEEDDEFAULTVALUE)) InitValues(DescID(PREFS_TEXTFIELD), description);
  PrefixVersionLabels(*description);
  // The page's own name has two blanks before the dash, unlike the name it is registered with.
  if (node) static_cast<BaseList2D*>(node)->SetName(String(kProductWord) + " - Prefs");
  InitValues(DescID(PREFS_VERSION), description);
  flags |= DESCFLAGS_DESC::LOADED;
  return PrefsDialogObject::GetDDescription(node, description, flags);
}

Bool MyPrefs::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) {
  const BaseContainer* const prefs = GetPrefsContainer();
  const Int32 element = id.GetFirstId();
  if (!prefs || !KeyOf(element)) return PrefsDialogObject::GetDParameter(node, id, t_data, flags);
  // The memory figures are read anew every time; a value stored for them is never shown.
  t_data = element == PREFS_MEMORY ? GeData(BuildMemoryText()) : GeData(prefs->GetString(KeyOf(element)));
  flags |= DESCFLAGS_GET::PARAM_GET;
  return true;
}

Bool MyPrefs::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) {
  BaseContainer* const prefs = GetPrefsContainer();
  const Int32 key = KeyOf(id.GetFirstId());
  if (!prefs || !key) return PrefsDialogObject::SetDParameter(node, id, t_data, flags);
  prefs->SetString(key, t_data.GetString());
  flags |= DESCFLAGS_SET::PARAM_SET;
  GeUpdateUI();
  return true;
}

// The stored version follows the installed module: it is written anew whenever the host asks.
Bool MyPrefs::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                           const BaseContainer* itemdesc) {
  if (!GetPrefsContainer()) return PrefsDialogObject::GetDEnabling(node, id, t_data, flags, itemdesc);
  if (id.GetFirstId() == PREFS_VERSION && node) {
    node->SetParameter(DescID(PREFS_VERSION), GeData(String(release::kVersionText)), DESCFLAGS_SET::NONE);
  }
  return PrefsDialogObject::GetDEnabling(node, id, t_data, flags, itemdesc);
}

// The page works without its registration result; so does the module.
Bool RegisterMyPrefs() {
  constexpr Int32 kSortId = 10000060;
  RegisterPreferencePlugin(kMyPrefsId, MyPrefs::Alloc, String(kProductWord) + "- Prefs", "halcyra_prefs",
                           kHalcyraPrefsId, kSortId);
  return true;
}
