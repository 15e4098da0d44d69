/*
 * Keeps the host's plug-in registry and the controls that tests use to steer and inspect it. Each
 * Register function checks its required pointer and then hands a BasePlugin to Register. Register
 * logs the attempt and stores the plug-in if it is accepted; FindPlugin and PluginsOfType read
 * that store. Tests can refuse ids ahead of registration, read the log of calls, read the ids
 * given to CallCommand, send core messages, and imitate user edits and button presses on nodes.
 * ClearRegistry empties the store when a module ends.
 */
#include <algorithm>
#include <memory>
#include <set>

#include "c4d_gui.h"
#include "c4d_plugins.h"
#include "c4d_resource.h"
#include "host/hostctl.h"
#include "host_internal.h"

namespace {

// A registered plug-in; the host owns the message plug-in instance it was handed.
struct RegisteredPlugin {
  explicit RegisteredPlugin(BasePlugin p) : plugin(std::move(p)) {}
  // Copying is deleted because each copy would free the same message plug-in.
  RegisteredPlugin(const RegisteredPlugin&) = delete;
  RegisteredPlugin& operator=(const RegisteredPlugin&) = delete;
  ~RegisteredPlugin() { DeleteObj(plugin.messageData); }
  BasePlugin plugin;
};

// Each plug-in is held through a unique_ptr, so the BasePlugin addresses that FindPlugin and
// PluginsOfType hand out stay put while the vector grows.
std::vector<std::unique_ptr<RegisteredPlugin>> g_plugins;
// Logs every attempt that reaches Register, whether it was accepted or refused.
std::vector<hostctl::RegistrationCall> g_calls;
std::set<Int32> g_refused;
// Seeded with the built-in object types; ClearRegistry restores exactly this set.
std::set<Int32> g_hostObjectTypes{Onull, Opolygon, Ospline, Ocamera, Opoint, Olight};
// ClearRegistry does not empty this list; only ClearCalledCommands does.
std::vector<Int32> g_calledCommands;

// Records the call and accepts the plug-in unless a test refuses its id or it is registered already.
Bool Register(BasePlugin plugin) {
  // The lookup spans all types, so an id already held by a plug-in of another type is also
  // refused. As a result each id is held by at most one plug-in.
  const Bool duplicate = FindPlugin(plugin.id, PLUGINTYPE::ANY) != nullptr;
  const Bool accepted = !duplicate && !g_refused.contains(plugin.id);
  g_calls.push_back({plugin.id, plugin.type, accepted});
  if (!accepted) {
    // The host takes the message data either way, so a refused plug-in's message data is deleted
    // here.
    DeleteObj(plugin.messageData);
    return false;
  }
  g_plugins.push_back(std::make_unique<RegisteredPlugin>(std::move(plugin)));
  return true;
}

}  // namespace

Bool RegisterObjectPlugin(Int32 id, const String& name, Int32 info, DataAllocator* allocator,
                          const String& description, const BaseBitmap* icon, Int32 diskLevel) {
  // A null allocator returns false before Register, so such a call is never logged in g_calls.
  return allocator && Register({.id = id,
                                .type = PLUGINTYPE::OBJECT,
                                .name = name,
                                .info = info,
                                .allocator = allocator,
                                .description = description,
                                .icon = icon,
                                .diskLevel = diskLevel});
}

Bool RegisterSceneHookPlugin(Int32 id, const String& name, Int32 info, DataAllocator* allocator,
                             Int32 priority, Int32 diskLevel) {
  return allocator && Register({.id = id,
                                .type = PLUGINTYPE::SCENEHOOK,
                                .name = name,
                                .info = info,
                                .allocator = allocator,
                                .diskLevel = diskLevel,
                                .priority = priority});
}

Bool RegisterVideoPostPlugin(Int32 id, const String& name, Int32 info, DataAllocator* allocator,
                             const String& description, Int32 diskLevel, Int32 priority) {
  return allocator && Register({.id = id,
                                .type = PLUGINTYPE::VIDEOPOST,
                                .name = name,
                                .info = info,
                                .allocator = allocator,
                                .description = description,
                                .diskLevel = diskLevel,
                                .priority = priority});
}

// A null MessageData is rejected without being logged.
Bool RegisterMessagePlugin(Int32 id, const String& name, Int32 info, MessageData* data) {
  return data &&
         Register(
             {.id = id, .type = PLUGINTYPE::COREMESSAGE, .name = name, .info = info, .messageData = data});
}

Bool RegisterSceneLoaderPlugin(Int32 id, const String& name, Int32 info, DataAllocator* allocator,
                               const String& description) {
  return allocator && Register({.id = id,
                                .type = PLUGINTYPE::SCENELOADER,
                                .name = name,
                                .info = info,
                                .allocator = allocator,
                                .description = description});
}

