#pragma once
// MeshRenderer: draws the MeshFilter of its SceneObject with an ordered list of materials,
// one per sub-mesh slot (slot i draws sub-mesh i). Each slot may carry a property block
// whose values override the slot's material at draw time without copying the material.
//   {"class": "MeshRenderer", "fields": {"materials": [{"asset": "Materials/Skin.asset.json"}]}}
#include <memory>
#include <vector>

#include "platform/render/material.h"
#include "platform/render/material_asset.h"
#include "platform/scene/game_component.h"

namespace platform {

class MeshFilter;

class MeshRenderer : public GameComponent {
    KESTREL_CLASS(MeshRenderer, GameComponent)
public:
    static void Reflect(TypeBuilder<MeshRenderer>& t) {
        t.field("materials", &MeshRenderer::m_assets);
    }

    // Number of material slots.
    [[nodiscard]] int materialCount() const;
    // The material of a slot: one set by code, else the slot's asset's; null when the slot
    // is out of range or has neither.
    [[nodiscard]] Material* material(int slot) const;
    [[nodiscard]] std::shared_ptr<Material> sharedMaterial(int slot) const;
    // Sets a slot's material (null goes back to the slot's asset), growing the list.
    void SetMaterial(int slot, std::shared_ptr<Material> material);
    // Replaces the whole list with materials made by code.
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials);

    // Copies `block` into the slot's block (an empty block removes the overrides). Slots
    // outside 0..materialCount()-1 are logged and ignored.
    void SetPropertyBlock(const MaterialPropertyBlock& block, int slot);
    // Copies the slot's block into `out` (cleared when the slot has none).
    void GetPropertyBlock(MaterialPropertyBlock& out, int slot) const;
    // Whether the slot has a non-empty block.
    [[nodiscard]] bool HasPropertyBlock(int slot) const;
    // The slot's block for drawing, or null when it has no overrides. Do not store it.
    [[nodiscard]] const MaterialPropertyBlock* propertyBlock(int slot) const;

    // The mesh filter of the same object, or null.
    [[nodiscard]] MeshFilter* meshFilter() const;

private:
    std::vector<Ref<MaterialAsset>> m_assets;
    std::vector<std::shared_ptr<Material>> m_overrides;
    std::vector<MaterialPropertyBlock> m_blocks;
};

}  // namespace platform
