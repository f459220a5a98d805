// Rotated UI drawn through a real GL context (SDL's offscreen EGL driver in CI): a thin bar
// turned 45° lights its own diagonal but not the corners of its bounding box, a turned
// picture turns its texture with it, and a turned rounded square keeps round corners.
// Skipped, with the reason, where no context can be made.
#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/render/gl_device.h"
#include "platform/render/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/ui_system.h"
#include "tests/platform/ui/ui_gl_fixture.h"

using namespace platform;
using testsupport::Rgb;

namespace {

class UiRotationGlTest : public testsupport::UiGlFixture {
protected:
    void SetUp() override {
        UiGlFixture::SetUp();
        OpenGl(128, 200, "ui rotation test");
    }
    // An image of `size` centred on screen point `centre`, turned `degrees` about z.
    Image& Turned(glm::vec2 centre, glm::vec2 size, float degrees, const Color& c) {
        SceneObject& o = world->CreateObject("img", &canvas->transform());
        auto& r = o.AddComponent<RectLayout>();
        r.sizeDelta = size;
        auto& img = o.AddComponent<Image>();
        img.SetColor(c);
        LayoutUi(*world, device->FramebufferSize());
        o.transform().SetPosition({centre, 0.f});
        o.transform().SetLocalEulerAngles({0.f, 0.f, degrees});
        return img;
    }
};

TEST_F(UiRotationGlTest, TurnedBarPictureAndRoundedSquareDrawTurned) {
    // An 80×6 red bar through (64, 150) along the screen diagonal.
    Turned({64, 150}, {80, 6}, 45.f, Color(1, 0, 0));
    // A 40×20 picture, left half green and right half blue, turned a quarter: its left
    // half ends up below its right half.
    auto picture = std::make_shared<Texture2D>(2, 1, FilterMode::Point);
    picture->SetPixel(0, 0, Color(0, 1, 0));
    picture->SetPixel(1, 0, Color(0, 0, 1));
    picture->Upload();
    Turned({32, 50}, {40, 20}, 90.f, Color::White()).SetSprite(picture);
    // A 36×36 green square with 10 px corners, turned 45° into a diamond.
    Turned({96, 50}, {36, 36}, 45.f, Color(0, 1, 0)).cornerRadius = 10.f;
    Draw();

    for (int t : {-35, -20, 0, 20, 35}) {
        const int d = static_cast<int>(static_cast<float>(t) * 0.70710678f);
        ExpectNear(At(64 + d, 150 + d), {255, 0, 0}, 2,
                   "bar along its axis at " + std::to_string(t));
    }
    ExpectNear(At(64 - 28, 150 + 28), {0, 0, 0}, 2, "bar bounding-box corner, upper left");
    ExpectNear(At(64 + 28, 150 - 28), {0, 0, 0}, 2, "bar bounding-box corner, lower right");
    ExpectNear(At(64 + 6, 150 - 6), {0, 0, 0}, 2, "beside the bar");

    // Turned, the picture covers x 22..42 and y 30..70.
    ExpectNear(At(26, 35), {0, 255, 0}, 2, "picture's left half, now at the bottom");
    ExpectNear(At(38, 35), {0, 255, 0}, 2, "picture's left half spans the turned width");
    ExpectNear(At(26, 65), {0, 0, 255}, 2, "picture's right half, now on top");
    ExpectNear(At(46, 50), {0, 0, 0}, 2, "beside the turned picture");

    ExpectNear(At(96, 50), {0, 255, 0}, 2, "diamond centre");
    ExpectNear(At(96, 66), {0, 255, 0}, 2, "diamond towards its top corner");
    ExpectNear(At(96, 73), {0, 0, 0}, 20, "rounded off top corner of the diamond");
    ExpectNear(At(113, 67), {0, 0, 0}, 2, "corner of the unturned square");
}

}  // namespace
