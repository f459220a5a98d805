/*
 * Keeps a list of property overrides and turns it into one property block per material slot of the
 * object's MeshRenderer. Rebuild refills the blocks from the list and Assign hands them to the
 * renderer; ApplyPropertiesToBlock runs both in that order. Removing records or moving them to
 * another slot applies at once, while adding a record or switching HDR changes only the list until
 * the next apply. Rebuild throws on a record it cannot place, and the enable and destroy hooks log
 * that instead of passing it on.
 */
#include "unified_renderer/unified_renderer.h"

#include <stdexcept>

#include "platform/scene/scene_object.h"

using platform::MaterialPropertyBlock;

// The component is looked up again whenever the stored reference is empty, so a renderer added
// later is still found. The answer may be null.
platform::MeshRenderer* UnifiedRenderer::GetRenderer() {
    if (!_renderer.get()) _renderer = sceneObject().GetComponent<platform::MeshRenderer>();
    return _renderer.get();
}

platform::MeshFilter* UnifiedRenderer::GetMeshFilter() {
    if (!_meshFilter.get()) _meshFilter = sceneObject().GetComponent<platform::MeshFilter>();
    return _meshFilter.get();
}

int UnifiedRenderer::GetMaterialCount() {
    platform::MeshRenderer* r = GetRenderer();
    return r ? r->materialCount() : 0;
}

// The slot has to match exactly: a record for -1 applies to every slot, yet a search for slot 0
// does not find it. The first match wins.
const MaterialPropertyData* UnifiedRenderer::FindPropertyData(const std::string& identifier,
                                                              int matIndex) const {
    for (const auto& d : materialProperties)
        if (d.internalName == identifier && d.materialId == matIndex) return &d;
    return nullptr;
}

MaterialPropertyData* UnifiedRenderer::GetPropertyData(const std::string& identifier,
                                                       int matIndex) {
    // Casting const away is allowed because this method runs on a non-const object, whose records
    // are not const either.
    return const_cast<MaterialPropertyData*>(FindPropertyData(identifier, matIndex));
}

bool UnifiedRenderer::HasProperty(const std::string& identifier, int materialIndex) const {
    return FindPropertyData(identifier, materialIndex) != nullptr;
}

// Null means the name and slot are already taken; the existing record is left as it was. The
// pointer leads into materialProperties, so don't keep it across later additions or removals. A
// none value is accepted here but makes the next Rebuild throw.
MaterialPropertyData* UnifiedRenderer::AddProperty(const std::string& identifier,
                                                   const MaterialValue& value, int materialIndex) {
    if (HasProperty(identifier, materialIndex)) return nullptr;
    materialProperties.emplace_back(identifier, identifier, "unknown", materialIndex, value);
    return &materialProperties.back();
}

void UnifiedRenderer::RemoveProperty(const std::string& identifier, int materialIndex) {
    if (const MaterialPropertyData* d = FindPropertyData(identifier, materialIndex))
        RemoveProperty(d);
}

// Compares addresses, not contents, so a record equal to the removed one stays. The blocks are
// applied even if nothing matched.
void UnifiedRenderer::RemoveProperty(const MaterialPropertyData* dataToRemove) {
    std::erase_if(materialProperties,
                  [dataToRemove](const MaterialPropertyData& d) { return &d == dataToRemove; });
    ApplyPropertiesToBlock();
}

void UnifiedRenderer::DiscardAllProperties() {
    materialProperties.clear();
    ApplyPropertiesToBlock();
}

void UnifiedRenderer::EnableColorHDR(const std::string& identifier, int matIndex, bool isEnabled) {
    if (MaterialPropertyData* d = GetPropertyData(identifier, matIndex)) d->EnableHDR(isEnabled);
}

// A record already in the list equals itself, so one match is no duplicate; a second one is.
bool UnifiedRenderer::ContainsIdenticalData(const MaterialPropertyData& newData) const {
    int n = 0;
    for (const auto& d : materialProperties)
        if (d.Equals(&newData)) ++n;
    return n > 1;
}

