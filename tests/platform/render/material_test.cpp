/*
 * Checks how a draw's property values are chosen and stored, without a window or GL context. A
 * value is looked up in the property block first, then in the material, then in the shader's
 * defaults, and a value of an unsuitable kind is passed over as if it were not set. The table of
 * cases drives ResolveProperty through these layers; the other tests cover the storage behind
 * blocks and materials, the fallback for a missing shader, and the properties and source headers
 * of the built-in shaders.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/log/log.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"
#include "tests/support/alloc_counter.h"

using namespace platform;

namespace {

// One row of the precedence table. An empty optional leaves that layer unset, which is different
// from setting it to a value of the wrong kind.
struct PrecedenceCase {
    std::string name;
    std::optional<PropertyValue> materialValue;  // none: left at the shader default
    std::optional<PropertyValue> blockValue;     // none: not in the block
    PropertyValue expected;
};
// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
inline void PrintTo(const PrecedenceCase& c, std::ostream* os) { *os << c.name; }

class PropertyPrecedence : public ::testing::TestWithParam<PrecedenceCase> {};

// "_Color" of the lit shader (default white) and "_RimPower" (default 3).
TEST_P(PropertyPrecedence, BlockThenMaterialThenShaderDefault) {
    const auto& c = GetParam();
    // The expected value picks the property under test: a float means _RimPower, while a colour or
    // a vector means _Color.
    const bool isColor = KindOf(c.expected) != PropertyKind::Float;
    const char* prop = isColor ? "_Color" : "_RimPower";
    Material m(Shader::Lit());
    if (c.materialValue) m.Set(prop, *c.materialValue);
    MaterialPropertyBlock block;
    if (c.blockValue) block.Set(prop, *c.blockValue);
    const ShaderProperty* sp = m.shader().FindProperty(prop);
    ASSERT_NE(sp, nullptr);
    const PropertyValue& got = ResolveProperty(*sp, m, &block);
    // A colour may be held as Color or as vec4, and std::get throws for the alternative not held,
    // so both sides are brought to vec4 before comparing.
    if (isColor) {
        const glm::vec4 want = std::holds_alternative<Color>(c.expected)
                                   ? std::get<Color>(c.expected).ToVec4()
                                   : std::get<glm::vec4>(c.expected);
        const glm::vec4 have = std::holds_alternative<Color>(got) ? std::get<Color>(got).ToVec4()
                                                                  : std::get<glm::vec4>(got);
        EXPECT_EQ(have, want);
    } else {
        EXPECT_EQ(std::get<float>(got), std::get<float>(c.expected));
    }
}

const Color kRed(1.f, 0.f, 0.f), kBlue(0.f, 0.f, 1.f);
// In the two wrong-kind cases a float is set on _Color: 2 in the block falls through to the
// material's red, and 5 in the material falls through to the default white. VectorServesAColour
// shows that a vec4 is not a wrong kind for a colour.
INSTANTIATE_TEST_SUITE_P(
    Render, PropertyPrecedence,
    ::testing::Values(PrecedenceCase{"ShaderDefault", std::nullopt, std::nullopt, Color::White()},
                      PrecedenceCase{"MaterialOverDefault", kRed, std::nullopt, kRed},
                      PrecedenceCase{"BlockOverMaterial", kRed, kBlue, kBlue},
                      PrecedenceCase{"BlockOverDefault", std::nullopt, kBlue, kBlue},
                      PrecedenceCase{"VectorServesAColour", kRed, glm::vec4(0.f, 1.f, 0.f, 1.f),
                                     glm::vec4(0.f, 1.f, 0.f, 1.f)},
                      PrecedenceCase{"WrongKindInBlockIsSkipped", kRed, 2.f, kRed},
                      PrecedenceCase{"WrongKindInMaterialIsSkipped", 5.f, std::nullopt,
                                     Color::White()},
                      PrecedenceCase{"FloatBlockOverMaterial", 8.f, 1.5f, 1.5f},
                      PrecedenceCase{"FloatMaterialOverDefault", 8.f, std::nullopt, 8.f},
                      PrecedenceCase{"FloatDefault", std::nullopt, std::nullopt, 3.f}),
    [](const auto& i) { return i.param.name; });

TEST(RenderPropertyBlock, OverridesOneRendererWithoutTouchingTheSharedMaterial) {
    Material shared(Shader::Lit());
    shared.SetColor("_Color", kRed);
    // slot0 stays empty and must resolve just like a null block, to the material's red.
    MaterialPropertyBlock slot0, slot1;
    slot1.SetColor("_Color", kBlue);
    const ShaderProperty& color = *shared.shader().FindProperty("_Color");
    EXPECT_EQ(std::get<Color>(ResolveProperty(color, shared, &slot0)), kRed);
    EXPECT_EQ(std::get<Color>(ResolveProperty(color, shared, &slot1)), kBlue);
    EXPECT_EQ(std::get<Color>(ResolveProperty(color, shared, nullptr)), kRed);
    EXPECT_EQ(shared.GetColor("_Color"), kRed);
}

TEST(RenderPropertyBlock, NullTextureMeansNotOverridden) {
    Material m(Shader::JuiceGlass());
    auto column = std::make_shared<Texture2D>(1, 10, FilterMode::Point, WrapMode::Clamp);
    m.SetTexture("_FillMap", column);
    MaterialPropertyBlock block;
    // The name is set but holds no texture, so the lookup has to go on to the material's column.
    block.SetTexture("_FillMap", nullptr);
    const PropertyValue& v = ResolveProperty(*m.shader().FindProperty("_FillMap"), m, &block);
    EXPECT_EQ(std::get<TextureRef>(v), column);
}

TEST(RenderPropertyBlock, SetReplacesClearEmptiesAndRemoveKeepsOrder) {
    MaterialPropertyBlock b;
    b.SetFloat("_A", 1.f);
    b.SetFloat("_B", 2.f);
    b.SetFloat("_C", 3.f);
    // Setting an existing name replaces its value where it stands, so the count stays at 3 and _A
    // stays first.
    b.SetFloat("_A", 4.f);
    EXPECT_EQ(b.table().Count(), 3u);
    EXPECT_EQ(b.GetFloat("_A"), 4.f);
    EXPECT_EQ(b.GetFloat("_Missing", -1.f), -1.f);
    EXPECT_EQ(b.GetColor("_A", kRed), kRed) << "a float is not a colour";
    // A copy, so removing _B here leaves the block's own table as it was. A second removal finds
    // nothing and returns false.
    PropertyTable t = b.table();
    EXPECT_TRUE(t.Remove("_B"));
    EXPECT_FALSE(t.Remove("_B"));
    ASSERT_EQ(t.Count(), 2u);
    EXPECT_EQ(t.NameAt(0), "_A");
    EXPECT_EQ(t.NameAt(1), "_C");
    b.Clear();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_FALSE(b.Has("_A"));
}

// Rebuilding a block every frame (as property overrides do on each set) reuses storage.
TEST(RenderPropertyBlock, RefillingAfterClearDoesNotAllocate) {
    MaterialPropertyBlock b;
    auto tex = std::make_shared<Texture2D>(1, 4);
    auto fill = [&] {
        b.SetTexture("_FillMap", tex);
        b.SetFloat("_FillAmount", 0.5f);
        b.SetColor("_BackFaceColor", kRed);
    };
    // The first fill may allocate and is done before counting starts. From then on Clear has to
    // keep the storage, or the ten refills would allocate again.
    fill();
    testsupport::AllocationScope scope;
    for (int i = 0; i < 10; ++i) {
        b.Clear();
        fill();
    }
    EXPECT_EQ(scope.Count(), 0u);
}

TEST(RenderMaterial, StartsFromShaderDefaultsAndReadsTypedValues) {
    Material m(Shader::JuiceGlass(), "glass");
    EXPECT_EQ(m.GetFloat("_FillAmount"), 0.f);
    EXPECT_TRUE(m.HasProperty("_BackFaceColor"));
    EXPECT_EQ(m.state.cull, CullMode::Off);
    m.SetFloat("_FillAmount", 2.9f);
    // The conversion cuts off the fraction: 2.9 becomes 2, not 3.
    EXPECT_EQ(m.GetInt("_FillAmount"), 2);
    // A float cannot be read as a colour, so the getter gives its fallback, whereas the vector
    // below converts component by component.
    EXPECT_EQ(m.GetColor("_FillAmount"), Color::Clear());
    m.SetVector("_V", glm::vec4(1.f, 2.f, 3.f, 4.f));
    EXPECT_EQ(m.GetColor("_V"), Color(1.f, 2.f, 3.f, 4.f));
    EXPECT_EQ(m.GetTexture("_FillMap"), nullptr);
}

TEST(RenderMaterial, MissingShaderIsLoggedAndFallsBackToLit) {
    LogCapture log;
    EXPECT_EQ(Shader::Find("Toon"), nullptr);
    Material m(Shader::Find("Toon"), "toon");
    EXPECT_EQ(m.shader().name(), "Lit");
    // Find runs twice above, once alone and once for the material, so its error is logged twice;
    // the material adds one of its own.
    EXPECT_EQ(log.Count(LogLevel::Error, "render: shader: no shader named \"Toon\""), 2);
    EXPECT_EQ(log.Count(LogLevel::Error, "render: material toon: no shader"), 1);
}

TEST(RenderShader, BuiltInsOfferTheirPropertiesAndBothDialects) {
    for (const char* name : {"Lit", "Unlit", "JuiceGlass", "Pipe", "Particle", "UI"}) {
        auto s = Shader::Find(name);
        ASSERT_NE(s, nullptr) << name;
        // rfind with position 0 can only match at the start, so this is a prefix test. GLSL wants
        // the version directive before any other code.
        EXPECT_EQ(s->VertexSource(ShaderDialect::Glsl330).rfind("#version 330 core\n", 0), 0u);
        EXPECT_EQ(s->FragmentSource(ShaderDialect::Essl300).rfind("#version 300 es\n", 0), 0u);
    }
    const auto& juice = *Shader::JuiceGlass();
    EXPECT_EQ(juice.FindProperty("_FillMap")->kind, PropertyKind::Texture);
    EXPECT_EQ(juice.FindProperty("_FillAmount")->kind, PropertyKind::Float);
    EXPECT_EQ(juice.FindProperty("_BackFaceColor")->kind, PropertyKind::Color);
    EXPECT_EQ(Shader::Pipe()->FindProperty("_PipeColors")->kind, PropertyKind::Texture);
    EXPECT_EQ(Shader::Pipe()->FindProperty("_Offset")->kind, PropertyKind::Float);
    EXPECT_EQ(Shader::Lit()->FindProperty("_Color")->kind, PropertyKind::Color);
}

}  // namespace
