#pragma once
// Material: a shader plus property values by name. MaterialPropertyBlock: a per-renderer,
// per-slot set of overrides applied at draw time without copying the material.
// A drawn property takes, in order: the block's value, the material's value, the shader's
// default. A value of the wrong kind for the property is skipped (colour and vector are
// interchangeable), and so is a null texture in a block.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/render/shader.h"

namespace platform {

// Named property values; lookups compare names, entries keep their order of first set.
// Clearing keeps the storage, so a table refilled each frame does not allocate.
class PropertyTable {
public:
    void Set(std::string_view name, PropertyValue value);
    [[nodiscard]] const PropertyValue* Find(std::string_view name) const;
    bool Remove(std::string_view name);
    void Clear() { m_count = 0; }
    [[nodiscard]] bool IsEmpty() const { return m_count == 0; }
    [[nodiscard]] std::size_t Count() const { return m_count; }
    [[nodiscard]] std::string_view NameAt(std::size_t i) const { return m_entries[i].name; }
    [[nodiscard]] const PropertyValue& ValueAt(std::size_t i) const { return m_entries[i].value; }

private:
    struct Entry {
        std::string name;
        PropertyValue value;
    };
    std::vector<Entry> m_entries;
    std::size_t m_count = 0;
};

class MaterialPropertyBlock {
public:
    void SetFloat(std::string_view name, float v) { m_table.Set(name, v); }
    void SetColor(std::string_view name, const Color& c) { m_table.Set(name, c); }
    void SetVector(std::string_view name, const glm::vec4& v) { m_table.Set(name, v); }
    void SetTexture(std::string_view name, TextureRef t) { m_table.Set(name, std::move(t)); }
    void Set(std::string_view name, PropertyValue v) { m_table.Set(name, std::move(v)); }

    [[nodiscard]] const PropertyValue* Find(std::string_view name) const {
        return m_table.Find(name);
    }
    [[nodiscard]] bool Has(std::string_view name) const { return Find(name) != nullptr; }
    // The value when set with that kind, else `fallback`.
    [[nodiscard]] float GetFloat(std::string_view name, float fallback = 0.f) const;
    [[nodiscard]] Color GetColor(std::string_view name, Color fallback = Color::Clear()) const;

    void Clear() { m_table.Clear(); }
    [[nodiscard]] bool IsEmpty() const { return m_table.IsEmpty(); }
    [[nodiscard]] const PropertyTable& table() const { return m_table; }

private:
    PropertyTable m_table;
};

class Material {
public:
    // A null shader is logged and replaced by the lit shader. Values start at the
    // shader's defaults; the render state at the shader's.
    explicit Material(std::shared_ptr<const Shader> shader, std::string name = {});

    std::string name;
    RenderState state;
    // Draw order among materials of the same blend class (lower first).
    int renderOrder = 0;

    [[nodiscard]] const Shader& shader() const { return *m_shader; }
    [[nodiscard]] const std::shared_ptr<const Shader>& shaderPtr() const { return m_shader; }

    void SetFloat(std::string_view n, float v) { m_values.Set(n, v); }
    void SetColor(std::string_view n, const Color& c) { m_values.Set(n, c); }
    void SetVector(std::string_view n, const glm::vec4& v) { m_values.Set(n, v); }
    void SetTexture(std::string_view n, TextureRef t) { m_values.Set(n, std::move(t)); }
    void Set(std::string_view n, PropertyValue v) { m_values.Set(n, std::move(v)); }

    [[nodiscard]] bool HasProperty(std::string_view n) const { return m_values.Find(n) != nullptr; }
    [[nodiscard]] const PropertyValue* Find(std::string_view n) const { return m_values.Find(n); }
    // Typed reads: the value when the material holds one of that kind, else 0 / clear /
    // zero vector / null. Integers are read from float values, truncated.
    [[nodiscard]] float GetFloat(std::string_view n) const;
    [[nodiscard]] int GetInt(std::string_view n) const;
    [[nodiscard]] Color GetColor(std::string_view n) const;
    [[nodiscard]] glm::vec4 GetVector(std::string_view n) const;
    [[nodiscard]] TextureRef GetTexture(std::string_view n) const;

private:
    std::shared_ptr<const Shader> m_shader;
    PropertyTable m_values;
};

// The value a draw uses for `prop`: block, then material, then shader default.
[[nodiscard]] const PropertyValue& ResolveProperty(const ShaderProperty& prop, const Material& m,
                                                   const MaterialPropertyBlock* block);

}  // namespace platform