// The slot is changed before it is checked: an index out of range throws from Rebuild and stays in
// the record.
void UnifiedRenderer::UpdatePropertyMaterialIndex(MaterialPropertyData* data, int index) {
    if (!data) return;
    data->UpdateMaterialID(index);
    ApplyPropertiesToBlock();
}

// Records are written in list order, so when a texture record without a texture clears the block,
// values from earlier records are lost and those from later ones remain.
void UnifiedRenderer::WriteRecord(const MaterialPropertyData& record,
                                  MaterialPropertyBlock& block) {
    const std::string& name = record.internalName;
    switch (record.GetValueType()) {
        case MaterialValueKind::Float:
        case MaterialValueKind::Int:
            block.SetFloat(name, record.floatValue);
            break;
        case MaterialValueKind::Color:
            block.SetColor(name, record.isHdr ? record.hdrColorValue : record.colorValue);
            break;
        case MaterialValueKind::Vector:
            block.SetVector(name, record.vectorValue);
            break;
        case MaterialValueKind::Texture:
        case MaterialValueKind::Texture2D:
            // A record without a texture clears the whole block of its slot.
            if (platform::TextureRef texture = record.GetTexture())
                block.SetTexture(name, std::move(texture));
            else
                block.Clear();
            break;
        case MaterialValueKind::Bool:
            block.SetFloat(name, record.boolValue ? 1.f : 0.f);
            break;
        case MaterialValueKind::String:
            break;
    }
}

void UnifiedRenderer::Rebuild() {
    const int count = GetMaterialCount();
    propertyBlocks.resize(count);
    // Starting from empty blocks is what makes a removed property disappear.
    for (auto& b : propertyBlocks) b.Clear();
    for (const auto& record : materialProperties) {
        if (record.typeName.empty())
            throw std::logic_error("Unified Renderer: property '" + record.internalName +
                                   "' has no value");
        // With two slots, -1 writes blocks 0 and 1, 1 writes only the second, and 2 throws.
        // Without a renderer the count is 0: -1 writes nothing and any other slot throws. A throw
        // leaves the blocks partly filled, but Assign is then not reached.
        if (record.materialId == -1) {
            for (int i = 0; i < count; ++i) WriteRecord(record, propertyBlocks[i]);
        } else if (record.materialId >= 0 && record.materialId < count) {
            WriteRecord(record, propertyBlocks[record.materialId]);
        } else {
            throw std::out_of_range("Unified Renderer: property '" + record.internalName +
                                    "' names material slot " + std::to_string(record.materialId) +
                                    " of " + std::to_string(count));
        }
    }
}

void UnifiedRenderer::Assign() {
    platform::MeshRenderer* r = GetRenderer();
    // Does nothing if the renderer is absent or its slot count no longer matches the blocks, so no
    // block goes to a slot that isn't there.
    if (!r || static_cast<int>(propertyBlocks.size()) != r->materialCount()) return;
    for (int i = 0; i < static_cast<int>(propertyBlocks.size()); ++i)
        r->SetPropertyBlock(propertyBlocks[i], i);
}

void UnifiedRenderer::ApplyPropertiesToBlock() {
    Rebuild();
    Assign();
}

// Empties the blocks but keeps the records and does not call Assign; the next Rebuild fills them
// again.
void UnifiedRenderer::ClearPropertyBlocks() {
    const int count = GetMaterialCount();
    propertyBlocks.resize(count);
    for (auto& b : propertyBlocks) b.Clear();
}

void UnifiedRenderer::onEnabled() {
    try {
        ApplyPropertiesToBlock();
    } catch (const std::exception& e) {
        LogError(e.what(), &sceneObject());
    }
}

// The list is emptied before the rebuild, so no record can make it throw, and the renderer is
// handed empty blocks in place of the overrides.
void UnifiedRenderer::onDestroyed() {
    try {
        DiscardAllProperties();
    } catch (const std::exception& e) {
        LogError(e.what(), &sceneObject());
    }
}
