// CharacterVisuals: the start-up attachment, locks after their delay of game time with
// sparkles only for long teleports, the kinematic freeze for exactly the jump's frames, a
// pending lock blocking Unlock, two locks in a row, and the appear sound only during play.
#include <gtest/gtest.h>

#include <ostream>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/character/character_visuals.h"
#include "game/player/player_controller.h"
#include "tests/game/flow/play_world.h"
#include "tests/support/expect_vec.h"

using namespace platform;

namespace {

// Builds a small chef around a kinematic shuriken and checks how locking and unlocking move him
// between the two. The anchor follows the shuriken while he is attached and the free body once he
// is unlocked; the tests read this from the source of stabilizeReplicate. chefReplicate, which
// moves the marker to the hand, copies positions only while he is free. A typical test starts the
// game, frees the chef at some distance, calls Lock and steps frames until no lock is pending.
// Pooled effects have to be marked before the Lock for the count of used ones to mean anything.
constexpr glm::vec3 kShuriken{0.f, 6.f, 0.f};
constexpr glm::vec3 kHang{0.f, -0.5f, 0.f};  // stabilizeReplicate.constantOffset
// A place no test sends the chef to, so an effect still exactly here was not taken from its pool.
constexpr glm::vec3 kUnused{100.f, 100.f, 100.f};

using testsupport::ExpectNear;

class ChefTest : public gametest::PlayWorld {
protected:
    void SetUp() override {
        PlayWorld::SetUp();
        gm = &MakeGameManager(2);
        appear = Sound(Clip(2.0));

        SceneObject& shurikenObject = world->CreateObject("Shuriken");
        shurikenObject.transform().SetPosition(kShuriken);
        shuriken = &shurikenObject.AddComponent<RigidBody>();
        // Kinematic and without gravity, the shuriken stays at kShuriken, which keeps the expected
        // places constant.
        shuriken->SetKinematic(true);
        shuriken->SetUseGravity(false);
        SceneObject& playerObject = world->CreateObject("Player");
        playerObject.SetActive(false);
        player = &playerObject.AddComponent<PlayerController>();
        player->shurikenRigid = shuriken;
        playerObject.SetActive(true);

        SceneObject& chef = world->CreateObject("Chef");
        // Inactive until each reference below is set, since the component checks its references
        // and attaches itself when it starts.
        chef.SetActive(false);
        visuals = &chef.AddComponent<CharacterVisuals>();
        chefReplicate = &chef.AddComponent<ReplicateTransformTo>();
        stabilizeReplicate = &chef.AddComponent<ReplicateTransformTo>();
        marker = &world->CreateObject("Chef Marker", &chef.transform());
        SceneObject& ragdoll = world->CreateObject("Ragdoll", &chef.transform());
        hand = &Body("Hand", ragdoll, kShuriken + kHang);
        // A child of the hand, 0.6 below it. This local position is the hanging pose that a long
        // teleport has to restore.
        limb = &Body("Limb", hand->sceneObject(), kShuriken + kHang + glm::vec3(0.f, -0.6f, 0.f));
        // The anchor and the free body are children of the chef, not of the hand, so they are not
        // among the ragdoll's bodies.
        anchor = &Body("Anchor", chef, kShuriken + kHang);
        anchor->SetKinematic(true);
        freeBody = &Body("Free Anchor", chef, kShuriken + kHang);

        // While attached, the anchor goes to the shuriken's place plus kHang: (0, 6, 0) and (0,
        // -0.5, 0) give (0, 5.5, 0).
        stabilizeReplicate->to = &anchor->transform();
        stabilizeReplicate->source = &shuriken->transform();
        stabilizeReplicate->position = true;
        stabilizeReplicate->constantOffset = kHang;
        chefReplicate->source = &hand->transform();
        chefReplicate->to = &marker->transform();
        visuals->playerController = player;
        visuals->rootRagdollRigid = hand;
        visuals->ragdollFreeMoveRigid = freeBody;
        visuals->stabilizer = anchor;
        visuals->teleportDelay = kDelay;
        visuals->chefReplicate = chefReplicate;
        visuals->stabilizeReplicate = stabilizeReplicate;
        visuals->appearSound = appear;
        chef.SetActive(true);
        Frames(3);  // the start-up lock (delay 0) has run
    }

