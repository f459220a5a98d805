/*
 * Checks what a Renderer asks of its device for a given DrawList and CameraView: the order of
 * passes, the batching of equal items and the choice of level of detail. The RendererOrder tests
 * fill one shared list, call Render and compare the text entries that a recording device has
 * logged, so no pixels are needed. The recorder only appends, which means a test that reads its
 * logs after a second frame has to empty them first. The remaining tests cover the null device,
 * PNG writing and the parsing of window sizes.
 */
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
        // An entry reads material/sub-mesh, with +block when a property block came along. This
        // overload leaves drawn and depths alone, so tests that read those rely on the instanced
        // one.
        calls.push_back(m.name + "/" + std::to_string(sub) + (b ? "+block" : ""));
    }
    void DrawMeshInstances(const Mesh& mesh, int sub, const Material& m,
                           const MaterialPropertyBlock* b, std::span<const glm::mat4> models) override {
        std::string c = m.name + "/" + std::to_string(sub) + (b ? "+block" : "");
        // A batch of one keeps the text of a plain draw, so the expected lists need a count only
        // for real batches: three models give "fruit/0 x3", one gives "fruit/0".
        if (models.size() > 1) c += " x" + std::to_string(models.size());
        calls.push_back(c);
        drawn.push_back(&mesh);
        // glm matrices are stored by column, so model[3] is the translation and its z is the value
        // given to At().
        for (const glm::mat4& model : models) depths.push_back(model[3].z);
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
    std::vector<const Mesh*> drawn;  // the mesh of each mesh draw
    std::vector<float> depths;       // z of every instance drawn, in order
    FrameConstants frame;
};

// A pure translation along z. The fixture's camera sits at the origin looking down +z, so z is
// also the distance by which items are sorted.
glm::mat4 At(float z) {
    return glm::translate(glm::mat4(1.f), glm::vec3(0.f, 0.f, z));
}

class RendererOrder : public ::testing::Test {
protected:
    // Alpha blending is what moves a material out of the opaque pass; the shader stays a plain
    // Unlit.
    Material Transparent(const char* name) {
        Material m(Shader::Unlit(), name);
        m.state.blend = BlendMode::Alpha;
        return m;
    }
    RecordingDevice device;
    // Declared after device because members are built in declaration order and this constructor is
    // handed the device.
    Renderer renderer{device};
    Mesh box{MakeBox()};
    Mesh piece{MakeHemisphere()};
    DrawList list;
    CameraView camera;  // at the origin looking down +z
};

// Items go in out of order on purpose. The opaque box comes first although it is the farthest at
// 20; the blended ones then follow by falling distance, 9, 6 and 3, which puts the particles
// between the two panes.
TEST_F(RendererOrder, OpaqueThenTransparentFarToNearThenUi) {
    Material opaque(Shader::Lit(), "opaque");
    Material nearGlass = Transparent("near"), farGlass = Transparent("far");
    Material sparks(Shader::Particle(), "sparks");
    // Both particles sit at the same depth, so the group's distance is 6 however it is worked out
    // from them.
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

// Distance alone would draw a (50) before b (2). The lower renderOrder of b must win, and the
// closing "ui x0" shows that the UI call is made even when there are no quads.
TEST_F(RendererOrder, RenderOrderComesBeforeDistance) {
    Material a = Transparent("a"), b = Transparent("b");
    b.renderOrder = -1;
    list.AddMesh(box, 0, a, nullptr, At(50.f));
    list.AddMesh(box, 0, b, nullptr, At(2.f));
    renderer.Render(list, camera);
    const std::vector<std::string> want = {"begin", "b/0", "a/0", "ui x0"};
    EXPECT_EQ(device.calls, want);
}

// The first call yields two items, as the mesh has two sub-meshes for its three materials, and the
// second call yields one, which makes three. The block array may be shorter than the material
// array, or empty.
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
    // The entries are begin, the two skin items merged into one batch, flesh with its block, and
    // the empty UI call. Everything lies at the same distance, so the test counts entries instead
    // of fixing their order.
    ASSERT_EQ(device.calls.size(), 4u);
    EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "skin/0 x2"), 1);
    EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "flesh/1+block"), 1);
}

// Opaque items that share mesh, sub-mesh, material and block go as one batch, near first
// inside it; batches go near to far by their nearest item, so a far backdrop comes last.
TEST_F(RendererOrder, SharedMeshMaterialAndBlockBatchNearToFar) {
    Material fruit(Shader::Lit(), "fruit"), backdrop(Shader::Lit(), "backdrop");
    Material chef(Shader::Lit(), "chef");
    MaterialPropertyBlock tint;
    tint.SetColor("_Color", Color(1.f, 0.f, 0.f));
    list.AddMesh(box, 0, backdrop, nullptr, At(30.f));
    // Added unsorted, so that the order inside the batch can only come from the renderer.
    for (float z : {14.f, 10.f, 12.f}) list.AddMesh(box, 0, fruit, nullptr, At(z));
    list.AddMesh(piece, 0, fruit, nullptr, At(11.f));  // another mesh
    list.AddMesh(box, 0, fruit, &tint, At(13.f));     // another block
    list.AddMesh(box, 0, chef, nullptr, At(5.f));
    renderer.Render(list, camera);
    // The nearest items of the batches are at 5, 10, 11, 13 and 30. The box at 14 is still drawn
    // before those at 11 and 13, because it belongs to the batch whose nearest item is at 10.
    const std::vector<std::string> want = {"begin",     "chef/0",        "fruit/0 x3", "fruit/0",
                                           "fruit/0+block", "backdrop/0", "ui x0"};
    EXPECT_EQ(device.calls, want);
    const std::vector<float> depths = {5.f, 10.f, 12.f, 14.f, 11.f, 13.f, 30.f};
    EXPECT_EQ(device.depths, depths);

    // Without instancing every item is its own draw, near to far.
    device.calls.clear();
    device.depths.clear();
    renderer.settings.instancing = false;
    renderer.Render(list, camera);
    // Seven single draws plus begin and the UI call.
    EXPECT_EQ(device.calls.size(), 9u);
    const std::vector<float> nearToFar = {5.f, 10.f, 11.f, 12.f, 13.f, 14.f, 30.f};
    EXPECT_EQ(device.depths, nearToFar);
}

