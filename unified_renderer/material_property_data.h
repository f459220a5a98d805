#pragma once
// MaterialPropertyData: one override of one shader property of one renderer: the
// property's name, the material slot it applies to (-1: every slot) and a value of one of
// a few kinds. UnifiedRenderer keeps a list of these and writes them into property blocks.
//
// Kinds are named by `typeName`, with the platform's type names: "System.Single",
// "System.Int32", "System.Boolean", "System.String" (unsupported), and the graphics types
// "Platform.Render.Color", "Platform.Render.Vector4", "Platform.Render.Texture",
// "Platform.Render.Texture2D", which may also be written without their module prefix
// ("Color", "Vector4", ...).
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include <glm/vec4.hpp>

#include "platform/math/color.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/shader.h"
#include "platform/render/texture_asset.h"

// The kind of a property value. Texture2D is the more specific texture type: records of
// that kind come from content or a type override; values given by code are Texture.
enum class MaterialValueKind { Float, Int, Bool, Color, Vector, Texture, Texture2D, String };

// A value of any kind, or none (std::monostate).
using MaterialValue = std::variant<std::monostate, float, int, bool, platform::Color, glm::vec4,
                                   platform::TextureRef, std::string>;

// The full type name of a kind ("System.Single", "Platform.Render.Color", ...).
[[nodiscard]] const std::string& MaterialValueKindName(MaterialValueKind kind);
// The kind of a type name: the name as given, else qualified with "Platform.Render.".
// Throws std::invalid_argument for a name that maps to no kind.
[[nodiscard]] MaterialValueKind ResolveMaterialValueKind(const std::string& typeName);

// The kind of a C++ value type (only for the alternatives of MaterialValue).
template <class T>
constexpr MaterialValueKind KindOfValue() {
    if constexpr (std::is_same_v<T, float>)
        return MaterialValueKind::Float;
    else if constexpr (std::is_same_v<T, int>)
        return MaterialValueKind::Int;
    else if constexpr (std::is_same_v<T, bool>)
        return MaterialValueKind::Bool;
    else if constexpr (std::is_same_v<T, platform::Color>)
        return MaterialValueKind::Color;
    else if constexpr (std::is_same_v<T, glm::vec4>)
        return MaterialValueKind::Vector;
    else if constexpr (std::is_same_v<T, platform::TextureRef>)
        return MaterialValueKind::Texture;
    else if constexpr (std::is_same_v<T, std::string>)
        return MaterialValueKind::String;
    else
        static_assert(!sizeof(T), "not a material value type");
}

class MaterialPropertyData {
    KESTREL_RECORD(MaterialPropertyData)
public:
    static void Reflect(platform::TypeBuilder<MaterialPropertyData>& t) {
        t.field("displayName", &MaterialPropertyData::displayName);
        t.field("internalName", &MaterialPropertyData::internalName);
        t.field("materialName", &MaterialPropertyData::materialName);
        t.field("typeName", &MaterialPropertyData::typeName);
        t.field("materialId", &MaterialPropertyData::materialId);
        t.field("boolValue", &MaterialPropertyData::boolValue);
        t.field("floatValue", &MaterialPropertyData::floatValue);
        t.field("colorValue", &MaterialPropertyData::colorValue);
        t.field("hdrColorValue", &MaterialPropertyData::hdrColorValue);
        t.field("vectorValue", &MaterialPropertyData::vectorValue);
        t.field("textureValue", &MaterialPropertyData::textureAsset);
        t.field("isHdr", &MaterialPropertyData::isHdr);
    }

    MaterialPropertyData() = default;
    // Sets the identifying fields; a present `mValue` is stored as by UpdateValue (a none
    // value leaves the record untyped, all value fields zero).
    MaterialPropertyData(std::string mDisplayName, std::string mInternalName,
                         std::string mMaterialName, int mMaterialId,
                         const MaterialValue& mValue = {});

    [[nodiscard]] const std::string& GetDisplayName() const { return displayName; }
    [[nodiscard]] const std::string& GetMaterialName() const { return materialName; }
    [[nodiscard]] const std::string& GetInternalName() const { return internalName; }
    [[nodiscard]] const std::string& GetTypeName() const { return typeName; }
    [[nodiscard]] int GetMaterialID() const { return materialId; }
    [[nodiscard]] bool GetIsColorHDR() const { return isHdr; }
    // displayName when UnifiedRenderer::UseDisplayPropertyName is set, else internalName.
    [[nodiscard]] const std::string& GetNameForDisplay() const;

    // The kind named by typeName, resolved once and remembered. Throws std::invalid_argument
    // when typeName names no kind (an untyped record included).
    [[nodiscard]] MaterialValueKind GetValueType() const;
    // The value of the record's kind (integer records answer a float; colour records the
    // live colour); none for the string kind.
    [[nodiscard]] MaterialValue GetValue() const;

    // Stores a value: an int becomes a float (and the float kind, whatever the override);
    // otherwise the kind is `typeOverride` or the value's own. typeName is renamed first,
    // then the value is written into its field. An unsupported value logs "Unified
    // Renderer: Unsupported type detected!" and answers false, leaving every value field.
    // A none value without an override throws std::invalid_argument.
    template <class T>
    requires std::is_constructible_v<MaterialValue, T>
    bool UpdateValue(T mValue, std::optional<MaterialValueKind> typeOverride = std::nullopt) {
        return Store(MaterialValue(std::move(mValue)), typeOverride);
    }
    [[deprecated("use the typed UpdateValue")]] bool UpdateValueBoxed(
        const MaterialValue& mValue, std::optional<MaterialValueKind> typeOverride = std::nullopt) {
        return Store(mValue, typeOverride);
    }

    // The texture of a texture record: the one set by code, else the stored asset's, else null.
    [[nodiscard]] platform::TextureRef GetTexture() const {
        if (textureValue) return textureValue;
        if (const platform::TextureAsset* a = textureAsset.get()) return a->texture();
        return nullptr;
    }

    void UpdateMaterialID(int id) { materialId = id; }
    // Switches the live colour field, copying the colour across so it does not change.
    void EnableHDR(bool enabled);

    // Same internalName, materialName and materialId (values and display names ignored).
    [[nodiscard]] bool Equals(const MaterialPropertyData* data) const;
    // Record equality with absent records: two absent are equal, absent and present not.
    [[nodiscard]] static bool AreEqual(const MaterialPropertyData* a,
                                       const MaterialPropertyData* b);
    friend bool operator==(const MaterialPropertyData& a, const MaterialPropertyData& b) {
        return a.Equals(&b);
    }

    // Stored fields were restored: the kind is resolved again on next use.
    void onAfterRestore() { _valueType.reset(); }

    std::string displayName;
    std::string internalName;
    std::string materialName;
    std::string typeName;
    int materialId = 0;
    bool boolValue = false;
    float floatValue = 0.f;
    platform::Color colorValue{0.f, 0.f, 0.f, 0.f};
    platform::Color hdrColorValue{0.f, 0.f, 0.f, 0.f};
    glm::vec4 vectorValue{0.f};
    // A texture given by code; when unset, the stored texture asset's texture is used.
    platform::TextureRef textureValue;
    // The texture asset from content (stored as "textureValue": {"asset": "X.png"}).
    platform::Ref<platform::TextureAsset> textureAsset;
    bool isHdr = false;

private:
    bool Store(const MaterialValue& value, std::optional<MaterialValueKind> typeOverride);
    mutable std::optional<MaterialValueKind> _valueType;
};
