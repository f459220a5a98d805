/*
 * Turns the asset's stored fields into one Material and caches it in m_material. onValuesEdited()
 * clears that cache, so the next material() call repeats the whole conversion into a new object,
 * while holders of the earlier pointer keep the old one.
 */
#include "platform/render/material_asset.h"

#include "platform/log/log.h"

namespace platform {

const std::shared_ptr<Material>& MaterialAsset::material() {
    if (m_material) return m_material;
    std::shared_ptr<const Shader> s = Shader::Find(shader);
    if (!s) {
        LogErr("render: " + (path().empty() ? name() : path()) + ": unknown shader \"" + shader +
               "\", using Lit");
        // Falling back here, before the Material is made, lets the authored values below still be
        // applied to it.
        s = Shader::Lit();
    }
    m_material = std::make_shared<Material>(std::move(s), name());
    m_material->renderOrder = renderOrder;
    switch (cull) {
        case MaterialCull::ShaderDefault: break;  // as the shader's default state says
        case MaterialCull::Back: m_material->state.cull = CullMode::Back; break;
        case MaterialCull::Front: m_material->state.cull = CullMode::Front; break;
        case MaterialCull::Off: m_material->state.cull = CullMode::Off; break;
    }
    // False does not force opaque: blend and depthWrite then stay as the new Material has them.
    if (transparent) {
        m_material->state.blend = BlendMode::Alpha;
        m_material->state.depthWrite = false;
    }
    for (const auto& f : floats) m_material->SetFloat(f.name, f.value);
    for (const auto& c : colors) m_material->SetColor(c.name, c.value);
    for (const auto& v : vectors) m_material->SetVector(v.name, v.value);
    for (const auto& t : textures)
        if (const TextureAsset* a = t.texture.get()) m_material->SetTexture(t.name, a->texture());
    return m_material;
}

}  // namespace platform
