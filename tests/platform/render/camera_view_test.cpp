/*
 * Checks that the camera's screen and world conversions are inverses of each other, and that its
 * axes and orientation follow one convention. The parameterized tests run each conversion in both
 * projections, using the same pose, so only the projection differs between runs. Screen points
 * carry pixels in x and y and the view depth in z, which is what makes the way back to the world
 * unique. The remaining tests pin down absolute directions, which round trips alone cannot catch,
 * since two matching sign errors would cancel out.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/render/camera_view.h"

using namespace platform;

namespace {

// The position is off the axes and the view is tilted, so a mistake in either the translation or
// the rotation affects the results.
CameraView Perspective() {
    CameraView c;
    c.position = {1.f, 2.f, -6.f};
    c.fieldOfView = 50.f;
    c.viewportSize = {720, 1280};
    c.LookAt({0.f, 0.5f, 1.f});
    return c;
}

CameraView Orthographic() {
    CameraView c = Perspective();
    c.orthographic = true;
    c.orthographicSize = 4.f;
    return c;
}

class CameraRoundTrip : public ::testing::TestWithParam<bool> {
protected:
    // Built anew for each test; the parameter is true for the orthographic camera.
    CameraView cam = GetParam() ? Orthographic() : Perspective();
};

TEST_P(CameraRoundTrip, ScreenToWorldToScreen) {
    // The points include one outside the viewport, (-50, 1500), since the conversions must not
    // clamp to the screen.
    for (glm::vec3 s :
         {glm::vec3(0.f, 0.f, 1.f), glm::vec3(360.f, 640.f, 5.f), glm::vec3(719.f, 3.f, 20.f),
          glm::vec3(-50.f, 1500.f, 0.5f), glm::vec3(100.f, 900.f, 300.f)}) {
        const glm::vec3 w = cam.ScreenToWorldPoint(s);
        const glm::vec3 back = cam.WorldToScreenPoint(w);
        // The pixel tolerance grows with depth to allow for float rounding: about 0.02 at depth 1
        // and 0.05 at depth 300.
        EXPECT_NEAR(back.x, s.x, 0.02f + s.z * 1e-4f);
        EXPECT_NEAR(back.y, s.y, 0.02f + s.z * 1e-4f);
        EXPECT_NEAR(back.z, s.z, 1e-3f * std::max(1.f, s.z));
    }
}

TEST_P(CameraRoundTrip, WorldToScreenToWorld) {
    for (glm::vec3 w : {glm::vec3(0.f), glm::vec3(3.f, -1.f, 4.f), glm::vec3(-2.f, 5.f, 10.f)}) {
        const glm::vec3 back = cam.ScreenToWorldPoint(cam.WorldToScreenPoint(w));
        EXPECT_NEAR(glm::distance(back, w), 0.f, 1e-3f);
    }
}

TEST_P(CameraRoundTrip, RayPassesThroughTheScreenPointAtEveryDepth) {
    const glm::vec2 s(200.f, 1000.f);
    const Ray ray = cam.ScreenPointToRay(s);
    EXPECT_NEAR(glm::length(ray.direction), 1.f, 1e-5f);
    // Points at different distances along the ray must land on the same pixel; only their depth
    // may change.
    for (float d : {1.f, 7.f, 40.f}) {
        const glm::vec3 p = cam.WorldToScreenPoint(ray.GetPoint(d));
        EXPECT_NEAR(p.x, s.x, 0.05f);
        EXPECT_NEAR(p.y, s.y, 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(Render, CameraRoundTrip, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "Orthographic" : "Perspective"; });

// World axes as a player sees them: +x right, +y up, +z away, origin bottom-left.
TEST(RenderCamera, AxesAndScreenOriginFollowTheLeftHandedConvention) {
    CameraView c;  // at the origin, looking down +z
    c.viewportSize = {100, 200};
    // A point straight ahead lands in the middle of the 100 by 200 viewport, at (50, 100), and its
    // z is the distance along the view, 5.
    const glm::vec3 centre = c.WorldToScreenPoint({0.f, 0.f, 5.f});
    EXPECT_NEAR(centre.x, 50.f, 1e-3f);
    EXPECT_NEAR(centre.y, 100.f, 1e-3f);
    EXPECT_NEAR(centre.z, 5.f, 1e-5f);
    EXPECT_GT(c.WorldToScreenPoint({1.f, 0.f, 5.f}).x, 50.f);
    EXPECT_GT(c.WorldToScreenPoint({0.f, 1.f, 5.f}).y, 100.f);
    // The left and right screen edges mirror each other about the view axis.
    EXPECT_NEAR(c.ScreenToWorldPoint({0.f, 0.f, 1.f}).x, -c.ScreenToWorldPoint({100.f, 0.f, 1.f}).x,
                1e-5f);
    EXPECT_LT(c.ScreenToWorldPoint({0.f, 0.f, 1.f}).y, 0.f);

    // A positive turn about Y turns the view from +z towards +x.
    c.rotation = glm::angleAxis(glm::radians(90.f), glm::vec3(0.f, 1.f, 0.f));
    EXPECT_NEAR(glm::distance(c.Forward(), glm::vec3(1.f, 0.f, 0.f)), 0.f, 1e-5f);
    EXPECT_NEAR(glm::distance(c.Right(), glm::vec3(0.f, 0.f, -1.f)), 0.f, 1e-5f);
}

TEST(RenderCamera, LookAtPointsForwardAtTheTargetWithUpKeptUp) {
    CameraView c;
    c.position = {2.f, 3.f, -4.f};
    const glm::vec3 target(0.f, 1.f, 2.f);
    c.LookAt(target);
    EXPECT_NEAR(glm::distance(c.Forward(), glm::normalize(target - c.position)), 0.f, 1e-5f);
    EXPECT_GT(c.Up().y, 0.f);
    // A horizontal right vector means that the view has no roll.
    EXPECT_NEAR(glm::dot(c.Right(), glm::vec3(0.f, 1.f, 0.f)), 0.f, 1e-5f);
    // Straight down: up is parallel to forward, still a valid basis.
    c.LookAt(c.position - glm::vec3(0.f, 5.f, 0.f));
    EXPECT_NEAR(glm::length(c.Right()), 1.f, 1e-5f);
    EXPECT_NEAR(c.Forward().y, -1.f, 1e-5f);
}

TEST(RenderCamera, EmptyViewportDoesNotDivideByZero) {
    CameraView c;
    c.viewportSize = {0, 0};
    // With no height to divide by, the aspect ratio falls back to 1, which keeps the conversion
    // below finite.
    EXPECT_FLOAT_EQ(c.Aspect(), 1.f);
    const glm::vec3 w = c.ScreenToWorldPoint({0.f, 0.f, 3.f});
    EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z));
}

}  // namespace
