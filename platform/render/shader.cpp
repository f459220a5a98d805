/*
 * Holds the GLSL bodies of the built-in shaders and joins them into complete stage sources on
 * request. The bodies carry no version line: VertexSource and FragmentSource put the dialect
 * header first, then the feature macros, then the body, so one text serves both dialects. Mesh
 * fragment stages are themselves joined from shared chunks, with declarations ahead of the code
 * that reads them. Each built-in is made on the first call of its getter and lives until the
 * program ends; Find reaches the same objects through their stored names.
 */
#include "platform/render/shader.h"

#include "platform/log/log.h"
#include "platform/render/texture.h"

namespace platform {

// The index follows the order of the alternatives in PropertyValue (float, Color, glm::vec4,
// TextureRef), so reordering that variant without this switch would return wrong kinds and still
// compile.
PropertyKind KindOf(const PropertyValue& v) {
    switch (v.index()) {
        case 0:
            return PropertyKind::Float;
        case 1:
            return PropertyKind::Color;
        case 2:
            return PropertyKind::Vector;
        default:
            return PropertyKind::Texture;
    }
}

const char* ToString(PropertyKind k) {
    switch (k) {
        case PropertyKind::Float:
            return "float";
        case PropertyKind::Color:
            return "colour";
        case PropertyKind::Vector:
            return "vector";
        case PropertyKind::Texture:
            return "texture";
    }
    // Reached only by a value outside the enumerators, such as a cast integer. With no default
    // case above, compilers can warn when a new kind is left out.
    return "?";
}

// Feature bits outside kAllShaderFeatures are dropped, so Variant and Defines work on known bits
// alone: 12 is stored as 4.
Shader::Shader(std::string name, ShaderInput input, std::string vertexBody,
               std::string fragmentBody, std::vector<ShaderProperty> properties, RenderState state,
               unsigned features)
    : m_name(std::move(name)),
      m_input(input),
      m_vertex(std::move(vertexBody)),
      m_fragment(std::move(fragmentBody)),
      m_properties(std::move(properties)),
      m_state(state),
      m_features(features & kAllShaderFeatures) {}

// Scans in declaration order, so the first of two equal names wins. The pointer leads into this
// shader's own list and must not outlive the shader.
const ShaderProperty* Shader::FindProperty(std::string_view name) const {
    for (const auto& p : m_properties)
        if (p.name == name) return &p;
    return nullptr;
}

namespace {

// GLSL wants the version directive ahead of all other code, so this must stay the first piece of a
// source. The ES fragment stage has no default float precision and would not compile without the
// precision line.
const char* Header(ShaderDialect d) {
    return d == ShaderDialect::Glsl330
               ? "#version 330 core\n"
               : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

// Vertex stage shared by every mesh shader; meshes are drawn instanced, the model and
// normal matrices coming per instance.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec4 a_Color;
layout(location = 4) in mat4 a_Model;
layout(location = 8) in mat3 a_NormalMatrix;
uniform mat4 u_ViewProj;
out vec3 v_WorldPos;
out vec3 v_Normal;
out vec2 v_UV;
out vec4 v_Color;
out vec3 v_LocalPos;
void main() {
    vec4 world = a_Model * vec4(a_Position, 1.0);
    v_WorldPos = world.xyz;
    v_Normal = a_NormalMatrix * a_Normal;
    v_UV = a_UV;
    v_Color = a_Color;
    v_LocalPos = a_Position;
    gl_Position = u_ViewProj * world;
}
)";

// Inputs and lighting shared by the lit mesh fragment stages: wrapped ("half") Lambert,
// squared so the dark side falls off softly, plus a view-dependent rim.
constexpr const char* kLitCommon = R"(
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec2 v_UV;
in vec4 v_Color;
in vec3 v_LocalPos;
uniform vec3 u_CameraPos;
uniform vec3 u_LightDir;
uniform vec4 u_LightColor;
uniform vec4 u_Ambient;
layout(location = 0) out vec4 o_Color;
vec3 SurfaceNormal() {
    vec3 n = normalize(v_Normal);
    return gl_FrontFacing ? n : -n;
}
vec3 Diffuse(vec3 albedo, vec3 n) {
    float wrap = dot(n, u_LightDir) * 0.5 + 0.5;
    return albedo * (u_Ambient.rgb + u_LightColor.rgb * (wrap * wrap));
}
vec3 Rim(vec3 n, vec3 rimColor, float rimPower, float rimStrength) {
    vec3 v = normalize(u_CameraPos - v_WorldPos);
    return rimColor * (pow(1.0 - clamp(dot(n, v), 0.0, 1.0), rimPower) * rimStrength);
}
vec3 Shade(vec3 albedo, vec3 n, vec3 rimColor, float rimPower, float rimStrength) {
    return Diffuse(albedo, n) + Rim(n, rimColor, rimPower, rimStrength);
}
)";

// _Color times the texture and the vertex colour, where the variant keeps them; needs the
// v_UV and v_Color inputs.
constexpr const char* kAlbedo = R"(
uniform vec4 _Color;
uniform sampler2D _MainTex;
vec4 Albedo() {
    vec4 albedo = _Color;
#ifdef SC_TEXTURE
    albedo *= texture(_MainTex, v_UV);
#endif
#ifdef SC_VERTEX_COLOR
    albedo *= v_Color;
#endif
    return albedo;
}
)";

