#pragma once
// UnifiedRenderer: overrides shader properties of the MeshRenderer on its SceneObject
// without copying its materials. It keeps an ordered list of MaterialPropertyData
// records (stored with the scene) and turns them into one property block per material
// slot, which it assigns to the renderer slot by slot. A record is identified by
// (internalName, materialId); materialId -1 means every slot.
//
// Pointers to records answered by lookups stay valid until the list next changes.
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/log.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/game_component.h"
#include "unified_renderer/material_property_data.h"

class UnifiedRenderer : public platform::GameComponent {
    KESTREL_CLASS(UnifiedRenderer, platform::GameComponent)
public:
    static void Reflect(platform::TypeBuilder<UnifiedRenderer>& t) {
        t.field("materialProperties", &UnifiedRenderer::materialProperties);
        t.method("ApplyPropertiesToBlock", &UnifiedRenderer::ApplyPropertiesToBlock);
        t.method("ClearPropertyBlocks", &UnifiedRenderer::ClearPropertyBlocks);
        t.method("DiscardAllProperties", &UnifiedRenderer::DiscardAllProperties);
    }

    // Records show displayName instead of internalName (MaterialPropertyData::GetNameForDisplay).
    static inline bool UseDisplayPropertyName = false;

    // The renderer / mesh filter of the same SceneObject, found on first use and kept
    // while it lives; null when there is none.
    platform::MeshRenderer* GetRenderer();
    platform::MeshFilter* GetMeshFilter();
    [[nodiscard]] std::vector<MaterialPropertyData>& GetMaterialProperties() {
        return materialProperties;
    }
    // The working blocks, one per material slot, as last rebuilt.
    [[nodiscard]] const std::vector<platform::MaterialPropertyBlock>& GetPropertyBlocks() const {
        return propertyBlocks;
    }

    [[nodiscard]] bool HasProperty(const std::string& identifier, int materialIndex) const;
    // Appends a record initialised from the renderer's material value (see ReadBaseValue);
    // null when a record with that name and slot exists.
    template <class T>
    MaterialPropertyData* AddProperty(const std::string& identifier, int materialIndex);
    // The same with a given value; a none value leaves the record untyped.
    MaterialPropertyData* AddProperty(const std::string& identifier, const MaterialValue& value,
                                      int materialIndex);
    void RemoveProperty(const std::string& identifier, int materialIndex);
    // Removes that very record (by address), then rebuilds and applies.
    void RemoveProperty(const MaterialPropertyData* dataToRemove);
    // Empties the list, then rebuilds and applies: the renderer keeps empty blocks.
    void DiscardAllProperties();
    void EnableColorHDR(const std::string& identifier, int matIndex, bool isEnabled);
    // More than one record of the list equals `newData` (record equality).
    [[nodiscard]] bool ContainsIdenticalData(const MaterialPropertyData& newData) const;
    void UpdatePropertyMaterialIndex(MaterialPropertyData* data, int index);
    // Rebuilds one block per slot from the records and assigns them to the renderer.
    // Throws std::logic_error for an untyped record, std::out_of_range for a record whose
    // slot is neither -1 nor a slot of the renderer, std::invalid_argument for a type name
    // that maps to no kind; nothing is assigned then.
    void ApplyPropertiesToBlock();
    // Rebuilds the blocks and empties each; assigns nothing ("Clear Unused Data").
    void ClearPropertyBlocks();

    // Sets a property (creating its record with a warning when `autoGenerate`), then
    // rebuilds and applies. Any failure is logged as an error and answers false.
    template <class T>
    bool TrySetPropertyValue(const std::string& identifier, T value, int materialIndex = -1,
                             bool autoGenerate = true);
    // Reads a property of exactly T's kind; otherwise logs a warning, zeroes `value` and
    // answers false. `autoGenerate` creates a missing record from the material (no warning,
    // not applied).
    template <class T>
    bool TryGetPropertyValue(const std::string& identifier, T& value, int matIndex = -1,
                             bool autoGenerate = true);
    // TryGetPropertyValue with autoGenerate; T's zero value (null texture) on failure.
    template <class T>
    T GetPropertyValue(const std::string& identifier, int matIndex = -1);

