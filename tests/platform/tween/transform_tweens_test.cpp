/*
 * Drives transform tweens through real world frames instead of updating the engine by hand. The
 * fixture attaches a tween system to a world holding a parent and a child object; a test starts
 * tweens on their transforms, runs frames and compares the result with hand-worked positions,
 * scales and angles. It also covers the unscaled clock, rotation beyond a half turn, objects
 * destroyed while tweening, and shakes and punches that must leave the local position where it
 * began.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween_system.h"

namespace platform {
namespace {

// Orientation equality up to the quaternion's sign.
bool SameRotation(const glm::quat& a, const glm::quat& b) {
    // The dot product of two unit quaternions is the cosine of half the angle between them, and q
    // and -q are the same rotation, hence the absolute value. The threshold lets through a
    // difference of about half a degree.
    return std::abs(glm::dot(a, b)) > 1.f - 1e-5f;
}

glm::quat AboutZ(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
}

class TransformTweens : public ::testing::Test {
protected:
    // A step of 0.125 is exact in binary, so eight frames add up to one second without rounding.
    void Frames(int n, double dt = 0.125) {
        for (int i = 0; i < n; ++i) world.RunFrame(dt);
    }

    // Declaration order matters: the tween system is built on the world, and the engine reference
    // points into the system. Destruction runs in reverse, so the system goes before the world it
    // refers to.
    World world;
    TweenSystem tweens{world};
    TweenEngine& engine = tweens.engine();
    SceneObject& parent = world.CreateObject("parent");
    SceneObject& child = world.CreateObject("child", &parent.transform());
};

TEST_F(TransformTweens, MoveScaleAndRotateThroughTheFrameLoop) {
    Transform& p = parent.transform();
    Transform& c = child.transform();
    p.SetPosition(glm::vec3(10.f, 0.f, 0.f));
    c.SetLocalPosition(glm::vec3(1.f, 0.f, 0.f));
    DOMove(engine, p, glm::vec3(10.f, 4.f, 0.f), 1.f).SetEase(Ease::Linear);
    DOLocalMove(engine, c, glm::vec3(1.f, 0.f, 2.f), 1.f).SetEase(Ease::Linear);
    DOScale(engine, c, 3.f, 1.f).SetEase(Ease::Linear);
    DORotate(engine, p, AboutZ(90.f), 1.f).SetEase(Ease::Linear);
    EXPECT_EQ(engine.ActiveCount(), 4);
    Frames(4);  // 0.5 s
    // Half of each one-second linear tween has run: y from 0 to 4 is at 2, local z from 0 to 2 is
    // at 1, and scale from 1 to 3 is at 2.
    EXPECT_NEAR(p.position().y, 2.f, 1e-5f);
    EXPECT_NEAR(c.localPosition().z, 1.f, 1e-5f);
    EXPECT_NEAR(c.localScale().x, 2.f, 1e-5f);
    EXPECT_TRUE(SameRotation(p.rotation(), AboutZ(45.f)));

    EXPECT_TRUE(engine.IsTweening(&c));
    EXPECT_EQ(engine.Complete(&c), 2);  // the transform is the target
    EXPECT_EQ(c.localScale(), glm::vec3(3.f));
    EXPECT_EQ(c.localPosition(), glm::vec3(1.f, 0.f, 2.f));
    // Unlike Complete, Kill leaves the transform half-way, as the next line checks.
    EXPECT_EQ(engine.Kill(&p), 2);
    EXPECT_NEAR(p.position().y, 2.f, 1e-5f);
}

TEST_F(TransformTweens, UnscaledTweensRunWhileTheTimeScaleIsZero) {
    Transform& c = child.transform();
    world.clock().SetTimeScale(0.f);
    // SetUpdate(true) puts this tween on real time: 0.5 s takes the scale from 1 to 1.5, while the
    // scaled move below does not leave its start.
    DOScale(engine, c, 2.f, 1.f).SetEase(Ease::Linear).SetUpdate(true);
    DOLocalMove(engine, c, glm::vec3(5.f), 1.f);
    Frames(4);
    EXPECT_NEAR(c.localScale().y, 1.5f, 1e-5f);
    EXPECT_EQ(c.localPosition(), glm::vec3(0.f));
}

TEST_F(TransformTweens, FullAngleRotationSpinsBeyondAHalfTurnAndFastTakesTheShortWay) {
    Transform& left = parent.transform();
    Transform& right = child.transform();
    // A blade turning -210 degrees per loop, loops continuing where the last one ended.
    TweenHandle spin =
        DORotate(engine, left, glm::vec3(0.f, 0.f, -210.f), 1.f, RotateMode::FullAngle)
            .SetEase(Ease::Linear)
            .SetLoops(-1, LoopType::Incremental);
    // One whole loop of -210 plus half of the next, -105. Interpolating along the short way would
    // have turned -210 into +150.
    Frames(12);  // 1.5 s: -315 degrees
    EXPECT_TRUE(SameRotation(left.rotation(), AboutZ(-315.f)));
    EXPECT_TRUE(spin.IsActive());
    // Start and end change in Euler degrees, keeping the duration.
    EXPECT_TRUE(spin.ChangeStartValue(glm::vec3(0.f)));
    // The place within the loop is kept, but the loop already finished adds nothing to the new
    // range: 100 * 0.625 = 62.5, not 162.5.
    EXPECT_TRUE(spin.ChangeEndValue(glm::vec3(0.f, 0.f, 100.f)));
    Frames(1);  // 0.625 s into a loop of 0 -> 100
    EXPECT_TRUE(SameRotation(left.rotation(), AboutZ(62.5f)));

    right.SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    DOLocalRotate(engine, right, glm::vec3(0.f, 0.f, 270.f), 1.f).SetEase(Ease::Linear);
    Frames(4);
    EXPECT_TRUE(SameRotation(right.localRotation(), AboutZ(-45.f)));  // 270 is -90 the short way
}

TEST_F(TransformTweens, TweensOfADestroyedTransformStopSilently) {
    Transform& c = child.transform();
    // One flag serves both OnComplete and OnKill, so the final check proves that neither ran.
    bool called = false;
    TweenHandle move =
        DOLocalMove(engine, c, glm::vec3(4.f), 1.f).OnComplete([&] { called = true; });
    TweenHandle shake = DOShakePosition(engine, c, 1.f, 0.5f).OnKill([&] { called = true; });
    Frames(2);
    // The object lives until the frame ends, so the reference c must not be used after the next
    // Frames call.
    world.Destroy(&child);
    Frames(1);                           // destroyed at the end of this frame
    EXPECT_EQ(engine.CompleteAll(), 2);  // selected, but nothing runs on the gone transform
    // Only 0.625 s of the one-second durations has passed by now, so the tweens cannot have ended
    // by running out of time.
    Frames(2);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(shake.IsActive());
    EXPECT_FALSE(called);
    EXPECT_EQ(engine.ActiveCount(), 0);
}

TEST_F(TransformTweens, ShakeAndPunchMoveTheLocalPositionAndReturnToIt) {
    Transform& c = child.transform();
    // A parent far from the origin exposes a mix-up of world and local positions, which would
    // shift the child by 100.
    parent.transform().SetPosition(glm::vec3(0.f, 100.f, 0.f));
    c.SetLocalPosition(glm::vec3(1.f, 2.f, 3.f));
    TweenHandle shake = DOShakePosition(engine, c, 2.f, glm::vec3(1.f, 1.f, 0.f), 10, 90.f);
    Frames(3);
    EXPECT_GT(glm::length(c.localPosition() - glm::vec3(1.f, 2.f, 3.f)), 1e-3f);
    EXPECT_EQ(c.localPosition().z, 3.f);
    // A second shake completes the first at once, as the camera and blender do.
    shake.Complete();
    EXPECT_EQ(c.localPosition(), glm::vec3(1.f, 2.f, 3.f));
    DOShakePosition(engine, c, 0.5f, 2.f);
    // 0.625 s outlasts the 0.5 s shake, so the position must be back exactly, not just nearly.
    Frames(5);
    EXPECT_EQ(c.localPosition(), glm::vec3(1.f, 2.f, 3.f));

    DOPunchPosition(engine, c, glm::vec3(0.f, 1.f, 0.f), 0.5f, 2);
    Frames(1);
    EXPECT_GT(c.localPosition().y, 2.f);
    Frames(4);
    EXPECT_EQ(c.localPosition(), glm::vec3(1.f, 2.f, 3.f));
}

TEST_F(TransformTweens, TweensOfTheWorld) {
    // Compares addresses: the lookup must return the very engine of the system attached to this
    // world, not another instance.
    EXPECT_EQ(&Tweens(world), &engine);
}

}  // namespace
}  // namespace platform