// Goes after kLitCommon and kAlbedo, whose functions it calls. The rim is added after the diffuse
// term, so a dark albedo does not dim it, and alpha comes from the albedo alone.
constexpr const char* kLitFragment = R"(
uniform vec4 _RimColor;
uniform float _RimPower;
uniform float _RimStrength;
void main() {
    vec4 albedo = Albedo();
    vec3 n = SurfaceNormal();
    vec3 c = Diffuse(albedo.rgb, n);
#ifdef SC_RIM
    c += Rim(n, _RimColor.rgb, _RimPower, _RimStrength);
#endif
    o_Color = vec4(c, albedo.a);
}
)";

// Declares just the inputs that Albedo() reads. The other outputs of kMeshVertex go unread, which
// GLSL allows.
constexpr const char* kUnlitInputs = R"(
in vec2 v_UV;
in vec4 v_Color;
layout(location = 0) out vec4 o_Color;
)";

constexpr const char* kUnlitFragment = R"(
void main() {
    o_Color = Albedo();
}
)";

// h runs from 0 at the mesh's lowest y to 1 at its highest: with bounds -1 and 1, a point at y 0
// has h 0.5 and is dropped when _FillAmount is 0.4. The separate test for an amount of 0 is needed
// because h is also 0 at the very bottom and would pass. With _FillScale 0.9, h 0.45 reads row
// 0.5. The cap of 0.9999 keeps the row below 1, where a repeating texture would start again at the
// bottom. Both 1e-5 floors prevent a division by zero.
constexpr const char* kJuiceFragment = R"(
uniform sampler2D _FillMap;
uniform float _FillAmount;
uniform vec4 _BackFaceColor;
uniform float _FillScale;
uniform vec2 u_BoundsY;
void main() {
    float h = (v_LocalPos.y - u_BoundsY.x) / max(u_BoundsY.y - u_BoundsY.x, 1e-5);
    if (_FillAmount <= 0.0 || h > _FillAmount) discard;
    if (!gl_FrontFacing) {
        // Seen through the open top: the liquid's surface, flat with a little light.
        float lit = 0.8 + 0.2 * clamp(u_LightDir.y, 0.0, 1.0);
        o_Color = vec4(_BackFaceColor.rgb * lit, 1.0);
        return;
    }
    float row = clamp(h / max(_FillScale, 1e-5), 0.0, 0.9999);
    vec4 juice = texture(_FillMap, vec2(0.5, row));
    o_Color = vec4(Shade(juice.rgb, SurfaceNormal(), vec3(1.0), 3.0, 0.25), 1.0);
}
)";

// With _Offset 2.25 and uv.y 0.5 the row is fract(0.25 - 0.5) = 0.75, since fract of a negative
// number still lands in 0..1. The offset is added and uv.y subtracted, so a growing offset moves
// the colours towards higher uv.y. The x of 0.5 reads the middle of the column.
constexpr const char* kPipeFragment = R"(
uniform sampler2D _PipeColors;
uniform float _Offset;
uniform vec4 _Color;
void main() {
    // The offset grows without bound; wrap it before use so the column repeats.
    float v = fract(fract(_Offset) - v_UV.y);
    vec4 c = texture(_PipeColors, vec2(0.5, v)) * _Color;
    o_Color = vec4(Shade(c.rgb, SurfaceNormal(), vec3(1.0), 3.0, 0.2), c.a);
}
)";

