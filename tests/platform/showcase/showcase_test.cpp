// The showcase scene rendered through the render system into a real GL context (SDL's
// offscreen EGL driver in CI, a window under Xvfb) and written as a PNG; pixels of the
// PNG are compared with the colours the scene should give: the lit sphere and the juice
// bands against the lighting formula, the liquid surface, the empty half of the glass, the
// particle burst and the UI panel's widgets. Skipped, with the reason, where no context
// can be made. Set SC_SHOWCASE_PNG to keep the screenshot at that path.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include <stb/stb_image.h>
#include <glm/geometric.hpp>

#include "platform/render/camera.h"
#include "platform/render/gl_device.h"
#include "platform/render/light.h"
#include "platform/render/render_system.h"
#include "platform/render/window.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_system.h"
#include "tests/platform/showcase/showcase_scene.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

using Rgb = std::array<int, 3>;

Rgb ToRgb(const glm::vec3& c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b)};
}
Rgb ToRgb(const Color& c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b)};
}

// The lit shaders' shading (wrapped diffuse squared plus a rim), clamped like the output.
glm::vec3 Shade(const Color& albedo, glm::vec3 n, glm::vec3 point, glm::vec3 cameraPos,
                const Lighting& l, float rimPower, float rimStrength) {
    const glm::vec3 toLight = glm::normalize(l.directionToLight);
    const float wrap = glm::dot(n, toLight) * 0.5f + 0.5f;
    const float diffuse = wrap * wrap;
    const glm::vec3 v = glm::normalize(cameraPos - point);
    const float rim = std::pow(1.f - std::clamp(glm::dot(n, v), 0.f, 1.f), rimPower) * rimStrength;
    const glm::vec3 a(albedo.r, albedo.g, albedo.b);
    const glm::vec3 lit =
        a * (glm::vec3(l.ambient.r, l.ambient.g, l.ambient.b) +
             glm::vec3(l.lightColor.r, l.lightColor.g, l.lightColor.b) * diffuse) +
        glm::vec3(rim);
    return glm::clamp(lit, glm::vec3(0.f), glm::vec3(1.f));
}

// Nearest hit of a ray with a sphere, or false.
bool HitSphere(const Ray& r, glm::vec3 centre, float radius, glm::vec3& hit) {
    const glm::vec3 oc = r.origin - centre;
    const float b = glm::dot(oc, r.direction), c = glm::dot(oc, oc) - radius * radius;
    const float disc = b * b - c;
    if (disc < 0.f) return false;
    hit = r.GetPoint(-b - std::sqrt(disc));
    return true;
}

// Nearest hit of a ray with the side of a vertical cylinder (axis through `axis`), or false.
bool HitCylinder(const Ray& r, glm::vec3 axis, float radius, glm::vec3& hit) {
    const glm::vec2 o(r.origin.x - axis.x, r.origin.z - axis.z), d(r.direction.x, r.direction.z);
    const float a = glm::dot(d, d), b = glm::dot(o, d), c = glm::dot(o, o) - radius * radius;
    const float disc = b * b - a * c;
    if (a <= 0.f || disc < 0.f) return false;
    hit = r.GetPoint((-b - std::sqrt(disc)) / a);
    return true;
}

