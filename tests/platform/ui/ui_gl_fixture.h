#pragma once
// A world with a small GL window for UI pixel tests: draws the frame's UI (and particles)
// and reads the pixels back. Tests skip, with the reason, where no context can be made.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/particles/particle_draw.h"
#include "platform/render/gl_device.h"
#include "platform/render/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"
#include "tests/support/world_fixture.h"

namespace testsupport {

struct Rgb {
    int r, g, b;
};

class UiGlFixture : public WorldFixture {
protected:
    // Opens a `width`×`height` window with a GL device, an orthographic camera and a canvas.
    // Check IsSkipped() afterwards.
    void OpenGl(int width, int height, const char* title) {
        platform::WindowSettings s;
        s.width = width;
        s.height = height;
        s.vsync = 0;
        s.title = title;
        platform::LogCapture quiet;
        window = platform::Window::Create(s);
        if (!window) GTEST_SKIP() << "no GL context";
        device = platform::CreateGlDevice(*window);
        if (!device) GTEST_SKIP() << "GL context too old";
        renderer = std::make_unique<platform::Renderer>(*device);
        camera.orthographic = true;
        camera.position = {0.f, 0.f, -5.f};
        camera.backgroundColor = platform::Color(0.f, 0.f, 0.f);
        camera.viewportSize = device->FramebufferSize();
        canvas = &world->CreateObject("canvas").AddComponent<platform::Canvas>();
    }
    void TearDown() override {
        renderer.reset();
        device.reset();
        window.reset();
        WorldFixture::TearDown();
    }
    void Draw() {
        platform::DrawList list;
        platform::CollectParticles(*world, camera, list);
        platform::CollectUi(*world, device->FramebufferSize(), list);
        renderer->Render(list, camera);
        ASSERT_TRUE(renderer->ReadPixels(pixels, size));
        window->Present();
    }
    [[nodiscard]] Rgb At(int x, int y) const {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size.x + x) * 4];
        return {p[0], p[1], p[2]};
    }
    static void ExpectNear(Rgb got, Rgb want, int tol, const std::string& what) {
        EXPECT_NEAR(got.r, want.r, tol) << what;
        EXPECT_NEAR(got.g, want.g, tol) << what;
        EXPECT_NEAR(got.b, want.b, tol) << what;
    }

    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::GraphicsDevice> device;
    std::unique_ptr<platform::Renderer> renderer;
    platform::CameraView camera;
    platform::Canvas* canvas = nullptr;
    glm::ivec2 size{0};
    std::vector<std::uint8_t> pixels;
};

}  // namespace testsupport