    RigidBody& Body(const std::string& name, SceneObject& parent, glm::vec3 at) {
        SceneObject& o = world->CreateObject(name, &parent.transform());
        // Placed before the body is added, so that the RigidBody is created on an object already
        // in its final place. Without gravity it stays there and positions can be compared
        // closely.
        o.transform().SetPosition(at);
        auto& rb = o.AddComponent<RigidBody>();
        rb.SetUseGravity(false);
        return rb;
    }
    // Frees the chef and parks the free body (and so the anchor) `away` from the place the
    // chef hangs at; a few frames let the anchor and the physics settle there.
    void FreeAt(glm::vec3 away) {
        // Has to come first: until the chef is unlocked, the anchor follows the shuriken and would
        // ignore the free body.
        visuals->Unlock();
        freeBody->SetPosition(kShuriken + kHang + away);
        // Unlock sends the free body upwards at 1 unit per second; without this reset it would
        // drift away from the place it was just given.
        freeBody->SetVelocity(glm::vec3(0.f));
        Frames(3);
        ExpectNear(anchor->position(), kShuriken + kHang + away);
    }
    // Marks every teleport effect as unused, to see afterwards which were taken.
    void MarkEffectsUnused() {
        for (auto* pool : {&gm->teleportLinePfxFactory, &gm->teleportStarPfxFactory})
            for (std::size_t i = 0; i < 2; ++i) PoolItem(*pool, i)->transform().SetPosition(kUnused);
    }
    [[nodiscard]] int EffectsUsed() const {
        int n = 0;
        for (auto* pool : {&gm->teleportLinePfxFactory, &gm->teleportStarPfxFactory})
            for (std::size_t i = 0; i < 2; ++i)
                n += PoolItem(*pool, i)->transform().position() == kUnused ? 0 : 1;
        return n;
    }
    // Runs frames until no lock is pending; the number of frames it took.
    int FramesUntilLocked(int limit = 60) {
        int frames = 0;
        // The limit ends the loop if a lock never completes; the caller then gets the limit
        // itself, 60 by default, well above the 10 frames the delay test allows.
        while (visuals->IsLockPending() && frames < limit) {
            Frame();
            ++frames;
        }
        return frames;
    }
    // Covers the ragdoll only. The anchor is kinematic all the time and would say nothing about
    // the freeze.
    [[nodiscard]] bool AllKinematic() const { return hand->isKinematic() && limb->isKinematic(); }

    static constexpr float kDelay = 0.1f;  // six frames of 1/60 s