class Showcase : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        WindowSettings s;
        s.width = showcase::kWidth;
        s.height = showcase::kHeight;
        s.vsync = 0;
        s.title = "showcase test";
        s.hidden = false;  // pixels of a hidden X11 window are undefined
        LogCapture quiet;
        window = Window::Create(s);
        if (!window)
            GTEST_SKIP() << "no GL context: "
                         << (quiet.entries().empty() ? "" : quiet.entries()[0].message);
        auto device = CreateGlDevice(*window);
        if (!device) GTEST_SKIP() << "GL context too old";
        const glm::ivec2 size = window->DrawableSize();
        if (size != glm::ivec2(showcase::kWidth, showcase::kHeight))
            GTEST_SKIP() << "the display gave a " << size.x << "x" << size.y
                         << " window; the checks are laid out for 720x1280";
        // The scene's own content folder instead of the fixture's empty one.
        loader.reset();
        assets = std::make_unique<AssetDatabase>(showcase::ContentDir());
        assets->AttachTo(*world);
        loader = std::make_unique<SceneLoader>(*world, *assets);
        render = std::make_unique<RenderSystem>(*world, std::move(device), window.get(), 0);
    }
    void TearDown() override {
        if (pixels) stbi_image_free(pixels);
        render.reset();
        window.reset();
        WorldFixture::TearDown();
    }

    // Pixel at screen point `p` (origin bottom-left, as cameras and canvases count).
    Rgb At(glm::vec2 p) const {
        const int x = static_cast<int>(p.x), y = height - 1 - static_cast<int>(p.y);
        const unsigned char* q = pixels + (static_cast<std::size_t>(y) * width + x) * 3;
        return {q[0], q[1], q[2]};
    }
    Rgb At(int x, int y) const { return At(glm::vec2(x, y)); }
    // Pixels in the screen rectangle [min, max) satisfying `pred`.
    template <class Pred>
    int Count(glm::ivec2 min, glm::ivec2 max, Pred pred) const {
        int n = 0;
        for (int y = std::max(min.y, 0); y < std::min(max.y, height); ++y)
            for (int x = std::max(min.x, 0); x < std::min(max.x, width); ++x)
                n += pred(At(x, y)) ? 1 : 0;
        return n;
    }
    static void ExpectNear(const Rgb& got, const Rgb& want, int tol, const std::string& what) {
        int worst = 0;
        for (int i = 0; i < 3; ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
        EXPECT_LE(worst, tol) << what << ": got (" << got[0] << ", " << got[1] << ", " << got[2]
                              << "), expected (" << want[0] << ", " << want[1] << ", " << want[2]
                              << ")";
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<RenderSystem> render;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
};

TEST_F(Showcase, SceneRendersTheExpectedColoursWhereEachPartIs) {
    ASSERT_NE(loader->LoadScene(showcase::kSceneName), nullptr);
    ASSERT_TRUE(showcase::ApplyFillMap(*world));
    const char* keep = std::getenv("SC_SHOWCASE_PNG");
    const std::string path =
        keep && *keep ? std::string(keep) : (content.path() / "showcase.png").string();
    render->RequestScreenshot(path, showcase::kShotFrame);
    RunFrames(showcase::kShotFrame + 1);
    ASSERT_TRUE(render->screenshotWritten());
    ASSERT_EQ(log.Count(LogLevel::Error), 0) << log.entries()[0].message;

    int channels = 0;
    pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr) << "no PNG at " << path;
    ASSERT_EQ(width, showcase::kWidth);
    ASSERT_EQ(height, showcase::kHeight);

    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    const CameraView view = render->lastView();
    const Light* light = Light::Live();
    ASSERT_NE(light, nullptr);
    const Lighting lighting = light->ToLighting();
    const auto screen = [&](glm::vec3 world) { return glm::vec2(view.WorldToScreenPoint(world)); };
    // The ray through the centre of the pixel that holds `p`.
    const auto rayAt = [&](glm::vec2 p) {
        return view.ScreenPointToRay(glm::floor(p) + glm::vec2(0.5f));
    };

    // Background above the horizon.
    ExpectNear(At(10, height - 10), ToRgb(camera->backgroundColor), 1, "background");

    // The lit sphere, at its centre and towards its upper right, against the lit formula.
    const glm::vec3 sphere(-0.85f, 1.6f, 0.f);
    const Color sphereColor(0.9f, 0.15f, 0.2f);
    for (glm::vec3 aim : {sphere, sphere + glm::vec3(0.3f, 0.3f, -0.3f)}) {
        const glm::vec2 p = screen(aim);
        glm::vec3 hit;
        ASSERT_TRUE(HitSphere(rayAt(p), sphere, 0.6f, hit));
        const glm::vec3 want = Shade(sphereColor, glm::normalize(hit - sphere), hit, view.position,
                                     lighting, 3.f, 0.35f);
        ExpectNear(At(p), ToRgb(want), 6, "lit sphere");
    }

    // The lit ground: flat and without rim, so one colour wherever it shows bare (left of
    // the sphere) whatever the point.
    const glm::vec3 ground = Shade(Color(0.72f, 0.64f, 0.52f), glm::vec3(0.f, 1.f, 0.f),
                                   glm::vec3(0.f), view.position, lighting, 3.f, 0.f);
    ExpectNear(At(20, 480), ToRgb(ground), 2, "lit ground");

    // The glass: a transparent shell (one front face on every ray below) around the liquid.
    // Lower band, upper band (both below the fill line at half height), the liquid's surface
    // seen through the open top, and the empty upper half, through which the ground shows.
    const glm::vec3 shell(0.85f, 0.92f, 1.f);
    const float shellAlpha = 0.22f;
    const auto throughShell = [&](glm::vec3 behind) {
        return ToRgb(shell * shellAlpha + behind * (1.f - shellAlpha));
    };
    const glm::vec3 glass(0.85f, 1.8f, 0.f);
    struct Band {
        float y;
        Color color;
        const char* what;
    };
    for (const Band& b : {Band{1.2f, showcase::kLowerBand, "lower juice band"},
                          Band{1.6f, showcase::kUpperBand, "upper juice band"}}) {
        const glm::vec2 p = screen({glass.x, b.y, glass.z - 0.5f});
        glm::vec3 hit;
        ASSERT_TRUE(HitCylinder(rayAt(p), glass, 0.5f, hit));
        const glm::vec3 n = glm::normalize(glm::vec3(hit.x - glass.x, 0.f, hit.z - glass.z));
        ExpectNear(At(p), throughShell(Shade(b.color, n, hit, view.position, lighting, 3.f, 0.25f)),
                   3, b.what);
    }
    const float surfaceLight =
        0.8f + 0.2f * std::clamp(glm::normalize(lighting.directionToLight).y, 0.f, 1.f);
    ExpectNear(At(screen(glass)), throughShell(glm::vec3(1.f, 0.85f, 0.3f) * surfaceLight), 3,
               "liquid surface (back faces in _BackFaceColor)");
    ExpectNear(At(screen({glass.x, 2.2f, glass.z - 0.5f})), throughShell(ground), 3,
               "empty upper half of the glass");

    // The particle burst: warm discs around its centre, none in the sky far from it.
    const auto warm = [](const Rgb& c) { return c[0] > 200 && c[1] > 90 && c[2] < 150; };
    const glm::ivec2 burst(screen({0.f, 3.6f, 0.f}));
    EXPECT_GT(Count(burst - glm::ivec2(200), burst + glm::ivec2(200), warm), 800)
        << "particle burst around " << burst.x << ", " << burst.y;
    EXPECT_EQ(Count({0, height - 60}, {width, height}, warm), 0) << "particles at the top edge";

    // The UI panel (one canvas unit is one pixel at 720x1280).
    const Rgb panel = ToRgb(Color(0.12f, 0.14f, 0.22f));
    ExpectNear(At(60, 230), panel, 2, "panel");
    ExpectNear(At(200, 270), ToRgb(Color(0.3f, 0.85f, 0.4f)), 2, "slider fill (left half)");
    ExpectNear(At(500, 270), ToRgb(Color(0.35f, 0.36f, 0.42f)), 2, "slider track (right half)");
    ExpectNear(At(358, 270), ToRgb(Color(0.3f, 0.85f, 0.4f)), 2, "fill just before half way");
    ExpectNear(At(362, 270), ToRgb(Color(0.35f, 0.36f, 0.42f)), 2, "track just after half way");
    ExpectNear(At(215, 150), ToRgb(Color(1.f, 0.55f, 0.1f)), 2, "button");
    ExpectNear(At(525, 120), Rgb{0, 0, 0}, 2, "button shadow, right of the button");
    ExpectNear(At(360, 94), Rgb{0, 0, 0}, 2, "button shadow, below the button");
    ExpectNear(At(535, 120), panel, 2, "panel beyond the shadow");
    if (UiFont(true) && UiFont(false)) {
        const auto white = [](const Rgb& c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; };
        EXPECT_GT(Count({60, 330}, {660, 410}, white), 600) << "title glyphs";
        EXPECT_GT(Count({200, 100}, {520, 200}, white), 300) << "button caption glyphs";
        EXPECT_EQ(Count({40, 300}, {680, 325}, white), 0)
            << "nothing white between title and slider";
    }

    // The button drawn there is the one a press there reaches; its shadow is not part of it.
    const glm::ivec2 screenSize(width, height);
    Button* button = UiButtonAt(*world, screenSize, {215.f, 150.f});
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->sceneObject().name(), "Button");
    EXPECT_EQ(UiButtonAt(*world, screenSize, {360.f, 150.f}), button) << "over the caption";
    EXPECT_EQ(UiButtonAt(*world, screenSize, {525.f, 120.f}), nullptr) << "over the shadow";
}

}  // namespace
