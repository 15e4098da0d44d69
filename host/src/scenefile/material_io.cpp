/*
 * Writes and reads two optional blocks of a scene stream: the tags of one object and the
 * document's materials with their shaders. A writer writes no block when there is nothing to
 * store. A reader returns true and reads nothing more when the next value is not its block, so
 * streams without either block still load. Materials are named by their place in the document's
 * list. Texture tags read inside object blocks are therefore kept as pending links, and
 * ReadMaterialsBlock binds them after it has built the materials, so it must come after every
 * ReadTagsBlock of a load.
 */
#include "scenefile/material_io.h"

#include <cstring>

#include "host_internal.h"

namespace hostinternal {

namespace {

constexpr Int32 kTagsBlock = 0x54414753;       // "TAGS"
constexpr Int32 kMaterialsBlock = 0x4D41544C;  // "MATL"
// Upper bound on the shader count of one material accepted on read (1 << 16 is 65536); a larger
// stored count makes the whole block fail.
constexpr Int32 kMostShaders = 1 << 16;

// Counts from 0 along the document's material list. A null material, or one not in the list, gives
// -1. ReadMaterialsBlock fills its vector in the same list order, so the index maps back to the
// same material.
Int32 MaterialIndex(const BaseDocument& doc, const BaseMaterial* material) {
  Int32 index = 0;
  for (const BaseMaterial* m = doc.GetFirstMaterial(); m; m = m->GetNext(), ++index)
    if (m == material) return index;
  return -1;
}

// Whether the next value of the current block is a block with this id; reads its head when it is.
Bool EnterBlock(HyperFile& hf, Int32 wanted) {
  HYPERFILEVALUE kind = HYPERFILEVALUE::NONE;
  if (!hf.PeekValue(&kind) || kind != HYPERFILEVALUE::BLOCK) return false;
  Int32 id = 0, level = 0;
  // An id is only known after the block head is read, so a block with another id is opened here
  // first.
  if (!hf.BeginReadBlock(&id, &level)) return false;
  if (id == wanted) return true;
  // Ends the block it just opened, so a false result leaves no block open for the caller.
  hf.EndReadBlock();
  return false;
}

}  // namespace

Bool WriteTagsBlock(HyperFile& hf, const BaseObject& op, const BaseDocument& doc) {
  Int32 count = 0;
  for (const BaseTag* tag = op.GetFirstTag(); tag; tag = tag->GetNext())
    ++count;
  // With no tags no block is written, which ReadTagsBlock reads back as an empty tag list.
  if (count == 0) return true;
  if (!hf.BeginWriteBlock(kTagsBlock, 0) || !hf.WriteInt32(count)) return false;
  for (const BaseTag* tag = op.GetFirstTag(); tag; tag = tag->GetNext()) {
    const auto* entries = dynamic_cast<const VariableTag*>(tag);
    const auto* texture = dynamic_cast<const TextureTag*>(tag);
    const Int32 entryCount = entries ? entries->GetDataCount() : 0;
    // Widened to Int before multiplying: for example, 70000 entries of 40000 bytes make 2.8e9,
    // which is past the Int32 range.
    const Int bytes = entries ? static_cast<Int>(entryCount) * entries->GetDataSize() : 0;
    // The six values per tag must match ReadTagsBlock in order. The memory value is written even
    // with zero length. A texture tag whose material is not in the list stores -1.
    if (!hf.WriteInt32(tag->GetType()) || !hf.WriteString(tag->GetName()) ||
        !hf.WriteContainer(*tag->GetDataInstance()) || !hf.WriteInt32(entryCount) ||
        !hf.WriteMemory(bytes > 0 ? entries->GetDataAddressR() : "", bytes) ||
        !hf.WriteInt32(texture ? MaterialIndex(doc, texture->GetMaterial()) : -1))
      return false;
  }
  return hf.EndWriteBlock();
}

Bool ReadTagsBlock(HyperFile& hf, BaseObject& op, std::vector<PendingMaterialLink>& pending) {
  // A missing block means the object has no tags, not an error.
  if (!EnterBlock(hf, kTagsBlock)) return true;
  Int32 count = 0;
  if (!hf.ReadInt32(&count) || count < 0) return false;
  BaseTag* last = nullptr;
  for (Int32 i = 0; i < count; ++i) {
    Int32 type = 0, entryCount = 0, material = -1;
    String name;
    BaseContainer data;
    std::vector<UChar> bytes;
    if (!hf.ReadInt32(&type) || !hf.ReadString(&name) || !hf.ReadContainer(&data) ||
        !hf.ReadInt32(&entryCount) || !hf.ReadMemory(&bytes) || !hf.ReadInt32(&material) || entryCount < 0)
      return false;
    const Int32 entrySize = VariableTag::GetEntrySize(type);
    // The entry bytes must be exactly entryCount times the type's entry size: 3 entries of size 12
    // need 36 bytes. For a type with entry size 0 the memory must be empty, whatever the count.
    if (static_cast<Int>(entryCount) * entrySize != static_cast<Int>(bytes.size())) return false;
    // Each tag is inserted after the previous one, so the stored order is kept. A positive entry
    // size makes a variable tag sized for entryCount, which the memcpy below relies on.
    BaseTag* tag = entrySize > 0 ? op.MakeVariableTag(type, entryCount, last) : op.MakeTag(type, last);
    if (!tag) return false;
    tag->SetName(name);
    tag->SetData(data);
    if (!bytes.empty())
      std::memcpy(static_cast<VariableTag*>(tag)->GetDataAddressW(), bytes.data(), bytes.size());
    // The materials do not exist yet, so the index is only recorded; a negative index means no
    // material and is dropped.
    if (auto* texture = dynamic_cast<TextureTag*>(tag); texture && material >= 0)
      pending.push_back({texture, material});
    last = tag;
  }
  return hf.EndReadBlock();
}

Bool WriteMaterialsBlock(HyperFile& hf, const BaseDocument& doc) {
  Int32 count = 0;
  for (const BaseMaterial* m = doc.GetFirstMaterial(); m; m = m->GetNext())
    ++count;
  // No materials means no block, which ReadMaterialsBlock reads back as nothing to add.
  if (count == 0) return true;
  if (!hf.BeginWriteBlock(kMaterialsBlock, 0) || !hf.WriteInt32(count)) return false;
  for (const BaseMaterial* m = doc.GetFirstMaterial(); m; m = m->GetNext()) {
    // The luminance link names a shader of the material's own list: it is stored as its place.
    BaseContainer data = *m->GetDataInstance();
    const BaseList2D* luminance = data.GetLink(MATERIAL_LUMINANCE_SHADER);
    // The link is removed only from the copy that gets written; the index written after the
    // shaders stands in for it.
    data.RemoveData(MATERIAL_LUMINANCE_SHADER);
    Int32 shaders = 0, luminanceIndex = -1;
    for (const BaseShader* s = m->GetFirstShader(); s; s = s->GetNext(), ++shaders)
      if (s == luminance) luminanceIndex = shaders;
    if (!hf.WriteInt32(m->GetType()) || !hf.WriteString(m->GetName()) || !hf.WriteContainer(data) ||
        !hf.WriteInt32(shaders))
      return false;
    for (const BaseShader* s = m->GetFirstShader(); s; s = s->GetNext()) {
      if (!hf.WriteInt32(s->GetType()) || !hf.WriteString(s->GetName()) ||
          !hf.WriteContainer(*s->GetDataInstance()))
        return false;
    }
    // Written after the shaders, so that the reader can look the index up among the shaders it has
    // just created.
    if (!hf.WriteInt32(luminanceIndex)) return false;
  }
  return hf.EndWriteBlock();
}

Bool ReadMaterialsBlock(HyperFile& hf, BaseDocument& doc, const std::vector<PendingMaterialLink>& pending,
                        const std::function<void(BaseContainer&)>& resolve) {
  if (!EnterBlock(hf, kMaterialsBlock)) return true;
  Int32 count = 0;
  if (!hf.ReadInt32(&count) || count < 0) return false;
  std::vector<BaseMaterial*> materials;
  BaseMaterial* last = nullptr;
  for (Int32 i = 0; i < count; ++i) {
    Int32 type = 0, shaders = 0;
    String name;
    BaseContainer data;
    if (!hf.ReadInt32(&type) || !hf.ReadString(&name) || !hf.ReadContainer(&data) ||
        !hf.ReadInt32(&shaders) || shaders < 0 || shaders > kMostShaders)
      return false;
    BaseMaterial* material = BaseMaterial::Alloc(type);
    if (!material) return false;
    material->SetName(name);
    // Each container, of the material and of every shader, is passed to resolve before SetData, so
    // the object stores the resolved links.
    resolve(data);
    material->SetData(data);
    // Each material is inserted after the previous one, so the document order and the materials
    // vector both follow the stored order that MaterialIndex counted.
    doc.InsertMaterial(material, last);
    last = material;
    materials.push_back(material);
    std::vector<BaseShader*> list;
    for (Int32 s = 0; s < shaders; ++s) {
      Int32 shaderType = 0;
      String shaderName;
      BaseContainer shaderData;
      if (!hf.ReadInt32(&shaderType) || !hf.ReadString(&shaderName) || !hf.ReadContainer(&shaderData))
        return false;
      BaseShader* shader = BaseShader::Alloc(shaderType);
      // The shader's values were already read, so skipping it keeps the stream in step.
      if (!shader) continue;  // a shader whose plug-in is gone is left out
      shader->SetName(shaderName);
      resolve(shaderData);
      shader->SetData(shaderData);
      material->InsertShader(shader, list.empty() ? nullptr : list.back());
      list.push_back(shader);
    }
    Int32 luminance = -1;
    if (!hf.ReadInt32(&luminance)) return false;
    // An index outside the shaders actually created, -1 included, leaves no luminance link. For
    // example, 3 stored shaders with one skipped give a list of 2, and a stored index of 2 is
    // ignored.
    if (luminance >= 0 && luminance < static_cast<Int32>(list.size()))
      material->GetDataInstance()->SetLink(MATERIAL_LUMINANCE_SHADER, list[static_cast<size_t>(luminance)]);
  }
  // Runs once all materials exist; an index at or past their count leaves that tag's material
  // unchanged.
  for (const PendingMaterialLink& link : pending) {
    if (link.material < static_cast<Int32>(materials.size()))
      link.tag->SetMaterial(materials[static_cast<size_t>(link.material)]);
  }
  return hf.EndReadBlock();
}

}  // namespace hostinternal