    // Applies the stored records (errors logged).
    void onEnabled() override;
    void onDestroyed() override;

private:
    MaterialPropertyData* GetPropertyData(const std::string& identifier, int matIndex);
    [[nodiscard]] const MaterialPropertyData* FindPropertyData(const std::string& identifier,
                                                               int matIndex) const;
    int GetMaterialCount();
    // The renderer's own material value in slot clamp(matIndex, 0, count - 1); none for
    // types that cannot be read (and when there is no material).
    template <class T>
    MaterialValue ReadBaseValue(const std::string& identifier, int matIndex);
    void Rebuild();
    void Assign();
    static void WriteRecord(const MaterialPropertyData& record,
                            platform::MaterialPropertyBlock& block);

    platform::Ref<platform::MeshRenderer> _renderer;
    platform::Ref<platform::MeshFilter> _meshFilter;
    std::vector<MaterialPropertyData> materialProperties;
    std::vector<platform::MaterialPropertyBlock> propertyBlocks;
};

// ---- template definitions ----

template <class T>
MaterialPropertyData* UnifiedRenderer::AddProperty(const std::string& identifier,
                                                   int materialIndex) {
    if (HasProperty(identifier, materialIndex)) return nullptr;
    return AddProperty(identifier, ReadBaseValue<T>(identifier, materialIndex), materialIndex);
}

template <class T>
MaterialValue UnifiedRenderer::ReadBaseValue(const std::string& identifier, int matIndex) {
    platform::MeshRenderer* r = GetRenderer();
    const int count = GetMaterialCount();
    const platform::Material* m =
        (r && count > 0) ? r->material(std::clamp(matIndex, 0, count - 1)) : nullptr;
    if constexpr (std::is_same_v<T, int>)
        return m ? m->GetInt(identifier) : 0;
    else if constexpr (std::is_same_v<T, float>)
        return m ? m->GetFloat(identifier) : 0.f;
    else if constexpr (std::is_same_v<T, bool>)
        return m ? m->GetInt(identifier) != 0 : false;
    else if constexpr (std::is_same_v<T, platform::Color>)
        return m ? m->GetColor(identifier) : platform::Color::Clear();
    else if constexpr (std::is_same_v<T, glm::vec4>)
        return m ? m->GetVector(identifier) : glm::vec4(0.f);
    else if constexpr (std::is_same_v<T, platform::TextureRef>)
        return m ? m->GetTexture(identifier) : nullptr;
    else
        return std::monostate{};
}

template <class T>
bool UnifiedRenderer::TrySetPropertyValue(const std::string& identifier, T value, int materialIndex,
                                          bool autoGenerate) {
    try {
        MaterialPropertyData* data = GetPropertyData(identifier, materialIndex);
        if (!data && autoGenerate) {
            LogWarning("Unified Renderer: Property with name '" + identifier +
                           "' was not found on object '" + sceneObject().name() +
                           "'. <b>Adding it automatically</b>",
                       this);
            data = AddProperty<T>(identifier, materialIndex);
        }
        if (!data)
            throw std::invalid_argument("Unified Renderer: no property '" + identifier +
                                        "' for material " + std::to_string(materialIndex));
        const bool ok = data->UpdateValue(std::move(value));
        ApplyPropertiesToBlock();
        return ok;
    } catch (const std::exception& e) {
        LogError(e.what(), &sceneObject());
        return false;
    }
}

template <class T>
bool UnifiedRenderer::TryGetPropertyValue(const std::string& identifier, T& value, int matIndex,
                                          bool autoGenerate) {
    const MaterialPropertyData* data = GetPropertyData(identifier, matIndex);
    if (!data && autoGenerate) data = AddProperty<T>(identifier, matIndex);
    bool matches = false;
    if (data) {
        try {
            matches = data->GetValueType() == KindOfValue<T>();
        } catch (const std::invalid_argument&) {
            matches = false;
        }
    }
    if (matches) {
        const MaterialValue v = data->GetValue();
        if (const T* p = std::get_if<T>(&v)) {
            value = *p;
            return true;
        }
    }
    LogWarning("Unified Renderer: Property with name '" + identifier + " and type " +
                   MaterialValueKindName(KindOfValue<T>()),
               this);
    value = T{};
    return false;
}

template <class T>
T UnifiedRenderer::GetPropertyValue(const std::string& identifier, int matIndex) {
    T value{};
    TryGetPropertyValue(identifier, value, matIndex, true);
    return value;
}
