// Sliced pieces and the shredder: riding, shredding at the intake, the rest nudge, and the
// shredder's blades and bob.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "game/events/eventer.h"
#include "game/fruit/shredder_controller.h"
#include "game/fruit/slice_pfx_controller.h"
#include "tests/game/fruit/fruit_world.h"

using namespace fruittest;

namespace {

// Gathers the piece from each SliceBlended event in a static list, so the tests below can tell
// whether a piece was handed over for blending, which one it was and how often it happened. The
// tests use the stored pointers only for comparing and counting.
class BlendWatcher {
    KESTREL_RECORD(BlendWatcher)
public:
    static void Reflect(TypeBuilder<BlendWatcher>& t) {
        t.method("OnSliceBlended", &BlendWatcher::OnSliceBlended).methodMarker<OnLocalEventAttribute>();
    }
    static inline std::vector<SlicedFruit*> seen;
    static void OnSliceBlended(LocalEvents::SliceBlended& e) { seen.push_back(e.slicedFruit.get()); }
};

class Pieces : public FruitWorld {
protected:
    void SetUp() override {
        FruitWorld::SetUp();
        // The list is static and outlives the world of a test, so entries from an earlier test in
        // the same run would otherwise be counted here.
        BlendWatcher::seen.clear();
        SetUpCatalogue({"Tests.Pieces"});
        ModuleRegistry::Define("Tests.Pieces").Add<BlendWatcher>();
        world->CreateObject("-Eventer2").AddComponent<Eventer>();
        gm = &MakeGameManager();
    }
    // A loose piece as the cut leaves it: its own body and collider, then a SlicedFruit.
    SlicedFruit& MakePiece(const glm::vec3& at, const glm::vec3& velocity, bool gravity = true) {
        SceneObject& o = world->CreateObject("Piece");
        o.transform().SetPosition(at);
        RigidBody& body = o.AddComponent<RigidBody>();
        // Tests that need a known speed or a fixed place pass false, so that only the given
        // velocity moves the piece.
        body.SetUseGravity(gravity);
        o.AddComponent<SphereCollider>().SetRadius(0.2f);
        SlicedFruit& piece = o.AddComponent<SlicedFruit>();
        piece.sliceParticleColor = ParticleColor(Color(0.9f, 0.2f, 0.3f, 1.f));
        piece.fillByAmount = 1;
        body.SetVelocity(velocity);
        return piece;
    }

    GameManager* gm = nullptr;
};

}  // namespace

TEST_F(Pieces, APieceReachingTheIntakeWithoutTheShredderIsShreddedAtItsSpeedOverFive) {
    // Without gravity the piece keeps falling at 6 units per second until it is touched. The 2
    // units to the trigger's centre take about a third of a second, or 20 frames, well inside the
    // 60 allowed below.
    SlicedFruit& piece = MakePiece({0, 2, 0}, {0, -6, 0}, false);
    // Becomes false when the object is destroyed. The end of the shred is awaited through it,
    // because the plain reference to the piece must not be used after that.
    Ref<SceneObject> ref(&piece.sceneObject());
    MakeTrigger("Intake", "Despawner", {0, 0, 0}, {2, 0.5f, 2});

    ASSERT_TRUE(RunUntil([&] { return !BlendWatcher::seen.empty(); }, 60));
    EXPECT_EQ(BlendWatcher::seen, std::vector<SlicedFruit*>{&piece});
    EXPECT_FALSE(piece.col->enabled());
    // A fall of 6 divided by 5 leaves 1.2 downwards: the piece is slowed, not stopped.
    EXPECT_NEAR(piece.rb->velocity().y, -6.f / 5.f, 0.05f);
    SlicePfxController* burst = gm->ShredSlicePfxFactory.LastItem().get();
    ASSERT_NE(burst, nullptr);
    EXPECT_NEAR(glm::distance(burst->transform().position(), piece.transform().position()), 0.f, 0.15f);
    // The burst is already placed at the piece but still silent. Its start is timed below.
    EXPECT_FALSE(burst->mainPfx->isPlaying());

    // The burst plays half a shred later, in the piece's colour; the piece is gone after one.
    const double shredStart = world->clock().time();
    ASSERT_TRUE(RunUntil([&] { return burst->mainPfx->isPlaying(); }, 30));
    // The state is looked at once a frame, so the measured time can be late by a frame or so. The
    // tolerance is 1.5 frames, or 0.025 seconds.
    EXPECT_NEAR(world->clock().time() - shredStart, 0.2, 1.5 / 60);
    EXPECT_EQ(burst->mainPfx->GetStartColor().colorMax, Color(0.9f, 0.2f, 0.3f, 1.f));
    EXPECT_TRUE(ref);
    ASSERT_TRUE(RunUntil([&] { return !ref; }, 30));
    EXPECT_NEAR(world->clock().time() - shredStart, 0.4, 2.5 / 60);
    // Still one event after the piece is gone: neither the burst nor the removal sends another.
    EXPECT_EQ(BlendWatcher::seen.size(), 1u);
}