// a_Corner.xy is an offset along the camera's right and up axes and a_Corner.z scales it, so the
// quad is spread here and not on the CPU: corner (0.5, 0.5) with scale 2 moves the vertex one unit
// right and one up from a_Center.
constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec3 a_Center;
layout(location = 1) in vec3 a_Corner;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec4 a_Color;
uniform mat4 u_ViewProj;
uniform vec3 u_CameraRight;
uniform vec3 u_CameraUp;
out vec2 v_UV;
out vec4 v_Color;
void main() {
    vec3 p = a_Center + (u_CameraRight * a_Corner.x + u_CameraUp * a_Corner.y) * a_Corner.z;
    v_UV = a_UV;
    v_Color = a_Color;
    gl_Position = u_ViewProj * vec4(p, 1.0);
}
)";

// _Round works as a switch at 0.5. d is 0 at the middle of the uv square and 1 at the middle of
// its sides; alpha is untouched up to 0.8 and reaches 0 at 1. At uv (0.95, 0.5), d is 0.9 and
// alpha is halved; the square's corners, with d about 1.41, are discarded.
constexpr const char* kParticleFragment = R"(
in vec2 v_UV;
in vec4 v_Color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _Round;
layout(location = 0) out vec4 o_Color;
void main() {
    vec4 c = v_Color * _Color * texture(_MainTex, v_UV);
    if (_Round > 0.5) {
        float d = length(v_UV * 2.0 - 1.0);
        c.a *= 1.0 - smoothstep(0.8, 1.0, d);
    }
    if (c.a <= 0.0) discard;
    o_Color = c;
}
)";

