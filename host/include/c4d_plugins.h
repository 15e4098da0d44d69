// Plug-in registration and look-up.
#pragma once

#include "c4d_nodedata.h"

class BaseBitmap;

enum class PLUGINTYPE : Int32 {
  ANY = 0,
  SHADER = 1,
  OBJECT = 5,
  VIDEOPOST = 8,
  SCENEHOOK = 10,
  SCENELOADER = 15,
  COREMESSAGE = 17,
  PREFS = 35,
  SNAP = 36,
};

// Info flag that keeps a plug-in out of the host's menus and lists.
enum : Int32 { PLUGINFLAG_HIDE = 0x20000000 };

// A registered plug-in as the host keeps it.
class BasePlugin {
 public:
  Int32 GetID() const { return id; }
  PLUGINTYPE GetPluginType() const { return type; }
  String GetName() const { return name; }
  Int32 GetInfo() const { return info; }

  Int32 id = 0;
  PLUGINTYPE type = PLUGINTYPE::ANY;
  String name;
  String helpText;
  Int32 info = 0;
  DataAllocator* allocator = nullptr;
  SnapDataAllocator* snapAllocator = nullptr;
  MessageData* messageData = nullptr;  // owned by the host
  String description;
  const BaseBitmap* icon = nullptr;  // owned by the host
  Int32 diskLevel = 0;
  Int32 priority = 0;
  Int32 parentId = 0;
  Int32 sortId = 0;
};

Bool RegisterObjectPlugin(Int32 id, const String& name, Int32 info, DataAllocator* allocator,
                          const String& description, const BaseBitmap* icon, Int32 diskLevel);
Bool RegisterSceneHookPlugin(Int32 id, const String& name, Int32 info, DataAllocator* allocator,
                             Int32 priority, Int32 diskLevel);
Bool RegisterVideoPostPlugin(Int32 id, const String& name, Int32 info, DataAllocator* allocator,
                             const String& description, Int32 diskLevel, Int32 priority);
// The host owns data from this call on, whether or not the registration succeeds.
Bool RegisterMessagePlugin(Int32 id, const String& name, Int32 info, MessageData* data);
Bool RegisterSceneLoaderPlugin(Int32 id, const String& name, Int32 info, DataAllocator* allocator,
                               const String& description);
Bool RegisterSnapPlugin(Int32 id, const String& name, const String& help, Int32 info,
                        SnapDataAllocator* allocator, const BaseBitmap* icon, Int32 priority,
                        Int32 parentMode);
Bool RegisterShaderPlugin(Int32 id, const String& name, Int32 info, DataAllocator* allocator,
                          const String& description, Int32 diskLevel);
Bool RegisterPreferencePlugin(Int32 id, DataAllocator* allocator, const String& name,
                              const String& description, Int32 parentId, Int32 sortId);

// The registered plug-in with this id and type (ANY: of any type); nullptr when there is none.
BasePlugin* FindPlugin(Int32 id, PLUGINTYPE type);

// Runs a host command (as a menu entry would).
Bool CallCommand(Int32 id, Int32 subId = 0);
