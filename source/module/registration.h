// The registration functions that PluginStart calls, one per plug-in (one for both shaders). Each
// answers the host's result unless its plug-in says otherwise.
#pragma once

#include "c4d.h"

// The maker's shared parent preferences page 1050198 (only when no product has registered it yet).
Bool RegisterHalcyraObject();
// Scene hook 1039920: the document's point store.
Bool RegisterSparvoDataHook();
// Builds the point program's vertex-attribute descriptions, then registers object 1039909.
Bool RegisterSparvoObject();
// Scanner video post 1039908.
Bool RegisterQuellmark();
// Renderer scene hook 1039914.
Bool RegisterVoxelHook();
// Message plug-in 1039918 that runs a queued host command.
Bool RegisterTimerMessage();
// Renderer video post 1039913.
Bool RegisterPointRenderVideoPost();
// Snap mode 1039917.
Bool RegisterSparvoSnap();
// Scene loader 1040013.
Bool RegisterSparvoLoader();
// Product preferences page 1039916.
Bool RegisterMyPrefs();
// Hair shader 1052741 and multi-instance shader 1039907.
Bool RegisterSparvoShaders();
