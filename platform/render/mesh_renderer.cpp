/*
 * Resolves what each sub-mesh slot is drawn with, from three per-slot lists that grow
 * independently: reflected assets, materials set by code and property blocks. A lookup tries the
 * code-set material first and falls back to the asset. The slot count comes from the two material
 * lists alone, so a block needs an existing slot and cannot create one. Getters answer null or a
 * cleared block for a bad slot, while the indexed setters log it and change nothing.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/log/log.h"
#include "platform/render/mesh_filter.h"
#include "platform/scene/scene_object.h"

namespace platform {

int MeshRenderer::materialCount() const {
    // With two assets and an override set at slot 3 this gives 4, and slot 2 then has no material.
    return static_cast<int>(std::max(m_assets.size(), m_overrides.size()));
}

std::shared_ptr<Material> MeshRenderer::sharedMaterial(int slot) const {
    if (slot < 0 || slot >= materialCount()) return nullptr;
    // A null override is not an answer: it falls through to the asset.
    if (slot < static_cast<int>(m_overrides.size()) && m_overrides[slot]) return m_overrides[slot];
    if (slot < static_cast<int>(m_assets.size()))
        if (MaterialAsset* a = m_assets[slot].get()) return a->material();
    return nullptr;
}

Material* MeshRenderer::material(int slot) const {
    if (slot < 0 || slot >= materialCount()) return nullptr;
    if (slot < static_cast<int>(m_overrides.size()) && m_overrides[slot])
        return m_overrides[slot].get();
    if (slot < static_cast<int>(m_assets.size()))
        if (MaterialAsset* a = m_assets[slot].get()) return a->material().get();
    return nullptr;
}

void MeshRenderer::SetMaterial(int slot, std::shared_ptr<Material> material) {
    if (slot < 0) {
        LogErr("render: MeshRenderer on \"" + sceneObject().name() + "\": negative material slot");
        return;
    }
    // New entries below the slot are null, so those slots keep using their assets.
    if (slot >= static_cast<int>(m_overrides.size())) m_overrides.resize(slot + 1);
    m_overrides[slot] = std::move(material);
}

void MeshRenderer::SetMaterials(std::vector<std::shared_ptr<Material>> materials) {
    // Without this, a null entry in the new list would let the old asset show through.
    m_assets.clear();
    m_overrides = std::move(materials);
}

void MeshRenderer::SetPropertyBlock(const MaterialPropertyBlock& block, int slot) {
    if (slot < 0 || slot >= materialCount()) {
        LogErr("render: MeshRenderer on \"" + sceneObject().name() + "\": no material slot " +
               std::to_string(slot));
        return;
    }
    if (slot >= static_cast<int>(m_blocks.size())) m_blocks.resize(slot + 1);
    m_blocks[slot] = block;
}

void MeshRenderer::GetPropertyBlock(MaterialPropertyBlock& out, int slot) const {
    if (slot >= 0 && slot < static_cast<int>(m_blocks.size()))
        out = m_blocks[slot];
    else
        out.Clear();
}

bool MeshRenderer::HasPropertyBlock(int slot) const {
    return propertyBlock(slot) != nullptr;
}

const MaterialPropertyBlock* MeshRenderer::propertyBlock(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(m_blocks.size()) || m_blocks[slot].IsEmpty())
        return nullptr;
    return &m_blocks[slot];
}

MeshFilter* MeshRenderer::meshFilter() const {
    return sceneObject().GetComponent<MeshFilter>();
}

}  // namespace platform
