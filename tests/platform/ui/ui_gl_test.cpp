// UI canvases and particle systems drawn through a real GL context (SDL's offscreen EGL
// driver in CI): pixels of an image with a shadow, rounded corners, a bold label and a
// particle burst. Skipped, with the reason, where no context can be made.
#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/particles/particle_draw.h"
#include "platform/particles/particle_system.h"
#include "platform/render/gl_device.h"
#include "platform/render/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/shadow.h"
#include "platform/ui/ui_system.h"
#include "tests/platform/ui/ui_gl_fixture.h"

using namespace platform;
using testsupport::Rgb;

namespace {

class UiGlTest : public testsupport::UiGlFixture {
protected:
    void SetUp() override {
        UiGlFixture::SetUp();
        OpenGl(96, 160, "ui test");
        if (IsSkipped()) return;
        camera.orthographicSize = 1.f;
    }
    Image& Box(glm::vec2 min, glm::vec2 size, const Color& c) {
        SceneObject& o = world->CreateObject("box", &canvas->transform());
        auto& r = o.AddComponent<RectLayout>();
        r.anchorMin = r.anchorMax = r.pivot = {0, 0};
        r.SetAnchoredPosition(min);
        r.sizeDelta = size;
        auto& img = o.AddComponent<Image>();
        img.SetColor(c);
        return img;
    }
};

TEST_F(UiGlTest, ImageShadowRoundedCornersLabelAndParticlesShowOnScreen) {
    // A blue panel with a red shadow 6 px right and down.
    Image& panel = Box({10, 100}, {40, 30}, Color(0, 0, 1));
    auto& shadow = panel.sceneObject().AddComponent<Shadow>();
    shadow.SetEffectColor(Color(1, 0, 0, 1));
    shadow.SetEffectDistance({6, -6});
    // A rounded green square: its corner pixel stays background.
    Box({60, 100}, {30, 30}, Color(0, 1, 0)).cornerRadius = 10.f;
    // A white bold label on the bottom of the screen.
    SceneObject& text = world->CreateObject("text", &canvas->transform());
    auto& tr = text.AddComponent<RectLayout>();
    tr.anchorMin = tr.anchorMax = tr.pivot = {0, 0};
    tr.SetAnchoredPosition({0, 0});
    tr.sizeDelta = {96, 40};
    auto& label = text.AddComponent<Label>();
    label.SetText("<b>HH</b>");
    label.fontSize = 36.f;
    // One square white particle at the world origin (the screen centre).
    auto& ps = world->CreateObject("pfx").AddComponent<ParticleSystem>();
    ps.Stop(false, ParticleStopBehavior::StopEmittingAndClear);
    ps.rateOverTime = 0.f;
    ps.shape.type = ParticleShapeType::Box;
    ps.shape.scale = glm::vec3(0.f);
    ps.startSpeed = {0.f, 0.f};
    ps.startSize = {0.5f, 0.5f};
    ps.softRound = false;
    ps.startColor = Color(1, 1, 1);
    ps.bursts = {ParticleBurst{0.f, 1, 1, 0.f}};
    ps.Play();
    ps.Simulate(0.01f);

    Draw();
    ExpectNear(At(15, 125), {0, 0, 255}, 2, "panel");
    ExpectNear(At(53, 97), {255, 0, 0}, 2, "shadow beside and below the panel");
    ExpectNear(At(12, 95), {0, 0, 0}, 2, "the shadow is offset, not grown");
    ExpectNear(At(75, 115), {0, 255, 0}, 2, "rounded square centre");
    ExpectNear(At(60, 129), {0, 0, 0}, 20, "rounded corner");
    ExpectNear(At(48, 80), {255, 255, 255}, 2, "particle");
    ExpectNear(At(48, 52), {0, 0, 0}, 2, "outside the particle");
    if (UiFont(true)) {
        int lit = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 96; ++x) lit += At(x, y).r > 200 ? 1 : 0;
        EXPECT_GT(lit, 60) << "label glyphs";
    }

    // Stop and clear: the particle is gone from the next frame.
    ps.Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    Draw();
    ExpectNear(At(48, 80), {0, 0, 0}, 2, "cleared particle");
}

}  // namespace
