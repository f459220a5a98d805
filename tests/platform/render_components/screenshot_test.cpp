// A tiny scene rendered through the render system into a real GL context (SDL's offscreen
// EGL driver in CI) and written as a PNG; skipped, with the reason, where no context exists.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include "platform/render/gl_device.h"
#include "platform/render/render_system.h"
#include "platform/render/window.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

// Loads a small scene into a hidden 90x160 window and checks what the render system makes of it,
// once as pixels read back from a PNG and once as the window's swap setting. SetUp builds the
// window, then the device, then the render system, and skips the test if either of the first two
// cannot be had. The tests change the world or request a screenshot, step frames with RunFrames,
// and only then look at the result.
class SceneScreenshot : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        WindowSettings s;
        s.width = 90;
        s.height = 160;
        s.vsync = 0;
        s.hidden = true;
        // Must exist before Window::Create so that a failure's log entry lands here; the first one
        // becomes the skip reason.
        LogCapture quiet;
        window = Window::Create(s);
        if (!window)
            GTEST_SKIP() << "no GL context: "
                         << (quiet.entries().empty() ? "" : quiet.entries()[0].message);
        auto device = CreateGlDevice(*window);
        if (!device) GTEST_SKIP() << "GL context too old";
        render = std::make_unique<RenderSystem>(*world, std::move(device), window.get(), 0);
    }
    // The render system was given the raw window pointer and a reference to the world, so it goes
    // first and the world last. This also runs after a skip in SetUp, when either pointer may
    // still be null and its reset does nothing.
    void TearDown() override {
        render.reset();
        window.reset();
        WorldFixture::TearDown();
    }
    std::unique_ptr<Window> window;
    std::unique_ptr<RenderSystem> render;
};

TEST_F(SceneScreenshot, WritesThePngOfTheRequestedFrameWithTheOverriddenColour) {
    WriteContent("Materials/Red.asset.json",
                 R"({"class": "MaterialAsset", "fields": {"shader": "Unlit",
        "colors": [{"name": "_Color", "value": [1, 0, 0, 1]}]}})");
    // The box's red material is overridden to green by a stored property record.
    WriteContent("Scenes/Shot.scene.json", R"({"objects": [
      {"id": 1, "name": "Cam", "tag": "MainCamera", "position": [0, 0, -4],
       "components": [{"id": 2, "class": "Camera", "fields": {"backgroundColor": [0, 0, 1, 1]}}]},
      {"id": 3, "name": "Box", "components": [
        {"id": 4, "class": "MeshFilter", "fields": {"kind": "Box"}},
        {"id": 5, "class": "MeshRenderer", "fields": {"materials": [{"asset": "Materials/Red.asset.json"}]}},
        {"id": 6, "class": "UnifiedRenderer", "fields": {"materialProperties": [
          {"internalName": "_Color", "typeName": "Color", "materialId": -1, "colorValue": [0, 1, 0, 1]}]}}]}]})");
    ASSERT_NE(loader->LoadScene("Shot"), nullptr);
    const std::string path = (content.path() / "shot.png").string();
    render->RequestScreenshot(path, 1);
    // Three frames carry the run past requested frame 1, so the file must be complete when the
    // flag is read.
    RunFrames(3);
    ASSERT_TRUE(render->screenshotWritten());
    ASSERT_EQ(log.Count(LogLevel::Error), 0) << log.entries()[0].message;

    int w = 0, h = 0, n = 0;
    // The final 3 makes stb return three bytes per pixel whatever the file holds, which is why the
    // lookup below steps by 3 and ignores n.
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << "no PNG at " << path;
    const auto at = [&](int x, int y) {  // y from the top, as stored in the PNG
        // For the centre, x 45 and y 80, the offset is (80 * 90 + 45) * 3 = 21735.
        const unsigned char* p = px + (static_cast<std::size_t>(y) * w + x) * 3;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(w, 90);
    EXPECT_EQ(h, 160);
    EXPECT_EQ(at(w / 2, h / 2), (std::array<int, 3>{0, 255, 0})) << "box centre";
    EXPECT_EQ(at(2, 2), (std::array<int, 3>{0, 0, 255})) << "background, top left";
    EXPECT_EQ(at(w - 3, h - 3), (std::array<int, 3>{0, 0, 255})) << "background, bottom right";
    stbi_image_free(px);
}

TEST_F(SceneScreenshot, WindowTakesTheClocksVsyncCount) {
    if (window->VideoDriver() != "offscreen")
        GTEST_SKIP() << "only EGL accepts every swap interval";
    world->clock().SetVSyncCount(0);
    RunFrames(1);
    EXPECT_EQ(window->vsync(), 0);
    // SetUp already created the window with vsync 0, so this change to 1 is what shows the clock's
    // count reaching the window during a frame.
    world->clock().SetVSyncCount(1);
    RunFrames(1);
    EXPECT_EQ(window->vsync(), 1);
}

}  // namespace
