#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/log/log.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_primitives.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "tests/support/alloc_counter.h"

using namespace platform;

namespace {

// Records the order of what the renderer asks for.
class RecordingDevice final : public GraphicsDevice {
public:
    bool IsHeadless() const override { return true; }
    std::string Description() const override { return "recording"; }
    glm::ivec2 FramebufferSize() const override { return {200, 100}; }
    void BeginFrame(const FrameConstants& f) override {
        calls.push_back("begin");
        frame = f;
    }
    void DrawMesh(const Mesh&, int sub, const Material& m, const MaterialPropertyBlock* b,
                  const glm::mat4&) override {
        calls.push_back(m.name + "/" + std::to_string(sub) + (b ? "+block" : ""));
    }
    void DrawParticles(std::span<const Particle> p, const Material& m) override {
        calls.push_back(m.name + " x" + std::to_string(p.size()));
    }
    void DrawUi(std::span<const UiQuad> q) override {
        calls.push_back("ui x" + std::to_string(q.size()));
    }
    bool ReadPixels(std::vector<std::uint8_t>& rgba, glm::ivec2& size) override {
        size = {0, 0};
        rgba.clear();
        return false;
    }
    std::vector<std::string> calls;
    FrameConstants frame;
};

glm::mat4 At(float z) {
    return glm::translate(glm::mat4(1.f), glm::vec3(0.f, 0.f, z));
}

class RendererOrder : public ::testing::Test {
protected:
    Material Transparent(const char* name) {
        Material m(Shader::Unlit(), name);
        m.state.blend = BlendMode::Alpha;
        return m;
    }
    RecordingDevice device;
    Renderer renderer{device};
    Mesh box{MakeBox()};
    Mesh piece{MakeHemisphere()};
    DrawList list;
    CameraView camera;  // at the origin looking down +z
};

TEST_F(RendererOrder, OpaqueThenTransparentFarToNearThenUi) {
    Material opaque(Shader::Lit(), "opaque");
    Material nearGlass = Transparent("near"), farGlass = Transparent("far");
    Material sparks(Shader::Particle(), "sparks");
    const Particle mid[2] = {{{0.f, 0.f, 6.f}}, {{0.f, 0.f, 6.f}}};
    list.AddUiQuad({});
    list.AddMesh(box, 0, nearGlass, nullptr, At(3.f));
    list.AddParticles(mid, sparks);
    list.AddMesh(box, 0, farGlass, nullptr, At(9.f));
    list.AddMesh(box, 0, opaque, nullptr, At(20.f));
    renderer.Render(list, camera);
    const std::vector<std::string> want = {"begin",     "opaque/0", "far/0",
                                           "sparks x2", "near/0",   "ui x1"};
    EXPECT_EQ(device.calls, want);
}

TEST_F(RendererOrder, RenderOrderComesBeforeDistance) {
    Material a = Transparent("a"), b = Transparent("b");
    b.renderOrder = -1;
    list.AddMesh(box, 0, a, nullptr, At(50.f));
    list.AddMesh(box, 0, b, nullptr, At(2.f));
    renderer.Render(list, camera);
    const std::vector<std::string> want = {"begin", "b/0", "a/0", "ui x0"};
    EXPECT_EQ(device.calls, want);
}

TEST_F(RendererOrder, RendererSlotsTakeTheirOwnMaterialAndBlock) {
    Material skin(Shader::Lit(), "skin"), flesh(Shader::Lit(), "flesh");
    MaterialPropertyBlock fleshBlock;
    fleshBlock.SetColor("_Color", Color(1.f, 0.f, 0.f));
    const Material* mats[] = {&skin, &flesh, &skin};  // a third material has no sub-mesh
    const MaterialPropertyBlock* blocks[] = {nullptr, &fleshBlock};
    list.AddRenderer(piece, mats, blocks, At(5.f));
    const Material* onlySkin[] = {&skin};
    list.AddRenderer(piece, onlySkin, {}, At(5.f));
    EXPECT_EQ(list.meshes().size(), 3u);
    renderer.Render(list, camera);
    ASSERT_EQ(device.calls.size(), 5u);
    EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "skin/0"), 2);
    EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "flesh/1+block"), 1);
}

TEST_F(RendererOrder, CameraTakesTheSurfaceAspectAndBackground) {
    camera.viewportSize = {1, 1};
    camera.backgroundColor = Color(0.1f, 0.2f, 0.3f);
    renderer.Render(list, camera);
    CameraView expected = camera;
    expected.viewportSize = device.FramebufferSize();
    EXPECT_EQ(device.frame.projection, expected.ProjectionMatrix());
    EXPECT_EQ(device.frame.clearColor, camera.backgroundColor);
}

TEST_F(RendererOrder, RebuildingTheListEachFrameDoesNotAllocate) {
    Material opaque(Shader::Lit(), "o");
    Material glass = Transparent("t");
    Material sparks(Shader::Particle(), "p");
    std::vector<Particle> ps(50);
    auto device2 = CreateNullDevice();
    Renderer r(*device2);
    auto frame = [&] {
        list.Clear();
        for (int i = 0; i < 20; ++i)
            list.AddMesh(box, 0, i % 2 ? opaque : glass, nullptr, At(float(i)));
        list.AddParticles(ps, sparks);
        list.AddUiQuad({});
        r.Render(list, camera);
    };
    frame();
    testsupport::AllocationScope scope;
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(scope.Count(), 0u);
    EXPECT_EQ(device2->stats().meshDraws, 120u);
    EXPECT_EQ(device2->stats().particles, 300u);
}

TEST(RenderNullDevice, DrawsNothingAndHasNoPixels) {
    auto device = CreateNullDevice({64, 32});
    EXPECT_TRUE(device->IsHeadless());
    EXPECT_EQ(device->FramebufferSize(), glm::ivec2(64, 32));
    Renderer r(*device);
    LogCapture log;
    EXPECT_FALSE(r.SaveScreenshot("/tmp/never.png"));
    EXPECT_EQ(log.Count(LogLevel::Error, "render: /tmp/never.png: no pixels to save"), 1);
}

TEST(RenderPng, MismatchedPixelsAndUnwritablePathsAreErrors) {
    LogCapture log;
    std::vector<std::uint8_t> px(2 * 2 * 4, 200);
    EXPECT_FALSE(WritePng("/tmp/x.png", {3, 2}, px));
    EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", {2, 2}, px));
    EXPECT_EQ(log.Count(LogLevel::Error, "render: /nonexistent-dir/x.png: cannot write PNG"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "does not match"), 1);
}

struct SizeCase {
    const char* text;
    std::optional<glm::ivec2> size;
};

TEST(RenderWindow, ParsesWindowSizes) {
    const SizeCase cases[] = {{"720x1280", glm::ivec2(720, 1280)},
                              {"1X2", glm::ivec2(1, 2)},
                              {"720", std::nullopt},
                              {"x1280", std::nullopt},
                              {"0x10", std::nullopt},
                              {"10x-3", std::nullopt},
                              {"10x20x30", std::nullopt},
                              {"99999x10", std::nullopt},
                              {"7 x 9", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(ParseWindowSize(c.text), c.size) << c.text;
}

}  // namespace
