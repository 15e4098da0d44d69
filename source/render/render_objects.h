// The objects of a render document that become splats: the point-cloud objects and the point objects
// below them, as they answer the collecting broadcast.
#pragma once

#include "c4d.h"
#include "render/splat_record.h"

class VoxelHook;

// Builds the splats of every collected object of the document into the hook, with their descriptors.
// Disabled objects, point objects whose generator is disabled, and objects switched off for rendering
// or lying below one that is (through the generators whose caches hold them, up to the root), yield
// nothing. Sets the hook's keep count. Answers 0, or the first failure of a build (the splats built
// until then stay). Given a text, from the first point-cloud object of many points on the status bar
// shows it and how many objects are done; showedProgress then tells whether it did.
Int32 CollectRenderObjects(BaseDocument& document, VoxelHook& hook, DescriptorArray& descriptors,
                           BaseThread* thread, const char* preparingText = nullptr,
                           Bool* showedProgress = nullptr);

// The point-cloud object whose settings a collected point object renders with: the nearest
// point-cloud object above the topmost generator that made it (or above it, when no generator did);
// nullptr when there is none.
BaseObject* SettingsObjectOf(BaseObject& pointObject);
