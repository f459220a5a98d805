#pragma once
// Shader: GLSL source bodies plus the properties a material can set on it, with defaults
// and the fixed-function state it is drawn with. Sources are written once and compile both
// as "#version 330 core" (desktop) and "#version 300 es" (phones): only the header differs.
//
// Vertex inputs: 0 position, 1 normal (particles: corner; UI: rect-local point and half
// size), 2 uv, 3 colour, 4 UI corner radius; meshes are drawn instanced and take the model
// matrix per instance at 4-7, the normal matrix at 8-10. Uniforms set by the device:
// u_ViewProj, u_CameraPos, u_CameraRight, u_CameraUp, u_LightDir (unit,
// towards the light), u_LightColor, u_Ambient, u_Time (seconds), u_Screen (pixels),
// u_Texture (UI only), u_BoundsY (the mesh's lowest and highest y in object space). Property
// uniforms are named as the properties ("_Color").
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/math/color.h"
#include "platform/render/gpu_resource.h"

namespace platform {

class Texture2D;

enum class PropertyKind { Float, Color, Vector, Texture };
using TextureRef = std::shared_ptr<Texture2D>;
// A property value; a null texture means "use the shader's default" (white).
using PropertyValue = std::variant<float, Color, glm::vec4, TextureRef>;

[[nodiscard]] PropertyKind KindOf(const PropertyValue& v);
[[nodiscard]] const char* ToString(PropertyKind k);

struct ShaderProperty {
    std::string name;
    PropertyKind kind;
    PropertyValue defaultValue;
};

enum class BlendMode { Opaque, Alpha, Additive };
enum class CullMode { Back, Front, Off };

struct RenderState {
    BlendMode blend = BlendMode::Opaque;
    CullMode cull = CullMode::Back;
    bool depthTest = true;
    bool depthWrite = true;
};

// Which vertex stream the shader consumes.
enum class ShaderInput { Mesh, Particle, Ui };
enum class ShaderDialect { Glsl330, Essl300 };

// Parts of a mesh shader that a draw may not need. A shader that declares a feature is
// compiled in variants, each with the macro of every feature it keeps defined; the device
// leaves a feature out when it would change nothing on screen, which saves the work per
// pixel (a software rasteriser spends most of a frame there).
enum ShaderFeature : unsigned {
    kFeatureTexture = 1,      // SC_TEXTURE: _MainTex is set (unset samples plain white)
    kFeatureVertexColor = 2,  // SC_VERTEX_COLOR: the mesh has vertex colours (else white)
    kFeatureRim = 4,          // SC_RIM: _RimStrength is not 0
};
constexpr unsigned kAllShaderFeatures = 7;
constexpr int kShaderVariants = 8;  // one per combination of features

class Shader {
public:
    // `features`: the ShaderFeature bits the sources test (their macros); 0 for none.
    Shader(std::string name, ShaderInput input, std::string vertexBody, std::string fragmentBody,
           std::vector<ShaderProperty> properties, RenderState state, unsigned features = 0);

    [[nodiscard]] const std::string& name() const { return m_name; }
    [[nodiscard]] ShaderInput input() const { return m_input; }
    [[nodiscard]] const std::vector<ShaderProperty>& properties() const { return m_properties; }
    [[nodiscard]] const ShaderProperty* FindProperty(std::string_view name) const;
    [[nodiscard]] const RenderState& defaultState() const { return m_state; }

    [[nodiscard]] unsigned features() const { return m_features; }
    // The variant that draws with the features in `wanted`: features the shader does not
    // declare are always in (its sources do not test them).
    [[nodiscard]] unsigned Variant(unsigned wanted) const {
        return (wanted & m_features) | (kAllShaderFeatures & ~m_features);
    }

    // Full source of one stage for a dialect (version header, precision, the macros of
    // the features in `variant`, body).
    [[nodiscard]] std::string VertexSource(ShaderDialect d, unsigned variant = kAllShaderFeatures) const;
    [[nodiscard]] std::string FragmentSource(ShaderDialect d, unsigned variant = kAllShaderFeatures) const;

    // Built-in shaders, made once.
    //  "Lit": soft wrapped diffuse with a rim light. _Color, _MainTex, _RimColor, _RimPower,
    //         _RimStrength.
    //  "Unlit": _Color, _MainTex.
    //  "JuiceGlass": liquid filled to _FillAmount (0..1 of the mesh's height in object
    //         space, bottom to top); the side shows the row of _FillMap for its
    //         height (row 0 at the bottom; a full column spans _FillScale of the height);
    //         back faces show the surface in _BackFaceColor.
    //  "Pipe": _PipeColors column scrolled along uv.y by _Offset (texture heights, any
    //         size: wrapped), times _Color.
    //  "Particle": camera-facing quads in vertex colour times _Color and _MainTex; _Round 1
    //         gives soft discs.
    //  "UI": screen quads, texture times vertex colour, optional rounded corners.
    static const std::shared_ptr<const Shader>& Lit();
    static const std::shared_ptr<const Shader>& Unlit();
    static const std::shared_ptr<const Shader>& JuiceGlass();
    static const std::shared_ptr<const Shader>& Pipe();
    static const std::shared_ptr<const Shader>& Particle();
    static const std::shared_ptr<const Shader>& Ui();
    // A built-in shader by name, or null (and an error logged) when there is none.
    static std::shared_ptr<const Shader> Find(std::string_view name);

    // The graphics copy of one variant, managed by the device that draws it; not for
    // other code.
    GpuSlot& gpu(unsigned variant = kAllShaderFeatures) const { return m_gpu[variant % kShaderVariants]; }

private:
    std::string m_name;
    ShaderInput m_input;
    std::string m_vertex;
    std::string m_fragment;
    std::vector<ShaderProperty> m_properties;
    RenderState m_state;
    unsigned m_features;
    mutable GpuSlot m_gpu[kShaderVariants];
};

}  // namespace platform
