// The contract between the host and a plug-in module. The module exports c4d_main (supplied by the
// framework code linked into it); the framework calls the module's PluginStart, PluginMessage and
// PluginEnd.
#pragma once

#include "c4d_types.h"

// Actions of c4d_main.
enum : Int32 {
  MODULE_ACTION_INIT = 1,     // p1: the host's API version (Int32*); answers 0 when the module refuses it
  MODULE_ACTION_START = 2,    // answers PluginStart
  MODULE_ACTION_MESSAGE = 3,  // p1: message id (Int32*), p2: data; answers PluginMessage
  MODULE_ACTION_END = 4,      // calls PluginEnd
};

// Module messages.
enum : Int32 {
  MODULE_MESSAGE_PROBE = 0,
  MODULE_MESSAGE_INIT_RESOURCES = 1,
};

using ModuleEntry = Int32(Int32 action, void* p1, void* p2, void* p3);

// Written by each module.
Bool PluginStart();
void PluginEnd();
Bool PluginMessage(Int32 id, void* data);