// Pixel positions map to clip space without a flip, so y grows upwards from the bottom left: on an
// 800 x 600 screen (0, 0) becomes (-1, -1) and (400, 300) the centre. u_Screen must not be 0 in
// either axis.
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 a_Position;
layout(location = 1) in vec4 a_Rect;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec4 a_Color;
layout(location = 4) in float a_Radius;
uniform vec2 u_Screen;
out vec4 v_Rect;
out vec2 v_UV;
out vec4 v_Color;
out float v_Radius;
void main() {
    v_Rect = a_Rect;
    v_UV = a_UV;
    v_Color = a_Color;
    v_Radius = a_Radius;
    gl_Position = vec4(a_Position / u_Screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// v_Rect holds the point relative to the rectangle's centre and then the half size. For half size
// (50, 20) and radius 10, the point (50, 0) has d 0 and keeps half its alpha, while the corner
// (50, 20) has d about 4.1 and is discarded. Radius 0 skips the whole step and leaves the edges
// hard.
constexpr const char* kUiFragment = R"(
in vec4 v_Rect;
in vec2 v_UV;
in vec4 v_Color;
in float v_Radius;
uniform sampler2D u_Texture;
layout(location = 0) out vec4 o_Color;
void main() {
    vec4 c = texture(u_Texture, v_UV) * v_Color;
    if (v_Radius > 0.0) {
        // Signed distance to the rounded rectangle, in pixels; one pixel of antialiasing.
        vec2 q = abs(v_Rect.xy) - (v_Rect.zw - vec2(v_Radius));
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - v_Radius;
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
    if (c.a <= 0.0) discard;
    o_Color = c;
}
)";

// The strings are taken by value and moved on, so a body joined at the call is not copied again.
// Leaving out the features gives 0, and Variant then answers 7 whatever is wanted.
std::shared_ptr<const Shader> MakeShared(std::string name, ShaderInput input, std::string vs,
                                         std::string fs, std::vector<ShaderProperty> props,
                                         RenderState st, unsigned features = 0) {
    return std::make_shared<const Shader>(std::move(name), input, std::move(vs), std::move(fs),
                                          std::move(props), st, features);
}

// A typed null, so that the default selects the texture alternative of PropertyValue and KindOf
// agrees with the kind declared beside it.
const TextureRef kNoTexture{};

}  // namespace

namespace {
// A macro needs its bit in both masks, because Variant sets the bits a shader does not declare.
// For Unlit, Variant(1) is 5, and only SC_TEXTURE comes out.
std::string Defines(unsigned features, unsigned variant) {
    std::string out;
    if (features & variant & kFeatureTexture) out += "#define SC_TEXTURE\n";
    if (features & variant & kFeatureVertexColor) out += "#define SC_VERTEX_COLOR\n";
    if (features & variant & kFeatureRim) out += "#define SC_RIM\n";
    return out;
}
}  // namespace

// kMeshVertex tests none of the macros, so its outputs stay the same in every variant.
std::string Shader::VertexSource(ShaderDialect d, unsigned variant) const {
    return Header(d) + Defines(m_features, variant) + m_vertex;
}
std::string Shader::FragmentSource(ShaderDialect d, unsigned variant) const {
    return Header(d) + Defines(m_features, variant) + m_fragment;
}

// The chunk order matters: kAlbedo reads inputs declared in kLitCommon, and kLitFragment calls
// functions from both. The empty state means opaque, back faces culled, depth tested and written.
const std::shared_ptr<const Shader>& Shader::Lit() {
    static const auto s =
        MakeShared("Lit", ShaderInput::Mesh, kMeshVertex,
                   std::string(kLitCommon) + kAlbedo + kLitFragment,
                   {{"_Color", PropertyKind::Color, Color::White()},
                    {"_MainTex", PropertyKind::Texture, kNoTexture},
                    {"_RimColor", PropertyKind::Color, Color(1.f, 1.f, 1.f, 1.f)},
                    {"_RimPower", PropertyKind::Float, 3.f},
                    {"_RimStrength", PropertyKind::Float, 0.35f}},
                   {}, kFeatureTexture | kFeatureVertexColor | kFeatureRim);
    return s;
}

// The rim feature is left out because these sources never test SC_RIM; asking for it or not then
// gives the same variant instead of two equal programs.
const std::shared_ptr<const Shader>& Shader::Unlit() {
    static const auto s = MakeShared("Unlit", ShaderInput::Mesh, kMeshVertex,
                                     std::string(kUnlitInputs) + kAlbedo + kUnlitFragment,
                                     {{"_Color", PropertyKind::Color, Color::White()},
                                      {"_MainTex", PropertyKind::Texture, kNoTexture}},
                                     {}, kFeatureTexture | kFeatureVertexColor);
    return s;
}

// Culling must stay off, since the fragment stage draws the liquid's surface on the back faces.
// The default _FillAmount of 0 discards every fragment, so nothing shows until a material sets it.
const std::shared_ptr<const Shader>& Shader::JuiceGlass() {
    static const auto s = MakeShared("JuiceGlass", ShaderInput::Mesh, kMeshVertex,
                                     std::string(kLitCommon) + kJuiceFragment,
                                     {{"_FillMap", PropertyKind::Texture, kNoTexture},
                                      {"_FillAmount", PropertyKind::Float, 0.f},
                                      {"_BackFaceColor", PropertyKind::Color, Color::White()},
                                      {"_FillScale", PropertyKind::Float, 0.9f}},
                                     {BlendMode::Opaque, CullMode::Off, true, true});
    return s;
}

// Declares no features, as its fragment stage samples _PipeColors unconditionally.
const std::shared_ptr<const Shader>& Shader::Pipe() {
    static const auto s =
        MakeShared("Pipe", ShaderInput::Mesh, kMeshVertex, std::string(kLitCommon) + kPipeFragment,
                   {{"_PipeColors", PropertyKind::Texture, kNoTexture},
                    {"_Offset", PropertyKind::Float, 0.f},
                    {"_Color", PropertyKind::Color, Color::White()}},
                   {});
    return s;
}

// Depth is tested but not written: solid objects already drawn in front hide particles, while
// blended particles do not cut each other out.
const std::shared_ptr<const Shader>& Shader::Particle() {
    static const auto s =
        MakeShared("Particle", ShaderInput::Particle, kParticleVertex, kParticleFragment,
                   {{"_Color", PropertyKind::Color, Color::White()},
                    {"_MainTex", PropertyKind::Texture, kNoTexture},
                    {"_Round", PropertyKind::Float, 1.f}},
                   {BlendMode::Alpha, CullMode::Off, true, false});
    return s;
}

// Has no properties to set; its texture arrives through u_Texture. Without a depth test, what is
// drawn later covers what came before.
const std::shared_ptr<const Shader>& Shader::Ui() {
    static const auto s = MakeShared("UI", ShaderInput::Ui, kUiVertex, kUiFragment, {},
                                     {BlendMode::Alpha, CullMode::Off, false, false});
    return s;
}

// Compares exact stored names, so "UI" is found and "Ui" is not. The getters run in turn, which
// makes each shader up to the match, or all of them on a miss. A new built-in must be added to
// this list to be found.
std::shared_ptr<const Shader> Shader::Find(std::string_view name) {
    using Getter = const std::shared_ptr<const Shader>& (*)();
    for (Getter get : {&Shader::Lit, &Shader::Unlit, &Shader::JuiceGlass, &Shader::Pipe,
                       &Shader::Particle, &Shader::Ui})
        if (get()->name() == name) return get();
    LogErr("render: shader: no shader named \"" + std::string(name) + "\"");
    return nullptr;
}

}  // namespace platform