TEST_F(Pieces, TheShredderCarriesAPieceAndASecondShredderChangesNothing) {
    SlicedFruit& piece = MakePiece({0, 1.5f, 0}, {0, 0, 0});
    Collider& first = MakeTrigger("Shredder A", "Shredder", {0, 0, 0}, {3, 1, 3});
    // Both triggers fill the same space, so the piece may be taken by either. The test reads the
    // parent to learn which one won and accepts both.
    Collider& second = MakeTrigger("Shredder B", "Shredder", {0, 0, 0}, {3, 1, 3});
    ASSERT_TRUE(RunUntil([&] { return piece.rb->isKinematic(); }, 90));
    Transform* parent = piece.transform().parent();
    ASSERT_TRUE(parent == &first.transform() || parent == &second.transform());
    // Copied before the shredder moves, as the later position is compared with it.
    const glm::vec3 worldPos = piece.transform().position();

    // The shredder moves: the piece goes with it.
    parent->SetPosition(parent->position() + glm::vec3(1, 0, 0));
    RunFrames(2);
    EXPECT_NEAR(piece.transform().position().x, worldPos.x + 1.f, 1e-4f);
    // Touching the other shredder trigger again changes nothing.
    piece.onTriggerContact(parent == &first.transform() ? second : first);
    EXPECT_EQ(piece.transform().parent(), parent);
    // Riding alone must not count as blended. Only the intake sends the event.
    EXPECT_TRUE(BlendWatcher::seen.empty());
}

TEST_F(Pieces, ShreddingStartsOnceEvenWhenTheIntakeIsTouchedAgain) {
    SlicedFruit& piece = MakePiece({0, 5, 0}, {0, 0, 0}, false);
    // The piece hangs 10 units above the intake without gravity, so the two direct calls below are
    // the only contacts it gets.
    Collider& intake = MakeTrigger("Intake", "Despawner", {0, -5, 0}, {1, 1, 1});
    piece.onTriggerContact(intake);
    piece.onTriggerContact(intake);
    EXPECT_EQ(BlendWatcher::seen.size(), 1u);
}

TEST_F(Pieces, APieceAtRestIsNudgedTowardsTheMiddle) {
    struct Case {
        float x;
        float expected;
    };
    // The middle itself counts as the right-hand side: x = 0 gives -0.2 just as 1.5 does, and only
    // a negative x gives +0.2.
    for (const Case c : {Case{0.f, -0.2f}, Case{1.5f, -0.2f}, Case{-1.5f, 0.2f}}) {
        SCOPED_TRACE(c.x);
        // A speed of 0.05 is slow enough to count as rest, while the speed of 1 used after the
        // loop is not. The small z part also shows that the nudge replaces x alone.
        SlicedFruit& piece = MakePiece({c.x, 3, 0}, {0, 0, 0.05f}, false);
        RunFrames(1);
        EXPECT_NEAR(piece.rb->velocity().x, c.expected, 1e-5f);
        EXPECT_NEAR(piece.rb->velocity().z, 0.05f, 1e-5f);  // y and z are kept
        world->DestroyImmediate(&piece.sceneObject());
    }
    // A moving piece is left alone.
    SlicedFruit& moving = MakePiece({2, 3, 0}, {0, 0, 1}, false);
    RunFrames(1);
    EXPECT_FLOAT_EQ(moving.rb->velocity().x, 0.f);
}

TEST(ShredderRotation, GetRotationAddsToTheZAngle) {
    World world;
    SceneObject& o = world.CreateObject("blade");
    o.transform().SetEulerAngles({0, 0, 30});
    // 30 + (-45) = -15. The sum is expected as it is, not brought into the range from 0 to 360.
    const glm::vec3 r = ShredderController::GetRotation(o.transform(), -45.f);
    EXPECT_NEAR(r.z, -15.f, 1e-3f);
}

TEST_F(Pieces, TheShredderSpinsItsBladesApartAndBobsItsHolderAtTheWorkingPace) {
    SceneObject& holder = world->CreateObject("Holder");
    holder.transform().SetPosition({0, -1, 0});
    SceneObject& left = world->CreateObject("Left", &holder.transform());
    SceneObject& right = world->CreateObject("Right", &holder.transform());
    SceneObject& o = world->CreateObject("Shredder");
    // The object stays inactive until the holder, both blades and the curve are set, so the
    // controller becomes active with everything in place.
    o.SetActive(false);
    ShredderController& shredder = o.AddComponent<ShredderController>();
    shredder.shredderHolder = &holder.transform();
    shredder.leftShredder = &left.transform();
    shredder.rightShredder = &right.transform();
    shredder.shakeEaseCurve = AnimationCurve({{0.f, 0.f, 0.f, 0.f}, {0.5f, 1.f, 0.f, 0.f}, {1.f, 0.f, 0.f, 0.f}});
    o.SetActive(true);

    float highest = -1.f, lowest = 1.f;
    double leftTurned = 0, rightTurned = 0;
    float lastLeft = left.transform().eulerAngles().z, lastRight = right.transform().eulerAngles().z;
    // Angles jump at the end of a turn, so a step from 359 to 2 reads as -357 and is corrected to
    // +3. This holds while a blade turns less than 180 degrees a frame; at 210 degrees a second it
    // turns about 3.5.
    auto wrap = [](float d) { return d > 180.f ? d - 360.f : d < -180.f ? d + 360.f : d; };
    for (int i = 0; i < 60; ++i) {
        RunFrames(1);
        // The holder starts at y = -1, so adding 1 gives its offset from the start.
        const float y = holder.transform().localPosition().y + 1.f;
        highest = std::max(highest, y);
        lowest = std::min(lowest, y);
        const float l = left.transform().eulerAngles().z, r = right.transform().eulerAngles().z;
        leftTurned += wrap(l - lastLeft);
        rightTurned += wrap(r - lastRight);
        lastLeft = l;
        lastRight = r;
    }
    EXPECT_NEAR(leftTurned, -210.0, 4.0);   // one second of the working pace
    EXPECT_NEAR(rightTurned, 210.0, 4.0);
    EXPECT_NEAR(highest, 0.5f, 0.02f);      // shakeAmp x shakeWorkMult above the start
    EXPECT_NEAR(lowest, 0.f, 0.05f);
}