Bool RegisterSnapPlugin(Int32 id, const String& name, const String& help, Int32 info,
                        SnapDataAllocator* allocator, const BaseBitmap* icon, Int32 priority,
                        Int32 parentMode) {
  // The snap plug-in's parentMode is stored in the parentId field.
  return allocator && Register({.id = id,
                                .type = PLUGINTYPE::SNAP,
                                .name = name,
                                .helpText = help,
                                .info = info,
                                .snapAllocator = allocator,
                                .icon = icon,
                                .priority = priority,
                                .parentId = parentMode});
}

Bool RegisterShaderPlugin(Int32 id, const String& name, Int32 info, DataAllocator* allocator,
                          const String& description, Int32 diskLevel) {
  return allocator && Register({.id = id,
                                .type = PLUGINTYPE::SHADER,
                                .name = name,
                                .info = info,
                                .allocator = allocator,
                                .description = description,
                                .diskLevel = diskLevel});
}

Bool RegisterPreferencePlugin(Int32 id, DataAllocator* allocator, const String& name,
                              const String& description, Int32 parentId, Int32 sortId) {
  return allocator && Register({.id = id,
                                .type = PLUGINTYPE::PREFS,
                                .name = name,
                                .allocator = allocator,
                                .description = description,
                                .parentId = parentId,
                                .sortId = sortId});
}

// Searches in registration order. With PLUGINTYPE::ANY it returns the plug-in holding the id
// whatever its type.
BasePlugin* FindPlugin(Int32 id, PLUGINTYPE type) {
  for (const auto& registered : g_plugins) {
    BasePlugin& plugin = registered->plugin;
    if (plugin.id == id && (type == PLUGINTYPE::ANY || plugin.type == type)) return &plugin;
  }
  return nullptr;
}

// The sub-id is ignored; only the id is recorded, and the call always reports success.
Bool CallCommand(Int32 id, Int32 /*subId*/) {
  g_calledCommands.push_back(id);
  return true;
}

namespace hostinternal {

Bool IsHostObjectType(Int32 type) {
  return g_hostObjectTypes.contains(type);
}

std::vector<const BasePlugin*> PluginsOfType(PLUGINTYPE type) {
  std::vector<const BasePlugin*> plugins;
  for (const auto& registered : g_plugins)
    if (registered->plugin.type == type) plugins.push_back(&registered->plugin);
  // Sorts by descending priority. The sort is stable, so equal priorities keep registration order:
  // A(10), B(5), C(10) come out as A, C, B.
  std::stable_sort(plugins.begin(), plugins.end(),
                   [](const BasePlugin* a, const BasePlugin* b) { return a->priority > b->priority; });
  return plugins;
}

}  // namespace hostinternal

namespace hostctl {

void RefuseRegistration(Int32 id) {
  g_refused.insert(id);
}
void ClearRefusedRegistrations() {
  g_refused.clear();
}
const std::vector<RegistrationCall>& RegistrationCalls() {
  return g_calls;
}

// Frees every plug-in, which also deletes its message data, clears the call log and resets the
// host object types. Refused ids and called commands are kept.
void ClearRegistry() {
  g_plugins.clear();
  g_calls.clear();
  g_hostObjectTypes = {Onull, Opolygon, Ospline, Ocamera, Opoint, Olight};
}

Bool RegisterHostObjectType(Int32 type, const String& /*name*/) {
  // A type is rejected if a plug-in already holds its id. insert then rejects a type that is
  // already present.
  if (FindPlugin(type, PLUGINTYPE::ANY)) return false;
  return g_hostObjectTypes.insert(type).second;
}

const std::vector<Int32>& CalledCommands() {
  return g_calledCommands;
}
void ClearCalledCommands() {
  g_calledCommands.clear();
}

// Goes in registration order. Only plug-ins with message data receive the message, and in the code
// shown only message plug-ins set it.
void SendCoreMessage(Int32 id, const BaseContainer& bc) {
  for (const auto& registered : g_plugins)
    if (MessageData* data = registered->plugin.messageData) data->CoreMessage(id, bc);
}

Bool SetParameterLikeUser(BaseList2D* node, const DescID& id, const GeData& value) {
  // The post-set message and EventAdd follow only a successful set; the answer to the message is
  // ignored.
  if (!node || !node->SetParameter(id, value, DESCFLAGS_SET::USERINTERACTION)) return false;
  DescriptionPostSetValue post{&id, true};
  node->Message(MSG_DESCRIPTION_POSTSETPARAMETER, &post);
  EventAdd();
  return true;
}

Bool PressButton(BaseList2D* node, Int32 id) {
  if (!node) return false;
  DescriptionCommand command{DescID(id)};
  // The node's answer is returned, but EventAdd runs whatever the answer is.
  const Bool answer = node->Message(MSG_DESCRIPTION_COMMAND, &command);
  EventAdd();
  return answer;
}

}  // namespace hostctl
