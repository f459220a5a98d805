// The render system's frame collects particle systems and canvases (headless device).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/particles/particle_system.h"
#include "platform/render/render_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_layout.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

// Runs whole frames over a world holding a particle burst and a full-canvas image, then checks
// what the render system gathered in its draw list. Each test builds its scene from components,
// advances it with RunFrames and reads the list back through drawList(). One test follows the
// list's contents as particles expire, the other the order in which layers fill it. Emission over
// time is off in both, so particle counts come from the bursts alone.
class RenderPassTest : public testsupport::WorldFixture {};

TEST_F(RenderPassTest, EachFrameListHoldsLiveParticlesAndUiQuads) {
    RenderSystem render(*world, CreateNullDevice({360, 640}));
    auto& ps = world->CreateObject("pfx").AddComponent<ParticleSystem>();
    ps.Stop(false, ParticleStopBehavior::StopEmittingAndClear);
    ps.rateOverTime = 0.f;
    ps.startLifetime = {0.5f, 0.5f};
    ps.bursts = {ParticleBurst{0.f, 25, 1, 0.f}};
    // Without looping the burst cannot repeat, so the list can stay empty of particles once the
    // 0.5 lifetime has passed.
    ps.looping = false;
    ps.Play();
    Canvas& canvas = world->CreateObject("canvas").AddComponent<Canvas>();
    SceneObject& panel = world->CreateObject("panel", &canvas.transform());
    auto& r = panel.AddComponent<RectLayout>();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
    panel.AddComponent<Image>();

    RunFrames(1);
    // The size checks assert rather than expect, because the next lines index uiQuads()[0].
    ASSERT_EQ(render.drawList().particles().size(), 25u);
    ASSERT_EQ(render.drawList().uiQuads().size(), 1u);
    EXPECT_EQ(render.drawList().uiQuads()[0].max, glm::vec2(360, 640));  // the device's surface
    RunFrames(40);                                                       // the particles have died
    EXPECT_TRUE(render.drawList().particles().empty());
    EXPECT_EQ(render.drawList().uiQuads().size(), 1u);
}

// UI and particles are contributors of the render system on their layers: particles before
// the default layer, the UI after it; a render system made after them still draws them.
TEST_F(RenderPassTest, ParticlesAndUiDrawOnTheirLayersAroundOtherContributors) {
    auto& ps = world->CreateObject("pfx").AddComponent<ParticleSystem>();
    ps.rateOverTime = 0.f;
    ps.startLifetime = {5.f, 5.f};
    ps.bursts = {ParticleBurst{0.f, 10, 1, 0.f}};
    ps.Play();
    Canvas& canvas = world->CreateObject("canvas").AddComponent<Canvas>();
    SceneObject& panel = world->CreateObject("panel", &canvas.transform());
    panel.AddComponent<RectLayout>();
    panel.AddComponent<Image>();
    RunFrames(1);  // no render system yet

    RenderSystem render(*world, CreateNullDevice({360, 640}));
    // The callbacks capture this by reference and append on every frame, so the expected three
    // entries hold for exactly one RunFrames(1) after registration.
    std::vector<std::string> seen;
    render.AddContributor([&](DrawList& list, const CameraView&) {
        seen.push_back("default: particles " + std::to_string(list.particles().size()) + ", ui " +
                       std::to_string(list.uiQuads().size()));
    });
    render.AddContributor([&](DrawList& list, const CameraView&) {
        seen.push_back("top: ui " + std::to_string(list.uiQuads().size()));
    }, RenderSystem::kUiLayer + 1);
    // Registered last yet expected first: layer 0 runs before particles are added, so it sees 0 of
    // them, while the default layer sees 10.
    render.AddContributor([&](DrawList& list, const CameraView&) {
        seen.push_back("first: particles " + std::to_string(list.particles().size()));
    }, 0);
    RunFrames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"first: particles 0", "default: particles 10, ui 0", "top: ui 1"}));
    EXPECT_EQ(render.drawList().particles().size(), 10u);
    EXPECT_EQ(render.drawList().uiQuads().size(), 1u);
}

}  // namespace