// A mesh with a coarser level is drawn with it while small on screen: the camera's surface
// is 100 pixels high with a 60 degree view, so a radius of 0.5 spans 43.3 / distance pixels.
TEST_F(RendererOrder, SmallMeshesDrawTheirCoarserLevel) {
    Mesh fine(MakeSphere(0.5f, 32, 16));
    auto coarse = std::make_shared<const Mesh>(MakeSphere(0.5f, 8, 4));
    // The coarse sphere takes over below 20 pixels. The span follows from 0.5 * (100 / 2) / tan(30
    // degrees) = 43.3, divided by the distance: 21.7 at 2 keeps the fine mesh, 18.8 at 2.3 does
    // not.
    fine.SetCoarser(coarse, 20.f);
    Material m(Shader::Lit(), "m");
    camera.fieldOfView = 60.f;
    // Renders a single item and returns the mesh the device was given. The list and the record are
    // emptied first, so at(0) belongs to this frame; it throws if nothing was drawn.
    auto drawnAt = [&](float z) {
        list.Clear();
        device.drawn.clear();
        list.AddMesh(fine, 0, m, nullptr, At(z));
        renderer.Render(list, camera);
        return device.drawn.at(0);
    };
    EXPECT_EQ(drawnAt(2.f), &fine) << "21.7 px";
    EXPECT_EQ(drawnAt(2.3f), coarse.get()) << "18.8 px";
    EXPECT_EQ(drawnAt(0.4f), &fine) << "the camera inside it";
    EXPECT_EQ(drawnAt(-5.f), &fine) << "behind the camera";
    renderer.settings.levelsOfDetail = false;
    // The radius spans under one pixel here, so only the switched-off setting can keep the fine
    // mesh.
    EXPECT_EQ(drawnAt(50.f), &fine);
}

TEST_F(RendererOrder, CameraTakesTheSurfaceAspectAndBackground) {
    // A deliberately wrong size: the projection must use the device's 200x100, an aspect of 2, and
    // not the square given here.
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
    // The first frame may allocate while the buffers grow. The scope opens after it, so only the
    // five frames that reuse those buffers are counted.
    frame();
    testsupport::AllocationScope scope;
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(scope.Count(), 0u);
    // The stats cover all six frames, the warm-up included: 6 * 20 boxes, 6 * 2 batches and 6 * 50
    // particles. A box has 12 triangles, a particle or a UI quad has 2.
    EXPECT_EQ(device2->stats().meshDraws, 120u);
    EXPECT_EQ(device2->stats().meshBatches, 12u) << "opaque and glass boxes: one batch each a frame";
    EXPECT_EQ(device2->stats().particles, 300u);
    EXPECT_EQ(device2->stats().triangles, 120u * 12u + 300u * 2u + 6u * 2u);
    EXPECT_EQ(device2->stats().drawCalls(), 12u + 6u + 6u);
}

TEST(RenderNullDevice, DrawsNothingAndHasNoPixels) {
    auto device = CreateNullDevice({64, 32});
    EXPECT_TRUE(device->IsHeadless());
    EXPECT_EQ(device->FramebufferSize(), glm::ivec2(64, 32));
    Renderer r(*device);
    LogCapture log;
    // Without pixels the save fails before any file matters, and the one error names the requested
    // path.
    EXPECT_FALSE(r.SaveScreenshot("/tmp/never.png"));
    EXPECT_EQ(log.Count(LogLevel::Error, "render: /tmp/never.png: no pixels to save"), 1);
}

TEST(RenderPng, MismatchedPixelsAndUnwritablePathsAreErrors) {
    LogCapture log;
    std::vector<std::uint8_t> px(2 * 2 * 4, 200);
    // A 3x2 image needs 24 bytes but px holds the 16 of a 2x2 one, so the size is refused. The
    // next call has a matching size and fails on the path alone, which is why each message is
    // counted once.
    EXPECT_FALSE(WritePng("/tmp/x.png", {3, 2}, px));
    EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", {2, 2}, px));
    EXPECT_EQ(log.Count(LogLevel::Error, "render: /nonexistent-dir/x.png: cannot write PNG"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "does not match"), 1);
}

// An empty size means that the text must be refused.
struct SizeCase {
    const char* text;
    std::optional<glm::ivec2> size;
};

TEST(RenderWindow, ParsesWindowSizes) {
    // Accepted is a positive number, an x in either case and another positive number, with nothing
    // before, between or after. Zero, a sign, spaces, a third part or an overly large side make
    // the whole text invalid.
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
