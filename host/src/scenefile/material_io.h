// Tags of objects and the document's materials (with their shaders) in scene files, each in a block
// of its own after what the file held before, so that files without them read as before.
//
// Tags block (inside an object's block, after its geometry): count, then per tag its type, name,
// container, entry count and entries (a memory value), and the index of a texture tag's material.
// Materials block (after the scene hooks): count, then per material its type, name, container, its
// shaders (count, then type, name and container of each) and the index of its luminance shader.
#pragma once

#include <functional>
#include <vector>

#include "c4d.h"

namespace hostinternal {

// A texture tag read before the materials it names.
struct PendingMaterialLink {
  TextureTag* tag = nullptr;
  Int32 material = -1;
};

Bool WriteTagsBlock(HyperFile& hf, const BaseObject& op, const BaseDocument& doc);
// Reads the tags block when the object's block holds one next.
Bool ReadTagsBlock(HyperFile& hf, BaseObject& op, std::vector<PendingMaterialLink>& pending);

Bool WriteMaterialsBlock(HyperFile& hf, const BaseDocument& doc);
// Reads the materials block when the stream holds one next; the links within the shaders' containers
// are resolved with resolve, and the pending texture tags are pointed at their materials.
Bool ReadMaterialsBlock(HyperFile& hf, BaseDocument& doc, const std::vector<PendingMaterialLink>& pending,
                        const std::function<void(BaseContainer&)>& resolve);

}  // namespace hostinternal
