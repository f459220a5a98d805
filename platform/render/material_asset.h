#pragma once
// MaterialAsset: a material authored as a data asset (content/Materials/*.asset.json), so
// renderers in content refer to it with {"asset": "Materials/Ground.asset.json"}:
//   {"class": "MaterialAsset", "fields": {"shader": "Lit", "renderOrder": 0,
//    "floats": [{"name": "_RimStrength", "value": 0.3}],
//    "colors": [{"name": "_Color", "value": [0.4, 0.7, 0.3, 1]}],
//    "vectors": [{"name": "_Tiling", "value": [1, 1, 0, 0]}],
//    "textures": [{"name": "_MainTex", "texture": {"asset": "Textures/white_circle.png"}}]}}
// The material is built on first use and rebuilt when the stored values change; every
// renderer that refers to the asset shares it.
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/content/data_asset.h"
#include "platform/math/color.h"
#include "platform/render/material.h"
#include "platform/render/texture_asset.h"

namespace platform {

inline void ReflectEnum(EnumBuilder<BlendMode>& e) {
    e.name("BlendMode")
        .value("Opaque", BlendMode::Opaque)
        .value("Alpha", BlendMode::Alpha)
        .value("Additive", BlendMode::Additive);
}
inline void ReflectEnum(EnumBuilder<CullMode>& e) {
    e.name("CullMode")
        .value("Back", CullMode::Back)
        .value("Front", CullMode::Front)
        .value("Off", CullMode::Off);
}

// A material asset's face culling: the shader's own setting unless the asset names one.
enum class MaterialCull { ShaderDefault, Back, Front, Off };
inline void ReflectEnum(EnumBuilder<MaterialCull>& e) {
    e.name("MaterialCull")
        .value("Default", MaterialCull::ShaderDefault)
        .value("Back", MaterialCull::Back)
        .value("Front", MaterialCull::Front)
        .value("Off", MaterialCull::Off);
}

struct MaterialFloatValue {
    KESTREL_RECORD(MaterialFloatValue)
public:
    static void Reflect(TypeBuilder<MaterialFloatValue>& t) {
        t.field("name", &MaterialFloatValue::name);
        t.field("value", &MaterialFloatValue::value);
    }
    std::string name;
    float value = 0.f;
};

struct MaterialColorValue {
    KESTREL_RECORD(MaterialColorValue)
public:
    static void Reflect(TypeBuilder<MaterialColorValue>& t) {
        t.field("name", &MaterialColorValue::name);
        t.field("value", &MaterialColorValue::value);
    }
    std::string name;
    Color value = Color::White();
};

struct MaterialVectorValue {
    KESTREL_RECORD(MaterialVectorValue)
public:
    static void Reflect(TypeBuilder<MaterialVectorValue>& t) {
        t.field("name", &MaterialVectorValue::name);
        t.field("value", &MaterialVectorValue::value);
    }
    std::string name;
    glm::vec4 value{0.f};
};

struct MaterialTextureValue {
    KESTREL_RECORD(MaterialTextureValue)
public:
    static void Reflect(TypeBuilder<MaterialTextureValue>& t) {
        t.field("name", &MaterialTextureValue::name);
        t.field("texture", &MaterialTextureValue::texture);
    }
    std::string name;
    // Empty (or gone) sets no texture: the shader's default stays.
    Ref<TextureAsset> texture;
};

class MaterialAsset : public DataAsset {
    KESTREL_CLASS(MaterialAsset, DataAsset)
public:
    static void Reflect(TypeBuilder<MaterialAsset>& t) {
        t.field("shader", &MaterialAsset::shader);
        t.field("renderOrder", &MaterialAsset::renderOrder);
        t.field("transparent", &MaterialAsset::transparent);
        t.field("cull", &MaterialAsset::cull);
        t.field("floats", &MaterialAsset::floats);
        t.field("colors", &MaterialAsset::colors);
        t.field("vectors", &MaterialAsset::vectors);
        t.field("textures", &MaterialAsset::textures);
    }

    // Name of a built-in shader ("Lit", "Unlit", "JuiceGlass", "Pipe", "Particle"). An
    // unknown name is logged and the lit shader is used.
    std::string shader = "Lit";
    int renderOrder = 0;
    // Alpha-blended, drawn after opaque objects, without depth writes.
    bool transparent = false;
    MaterialCull cull = MaterialCull::ShaderDefault;
    std::vector<MaterialFloatValue> floats;
    std::vector<MaterialColorValue> colors;
    std::vector<MaterialVectorValue> vectors;
    std::vector<MaterialTextureValue> textures;

    // The shared material built from the stored values (never null).
    [[nodiscard]] const std::shared_ptr<Material>& material();

    void onValuesEdited() override { m_material.reset(); }

private:
    std::shared_ptr<Material> m_material;
};

}  // namespace platform