    GameManager* gm = nullptr;
    SoundAsset* appear = nullptr;
    RigidBody* shuriken = nullptr;
    PlayerController* player = nullptr;
    CharacterVisuals* visuals = nullptr;
    ReplicateTransformTo* chefReplicate = nullptr;
    ReplicateTransformTo* stabilizeReplicate = nullptr;
    SceneObject* marker = nullptr;
    RigidBody* hand = nullptr;
    RigidBody* limb = nullptr;
    RigidBody* anchor = nullptr;
    RigidBody* freeBody = nullptr;
};

TEST_F(ChefTest, StartUpAttachesAtOnceSilentlyAndDoesNotBlockUnlock) {
    EXPECT_TRUE(visuals->IsAttached());
    EXPECT_FALSE(visuals->IsLockPending()) << "the start-up lock is not a pending Lock";
    EXPECT_EQ(visuals->RagdollBodies().size(), 2u) << "the root and its descendant";
    EXPECT_FALSE(AllKinematic());
    EXPECT_EQ(Playing(), 0) << "no appear sound in Intro";
    EXPECT_EQ(stabilizeReplicate->source.get(), &shuriken->transform());
    EXPECT_FALSE(chefReplicate->position);

    visuals->Unlock();
    EXPECT_FALSE(visuals->IsAttached());
    EXPECT_EQ(stabilizeReplicate->source.get(), &freeBody->transform());
    // The free body already sits at the hanging place, so adding kHang again would pull the anchor
    // down by another 0.5.
    EXPECT_TRUE(stabilizeReplicate->ignoreConstantOffset);
    EXPECT_TRUE(stabilizeReplicate->position);
    EXPECT_TRUE(chefReplicate->position);
    ExpectNear(freeBody->position(), kShuriken + kHang);
    // Read without a frame in between, so this is the velocity Unlock itself gave.
    ExpectNear(freeBody->velocity(), {0.f, 1.f, 0.f});
}

struct TeleportCase {
    const char* name;
    float distance;
    bool sparkles;
};
void PrintTo(const TeleportCase& c, std::ostream* os) {
    *os << c.name;
}

class ChefTeleport : public ChefTest, public ::testing::WithParamInterface<TeleportCase> {};

TEST_P(ChefTeleport, LockAttachesAfterItsDelayWithSparklesOnlyForLongJumps) {
    const TeleportCase& c = GetParam();
    // The appear sound is played only during play, so the count of one below needs a started game.
    gm->StartGame();
    const glm::vec3 from = kShuriken + kHang + glm::vec3(c.distance, 0.f, 0.f);
    FreeAt({c.distance, 0.f, 0.f});
    limb->transform().SetLocalPosition({0.3f, -0.2f, 0.f});  // the chef swung out of his pose
    // Done after FreeAt, so that only effects taken by the coming Lock are counted.
    MarkEffectsUnused();

    visuals->Lock();
    EXPECT_TRUE(visuals->IsLockPending());
    const int frames = FramesUntilLocked();
    // Six frames of 1/60 s make up the delay; the upper bound leaves four more for the steps of
    // the lock after its wait.
    EXPECT_GE(frames, 6) << "the delay is 0.1 s of game time";
    EXPECT_LE(frames, 10);

    EXPECT_TRUE(visuals->IsAttached());
    const glm::vec3 to = kShuriken + kHang;
    ExpectNear(hand->transform().position(), to);
    EXPECT_EQ(stabilizeReplicate->source.get(), &shuriken->transform());
    EXPECT_FALSE(stabilizeReplicate->ignoreConstantOffset);
    EXPECT_FALSE(chefReplicate->position);
    EXPECT_EQ(Playing(), 1) << "the appear sound, once";
    // Long jumps also put the chef back in the pose he hangs in.
    const glm::vec3 limbLocal = limb->transform().localPosition();
    if (c.sparkles) {
        ExpectNear(limbLocal, {0.f, -0.6f, 0.f}, 1e-3f);
    } else {
        // A short jump leaves the limb where it had swung.
        ExpectNear(limbLocal, {0.3f, -0.2f, 0.f}, 1e-3f);
    }

    if (!c.sparkles) {
        EXPECT_EQ(EffectsUsed(), 0);
        return;
    }
    EXPECT_EQ(EffectsUsed(), 2) << "one line and one star";
    ParticleSystem* line = PoolItem(gm->teleportLinePfxFactory);
    // For a distance of 4 the jump goes from (4, 5.5, 0) to (0, 5.5, 0): the line sits at (2, 5.5,
    // 0), is 4 long in its own y and points along (-1, 0, 0).
    ExpectNear(line->transform().position(), (from + to) * 0.5f);
    ExpectNear(line->shapeScale(), {0.75f, c.distance, 1.f});
    ExpectNear(line->transform().rotation() * glm::vec3(0.f, 1.f, 0.f), glm::normalize(to - from));
    EXPECT_TRUE(line->isPlaying());
    ParticleSystem* star = PoolItem(gm->teleportStarPfxFactory);
    ExpectNear(star->transform().position(), to);  // a frame after the start it moved to the end
    EXPECT_TRUE(star->isPlaying());
}

// The first two distances lie on either side of the length from which sparkles appear, which is
// therefore somewhere between 0.1 and 0.3.
INSTANTIATE_TEST_SUITE_P(Distances, ChefTeleport,
                         ::testing::Values(TeleportCase{"Short", 0.1f, false},
                                           TeleportCase{"JustLongEnough", 0.3f, true},
                                           TeleportCase{"AcrossTheRoom", 4.f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChefTest, TheRagdollIsKinematicForExactlyTheFramesOfTheJump) {
    gm->StartGame();
    FreeAt({2.f, 0.f, 0.f});
    visuals->Lock();
    int kinematicFrames = 0;
    bool released = false;
    // Twenty frames leave room for the six of the delay, the freeze and its release, with some to
    // spare for catching a second freeze.
    for (int i = 0; i < 20; ++i) {
        Frame();
        if (AllKinematic()) {
            ++kinematicFrames;
            EXPECT_FALSE(released) << "frozen once, in one stretch";
        } else if (kinematicFrames > 0) {
            released = true;
        }
        EXPECT_EQ(hand->isKinematic(), limb->isKinematic()) << "every body together";
    }
    // Frozen at the frame of step 2 and through the attach frame; released at the end of
    // the frame after that.
    EXPECT_EQ(kinematicFrames, 2);
    EXPECT_TRUE(released);
}

TEST_F(ChefTest, UnlockDuringAPendingLockKeepsTheChefAttached) {
    gm->StartGame();
    visuals->Lock();
    // One frame puts the lock inside its 0.1 s wait, so the Unlock below arrives while it is
    // pending.
    Frame();
    ASSERT_TRUE(visuals->IsLockPending());
    visuals->Unlock();
    EXPECT_TRUE(visuals->IsAttached());
    EXPECT_EQ(stabilizeReplicate->source.get(), &shuriken->transform());
    EXPECT_FALSE(chefReplicate->position);
    FramesUntilLocked();
    // Still attached after the lock has ended: the earlier Unlock was dropped, not kept for later.
    EXPECT_TRUE(visuals->IsAttached());

    visuals->Unlock();  // once the lock is done, the chef goes
    EXPECT_FALSE(visuals->IsAttached());
    EXPECT_EQ(stabilizeReplicate->source.get(), &freeBody->transform());
}

TEST_F(ChefTest, ASecondLockHurriesTheFirstWhichThenShowsNoSparkles) {
    gm->StartGame();
    FreeAt({3.f, 0.f, 0.f});
    MarkEffectsUnused();
    visuals->Lock();
    Frame();
    visuals->Lock();
    // The first routine ends its wait at once and attaches (the long jump) without sparkles;
    // reaching its end it clears the pending lock although the second is still waiting.
    int frames = 0;
    while (visuals->IsLockPending() && frames < 10) {
        Frame();
        ++frames;
    }
    EXPECT_LE(frames, 3) << "the first lock hurried";
    EXPECT_TRUE(visuals->IsAttached());
    ExpectNear(hand->transform().position(), kShuriken + kHang);
    EXPECT_EQ(EffectsUsed(), 0) << "a hurried lock shows no sparkles";
    EXPECT_EQ(Playing(), 1);

    // The second waits for its own delay, then freezes the ragdoll again and sounds again.
    int untilFrozen = 0;
    while (!AllKinematic() && untilFrozen < 20) {
        Frame();
        ++untilFrozen;
    }
    // Both counts start at the second Lock, so their sum is the time until it freezes the ragdoll.
    // Its delay is six frames, and the bound leaves one frame of slack.
    EXPECT_GE(frames + untilFrozen, 5) << "the second lock keeps its own delay";
    EXPECT_TRUE(AllKinematic());
    // The freeze lasts two frames, so three are enough to see it released.
    Frames(3);
    EXPECT_FALSE(AllKinematic());
    // The first appear sound is still playing when the second starts, so both are counted.
    EXPECT_EQ(Playing(), 2);
}

TEST_F(ChefTest, ALockThatCompletesAfterTheGameEndedIsSilent) {
    gm->StartGame();
    visuals->Lock();
    Frame();
    // The game ends between the Lock and its completion, so the sound has to depend on the state
    // when the lock completes, not when it was asked for.
    gm->WinGame();
    FramesUntilLocked();
    EXPECT_TRUE(visuals->IsAttached());
    EXPECT_EQ(Playing(), 0);
}

TEST_F(ChefTest, WithoutItsReferencesOneErrorAndLockAndUnlockDoNothing) {
    const int before = log.Count(LogLevel::Error);
    SceneObject& o = world->CreateObject("Broken Chef");
    o.SetActive(false);
    auto& broken = o.AddComponent<CharacterVisuals>();
    // The only reference given, which is why playerController is absent from the expected list of
    // missing ones.
    broken.playerController = player;
    o.SetActive(true);
    Frame();
    broken.Lock();
    broken.Unlock();
    Frames(2);
    EXPECT_FALSE(broken.IsLockPending());
    // One error in total: the check at the start reports it, and neither Lock nor Unlock may add
    // another.
    EXPECT_EQ(log.Count(LogLevel::Error), before + 1);
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "\"Broken Chef\": required reference not set: rootRagdollRigid, "
                        "ragdollFreeMoveRigid, stabilizer, chefReplicate, stabilizeReplicate; "),
              1);
}

}  // namespace
