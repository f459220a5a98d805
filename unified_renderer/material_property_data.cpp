/*
 * Turns loosely typed values into typed records and back. A single name table links each kind to
 * its type name; Store picks the kind, renames the record and fills one value field, and GetValue
 * reads the field that the kind selects. The kind is cached beside typeName, so the two have to
 * change together. Colours and textures each have two possible sources, chosen by isHdr and by
 * whether code has set a texture.
 */
#include "unified_renderer/material_property_data.h"

#include <array>
#include <stdexcept>

#include "framework/core/log.h"
#include "unified_renderer/unified_renderer.h"

namespace {
struct KindName {
    MaterialValueKind kind;
    std::string name;
};
// Built on first use, so it also works for records made during static initialisation. A kind
// without a row here would get an empty name and could not be resolved again.
const std::array<KindName, 8>& KindNames() {
    static const std::array<KindName, 8> names{{
        {MaterialValueKind::Float, "System.Single"},
        {MaterialValueKind::Int, "System.Int32"},
        {MaterialValueKind::Bool, "System.Boolean"},
        {MaterialValueKind::Color, "Platform.Render.Color"},
        {MaterialValueKind::Vector, "Platform.Render.Vector4"},
        {MaterialValueKind::Texture, "Platform.Render.Texture"},
        {MaterialValueKind::Texture2D, "Platform.Render.Texture2D"},
        {MaterialValueKind::String, "System.String"},
    }};
    return names;
}
// The pointer leads into the static table and stays valid; null means that no row has this exact
// name.
const MaterialValueKind* FindKind(const std::string& name) {
    for (const auto& k : KindNames())
        if (k.name == name) return &k.kind;
    return nullptr;
}
// Gives MaterialValueKindName something lasting to return by reference when no row matches.
const std::string kEmpty;
}  // namespace

const std::string& MaterialValueKindName(MaterialValueKind kind) {
    for (const auto& k : KindNames())
        if (k.kind == kind) return k.name;
    return kEmpty;
}

// "Color" misses as given, then matches as "Platform.Render.Color". "Single" fails both ways and
// throws, since the prefix tried is not "System.", and so does an empty name.
MaterialValueKind ResolveMaterialValueKind(const std::string& typeName) {
    if (const MaterialValueKind* k = FindKind(typeName)) return *k;
    if (const MaterialValueKind* k = FindKind("Platform.Render." + typeName)) return *k;
    throw std::invalid_argument("Unified Renderer: unknown value type '" + typeName + "'");
}

MaterialPropertyData::MaterialPropertyData(std::string mDisplayName, std::string mInternalName,
                                           std::string mMaterialName, int mMaterialId,
                                           const MaterialValue& mValue)
    : displayName(std::move(mDisplayName)),
      internalName(std::move(mInternalName)),
      materialName(std::move(mMaterialName)),
      materialId(mMaterialId) {
    // The check keeps a none value away from Store, which would throw for it. isHdr is still false
    // here, so a colour lands in colorValue.
    if (!std::holds_alternative<std::monostate>(mValue)) Store(mValue, std::nullopt);
}

const std::string& MaterialPropertyData::GetNameForDisplay() const {
    return UnifiedRenderer::UseDisplayPropertyName ? displayName : internalName;
}

// After the first call typeName is no longer consulted. Code that assigns it directly has to call
// onAfterRestore, or the old kind keeps being answered.
MaterialValueKind MaterialPropertyData::GetValueType() const {
    if (!_valueType) _valueType = ResolveMaterialValueKind(typeName);
    return *_valueType;
}

MaterialValue MaterialPropertyData::GetValue() const {
    switch (GetValueType()) {
        case MaterialValueKind::Float:
        case MaterialValueKind::Int:
            return floatValue;
        case MaterialValueKind::Bool:
            return boolValue;
        case MaterialValueKind::Color:
            return isHdr ? hdrColorValue : colorValue;
        case MaterialValueKind::Vector:
            return vectorValue;
        case MaterialValueKind::Texture:
        case MaterialValueKind::Texture2D:
            return GetTexture();
        case MaterialValueKind::String:
            break;
    }
    return std::monostate{};
}

// The kind sets the record's type, but for numbers, colours, vectors and bools the field written
// follows the value actually held. A float stored with a Color override goes to floatValue while
// GetValue answers the colour, so an override should agree with its value.
bool MaterialPropertyData::Store(const MaterialValue& value,
                                 std::optional<MaterialValueKind> typeOverride) {
    MaterialValueKind kind;
    // Tested before the override, so storing 3 with an Int override still gives a "System.Single"
    // record holding 3.0.
    if (std::holds_alternative<int>(value)) {
        kind = MaterialValueKind::Float;
    } else if (typeOverride) {
        kind = *typeOverride;
    } else {
        if (std::holds_alternative<std::monostate>(value))
            throw std::invalid_argument("Unified Renderer: a missing value cannot be typed ('" +
                                        internalName + "')");
        kind = std::visit(
            []<class V>(const V&) {
                // Never taken at run time, because a none value has thrown above. It is needed to
                // compile: KindOfValue rejects std::monostate with a static_assert.
                if constexpr (std::is_same_v<V, std::monostate>)
                    return MaterialValueKind::String;
                else
                    return KindOfValue<V>();
            },
            value);
    }
    // The type is renamed before the value is looked at, so even a rejected value renames it.
    typeName = MaterialValueKindName(kind);
    // Set with typeName so that GetValueType cannot answer the previous kind.
    _valueType = kind;

    if (const int* i = std::get_if<int>(&value)) {
        floatValue = static_cast<float>(*i);
        return true;
    }
    if (const float* f = std::get_if<float>(&value)) {
        floatValue = *f;
        return true;
    }
    if (const platform::Color* c = std::get_if<platform::Color>(&value)) {
        (isHdr ? hdrColorValue : colorValue) = *c;
        return true;
    }
    if (const glm::vec4* v = std::get_if<glm::vec4>(&value)) {
        vectorValue = *v;
        return true;
    }
    if (const bool* b = std::get_if<bool>(&value)) {
        boolValue = *b;
        return true;
    }
    // What gets here is a texture, a string, or a none value with an override. With a texture
    // kind, anything but a TextureRef stores null, and as the asset is dropped too, GetTexture
    // then answers null.
    if (kind == MaterialValueKind::Texture || kind == MaterialValueKind::Texture2D) {
        const platform::TextureRef* t = std::get_if<platform::TextureRef>(&value);
        textureValue = t ? *t : nullptr;
        textureAsset = nullptr;  // a value from code replaces the one from content
        return true;
    }
    LogError("Unified Renderer: Unsupported type detected!");
    return false;
}

void MaterialPropertyData::EnableHDR(bool enabled) {
    isHdr = enabled;
    if (enabled)
        hdrColorValue = colorValue;
    else
        colorValue = hdrColorValue;
}

// A null argument is simply unequal.
bool MaterialPropertyData::Equals(const MaterialPropertyData* data) const {
    return data && data->internalName == internalName && data->materialName == materialName &&
           data->materialId == materialId;
}

bool MaterialPropertyData::AreEqual(const MaterialPropertyData* a, const MaterialPropertyData* b) {
    if (!a || !b) return a == b;
    return a->Equals(b);
}
