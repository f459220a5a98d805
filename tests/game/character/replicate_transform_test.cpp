// ReplicateTransform / ReplicateTransformTo: the position with its offsets (kept, constant in
// the source's axes, world up), the rotation follow rate (above 100 snaps), the scale, which
// target moves, and a follower without target or source doing nothing.
#include <gtest/gtest.h>

#include <ostream>

#include <glm/gtc/quaternion.hpp>

#include "game/character/replicate_transform.h"
#include "tests/support/expect_vec.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

using testsupport::ExpectNear;
float Angle(const glm::quat& a, const glm::quat& b) {
    return glm::angle(glm::inverse(a) * b);
}

const glm::quat kQuarterTurnY = glm::angleAxis(glm::radians(90.f), glm::vec3(0.f, 1.f, 0.f));

class Follower : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        source = &world->CreateObject("Source").transform();
        source->SetPosition({1.f, 2.f, 3.f});
        source->SetRotation(kQuarterTurnY);
        target = &world->CreateObject("Target").transform();
        target->SetPosition({1.f, 2.f, 5.f});  // 2 units along world +z from the source
    }
    // A follower on its own object moving `target`, set up by `configure` before it exists.
    template <class Configure>
    ReplicateTransformTo& Make(Configure configure) {
        SceneObject& o = world->CreateObject("Follower");
        o.SetActive(false);
        auto& f = o.AddComponent<ReplicateTransformTo>();
        f.source = source;
        f.to = target;
        configure(f);
        o.SetActive(true);
        return f;
    }
    Transform* source = nullptr;
    Transform* target = nullptr;
};

struct PositionCase {
    const char* name;
    bool keepOffset, ignoreConstantOffset;
    float upOffset;
    glm::vec3 want;  // where the target goes
};
void PrintTo(const PositionCase& c, std::ostream* os) {
    *os << c.name;
}

class FollowerPosition : public Follower, public ::testing::WithParamInterface<PositionCase> {};

// The source sits at (1, 2, 3) turned a quarter about y, so its local x is world -z; the
// constant offset (1, 0, 0) therefore lands one unit along world -z. The kept offset is the
// target's start distance (0, 0, 2) in the source's axes, i.e. world (2, 0, 0).
TEST_P(FollowerPosition, PlacesTheTargetAtTheSourcePlusItsOffsets) {
    const PositionCase& c = GetParam();
    ReplicateTransformTo& f = Make([&](ReplicateTransformTo& r) {
        r.position = true;
        r.keepOffset = c.keepOffset;
        r.ignoreConstantOffset = c.ignoreConstantOffset;
        r.upOffset = c.upOffset;
        r.constantOffset = {1.f, 0.f, 0.f};
    });
    RunFrames(1);
    ExpectNear(target->position(), c.want);
    EXPECT_EQ(target->rotation(), glm::quat(1.f, 0.f, 0.f, 0.f)) << "only the position is copied";
    source->SetPosition({0.f, 0.f, 0.f});
    RunFrames(1);
    ExpectNear(target->position(), c.want - glm::vec3(1.f, 2.f, 3.f));
    EXPECT_EQ(f.offset, c.keepOffset ? glm::vec3(0.f, 0.f, 2.f) : glm::vec3(0.f)) << "captured once";
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, FollowerPosition,
    ::testing::Values(PositionCase{"ConstantOffsetInTheSourceAxes", false, false, 0.f, {1.f, 2.f, 2.f}},
                      PositionCase{"ConstantOffsetIgnored", false, true, 0.f, {1.f, 2.f, 3.f}},
                      PositionCase{"UpOffsetAlongWorldUp", false, true, 1.5f, {1.f, 3.5f, 3.f}},
                      PositionCase{"KeptOffsetPlusConstant", true, false, 0.f, {3.f, 2.f, 2.f}},
                      PositionCase{"KeptOffsetAlone", true, true, 0.f, {3.f, 2.f, 3.f}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RotationCase {
    const char* name;
    float rotationLerpTime;
    float share;  // of the quarter turn made in one 1/60 s frame
};
void PrintTo(const RotationCase& c, std::ostream* os) {
    *os << c.name;
}

class FollowerRotation : public Follower, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(FollowerRotation, TurnsTowardsTheSourceAtItsRatePerSecond) {
    const RotationCase& c = GetParam();
    Make([&](ReplicateTransformTo& r) {
        r.rotation = true;
        r.rotationLerpTime = c.rotationLerpTime;
    });
    RunFrames(1);
    // Normalised linear interpolation from the start (identity) towards the source.
    const glm::quat start(1.f, 0.f, 0.f, 0.f);
    const glm::quat want = glm::normalize(start * (1.f - c.share) + kQuarterTurnY * c.share);
    EXPECT_NEAR(Angle(target->rotation(), want), 0.f, 1e-3f);
    ExpectNear(target->position(), {1.f, 2.f, 5.f});
    if (c.rotationLerpTime > 100.f) {
        // Snapping copies the source every frame, whatever it does.
        const glm::quat next = glm::angleAxis(glm::radians(-40.f), glm::vec3(1.f, 0.f, 0.f));
        source->SetRotation(next);
        RunFrames(1);
        EXPECT_NEAR(Angle(target->rotation(), next), 0.f, 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, FollowerRotation,
                         ::testing::Values(RotationCase{"Snaps150", 150.f, 1.f},
                                           RotationCase{"Thirty", 30.f, 0.5f},
                                           RotationCase{"Six", 6.f, 0.1f},
                                           RotationCase{"Zero", 0.f, 0.f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Follower, OverrideToMovesInsteadOfToAndScaleIsCopied) {
    Transform& other = world->CreateObject("Other").transform();
    source->SetLocalScale({2.f, 3.f, 4.f});
    ReplicateTransformTo& f = Make([&](ReplicateTransformTo& r) {
        r.position = true;
        r.scale = true;
        r.overrideTo = &other;
    });
    RunFrames(1);
    ExpectNear(other.position(), {1.f, 2.f, 3.f});
    ExpectNear(other.localScale(), {2.f, 3.f, 4.f});
    ExpectNear(target->position(), {1.f, 2.f, 5.f});
    f.overrideTo = nullptr;
    RunFrames(1);
    ExpectNear(target->position(), {1.f, 2.f, 3.f});  // back to `to`
}

TEST_F(Follower, WithoutTargetOrSourceNothingMovesAndSnapIsExact) {
    ReplicateTransformTo& f = Make([&](ReplicateTransformTo& r) {
        r.position = true;
        r.rotation = true;
        r.rotationLerpTime = 150.f;
        r.to = nullptr;
    });
    RunFrames(1);
    ExpectNear(target->position(), {1.f, 2.f, 5.f});
    f.SnapToPosition();
    ExpectNear(target->position(), {1.f, 2.f, 5.f});

    f.to = target;
    f.source = nullptr;
    RunFrames(1);
    ExpectNear(target->position(), {1.f, 2.f, 5.f});

    f.source = source;
    f.constantOffset = {0.f, 9.f, 0.f};
    f.position = false;
    f.SnapToPosition();
    ExpectNear(target->position(), {1.f, 2.f, 3.f});  // no offsets when snapping
}

}  // namespace
