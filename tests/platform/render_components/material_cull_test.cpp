// A material asset keeps its shader's culling unless it names one.
#include <gtest/gtest.h>

#include "platform/render/material_asset.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {
// Adds nothing to the world fixture except a suite name.
class MaterialCulling : public testsupport::WorldFixture {};
}  // namespace

TEST_F(MaterialCulling, ShaderDefaultUnlessTheAssetNamesACullMode) {
    // Both assets use the same shader and differ only in the cull field.
    WriteContent("M/Glass.asset.json", R"({"class": "MaterialAsset", "fields": {"shader": "JuiceGlass"}})");
    WriteContent("M/Front.asset.json", R"({"class": "MaterialAsset", "fields": {"shader": "JuiceGlass", "cull": "Front"}})");
    auto* glass = assets->Load<MaterialAsset>("M/Glass.asset.json");
    auto* front = assets->Load<MaterialAsset>("M/Front.asset.json");
    ASSERT_TRUE(glass && front);
    // Compared with the shader's own default and not with a fixed mode, so the test survives a
    // change of that default.
    EXPECT_EQ(glass->material()->state.cull, Shader::JuiceGlass()->defaultState().cull);
    EXPECT_EQ(front->material()->state.cull, CullMode::Front);
}
