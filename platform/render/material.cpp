/*
 * Stores named shader values in a small linear table and picks the one a draw uses. A Material
 * fills its table from its shader's defaults when built, setters then replace entries, and a
 * MaterialPropertyBlock holds overrides in a table of its own. ResolveProperty looks in the block,
 * then the material, then the shader property, taking the first value whose kind fits. Pointers
 * and references handed out point into these tables, so a later change to the table can invalidate
 * them.
 */
#include "platform/render/material.h"

#include "platform/log/log.h"

namespace platform {

void PropertyTable::Set(std::string_view name, PropertyValue value) {
    for (std::size_t i = 0; i < m_count; ++i) {
        if (m_entries[i].name == name) {
            m_entries[i].value = std::move(value);
            return;
        }
    }
    // Slots from m_count on are left over from Clear or Remove; reusing one keeps its string's
    // capacity.
    if (m_count < m_entries.size()) {
        m_entries[m_count].name.assign(name);
        m_entries[m_count].value = std::move(value);
    } else {
        m_entries.push_back({std::string(name), std::move(value)});
    }
    ++m_count;
}

const PropertyValue* PropertyTable::Find(std::string_view name) const {
    for (std::size_t i = 0; i < m_count; ++i)
        if (m_entries[i].name == name) return &m_entries[i].value;
    return nullptr;
}

bool PropertyTable::Remove(std::string_view name) {
    for (std::size_t i = 0; i < m_count; ++i) {
        if (m_entries[i].name == name) {
            // Swapping the entry to the end keeps the others in order: removing A from A, B, C
            // gives B, C, A with a count of 2, and A's slot stays for reuse.
            for (std::size_t j = i + 1; j < m_count; ++j) std::swap(m_entries[j - 1], m_entries[j]);
            --m_count;
            m_entries[m_count].value = 0.f;  // drop a held texture
            return true;
        }
    }
    return false;
}

float MaterialPropertyBlock::GetFloat(std::string_view name, float fallback) const {
    const PropertyValue* v = Find(name);
    return (v && std::holds_alternative<float>(*v)) ? std::get<float>(*v) : fallback;
}

// Stricter than Material::GetColor: a value stored as a vector yields the fallback here, though a
// draw would accept it.
Color MaterialPropertyBlock::GetColor(std::string_view name, Color fallback) const {
    const PropertyValue* v = Find(name);
    return (v && std::holds_alternative<Color>(*v)) ? std::get<Color>(*v) : fallback;
}

Material::Material(std::shared_ptr<const Shader> shader, std::string name_)
    : name(std::move(name_)), m_shader(std::move(shader)) {
    if (!m_shader) {
        LogErr("render: material " + name + ": no shader, using Lit");
        m_shader = Shader::Lit();
    }
    // Must follow the null check, since the state and values come from whichever shader was kept.
    state = m_shader->defaultState();
    for (const auto& p : m_shader->properties()) m_values.Set(p.name, p.defaultValue);
}

float Material::GetFloat(std::string_view n) const {
    const PropertyValue* v = Find(n);
    return (v && std::holds_alternative<float>(*v)) ? std::get<float>(*v) : 0.f;
}

int Material::GetInt(std::string_view n) const {
    // Rounds towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(GetFloat(n));
}

Color Material::GetColor(std::string_view n) const {
    const PropertyValue* v = Find(n);
    if (v && std::holds_alternative<Color>(*v)) return std::get<Color>(*v);
    if (v && std::holds_alternative<glm::vec4>(*v)) return Color(std::get<glm::vec4>(*v));
    return Color::Clear();
}

glm::vec4 Material::GetVector(std::string_view n) const {
    const PropertyValue* v = Find(n);
    if (v && std::holds_alternative<glm::vec4>(*v)) return std::get<glm::vec4>(*v);
    if (v && std::holds_alternative<Color>(*v)) return std::get<Color>(*v).ToVec4();
    return glm::vec4(0.f);
}

TextureRef Material::GetTexture(std::string_view n) const {
    const PropertyValue* v = Find(n);
    return (v && std::holds_alternative<TextureRef>(*v)) ? std::get<TextureRef>(*v) : nullptr;
}

namespace {
// A vector fits a colour property and the reverse, but nothing is converted, so the caller must
// handle either alternative.
bool Fits(const PropertyValue& v, PropertyKind kind) {
    const PropertyKind k = KindOf(v);
    if (k == kind) return true;
    const bool vec4Like = [](PropertyKind x) {
        return x == PropertyKind::Color || x == PropertyKind::Vector;
    }(kind);
    return vec4Like && (k == PropertyKind::Color || k == PropertyKind::Vector);
}
}  // namespace

const PropertyValue& ResolveProperty(const ShaderProperty& prop, const Material& m,
                                     const MaterialPropertyBlock* block) {
    if (block) {
        // A null texture in a block means "not overridden".
        const PropertyValue* v = block->Find(prop.name);
        const auto* tex = v ? std::get_if<TextureRef>(v) : nullptr;
        if (v && Fits(*v, prop.kind) && !(tex && !*tex)) return *v;
    }
    // Unlike in the block, a null texture is not skipped here: it hides the shader's default.
    if (const PropertyValue* v = m.Find(prop.name); v && Fits(*v, prop.kind)) return *v;
    return prop.defaultValue;
}

}  // namespace platform
