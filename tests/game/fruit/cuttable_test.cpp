// Fruit slicing: the cut inside the physics contact, the pieces' flight, the end-of-frame
// detach and removal, the cutter's body and player, and fruit that cannot be cut.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "game/events/eventer.h"
#include "game/fruit/slice_pfx_controller.h"
#include "tests/game/fruit/fruit_world.h"

using namespace fruittest;

namespace {

// Listens to FruitSliced (an extra module of the catalogue) and records what it sees at the
// moment of the raise.
class SliceWatcher {
    KESTREL_RECORD(SliceWatcher)
public:
    static void Reflect(TypeBuilder<SliceWatcher>& t) {
        t.method("OnFruitSliced", &SliceWatcher::OnFruitSliced).methodMarker<OnLocalEventAttribute>();
    }
    struct Seen {
        Cuttable* fruit;
        bool isPlayer;
        int pieceParents;  // pieces of the fruit still under it at the raise
    };
    static inline std::vector<Seen> seen;
    static void OnFruitSliced(LocalEvents::FruitSliced& e) {
        Cuttable* fruit = e.slicedFruit.get();
        int under = 0;
        if (fruit)
            for (SlicedFruit* s : fruit->sceneObject().GetComponentsInChildren<SlicedFruit>(true)) (void)s, ++under;
        seen.push_back({fruit, e.isPlayer, under});
    }
};

class Slicing : public FruitWorld {
protected:
    void SetUp() override {
        FruitWorld::SetUp();
        SliceWatcher::seen.clear();
        SetUpCatalogue({"Tests.Slicing"});
        ModuleRegistry::Define("Tests.Slicing").Add<SliceWatcher>();
        // The bus scans the catalogue when it is created: make it again with the watcher.
        world->CreateObject("-Eventer2").AddComponent<Eventer>();
        gm = &MakeGameManager();
    }
    // An apple hanging still (no gravity) at the origin.
    Cuttable& StillApple(const glm::vec3& at = {0, 0, 0}) {
        SceneObject& apple = Spawn("Fruit/Apple", at);
        apple.GetComponent<RigidBody>()->SetUseGravity(false);
        RunFrames(1);  // onStarted: random orientation and spin
        apple.GetComponent<RigidBody>()->SetAngularVelocity({0, 0, 0});
        return *apple.GetComponent<Cuttable>();
    }
    std::vector<SlicedFruit*> Pieces() { return world->FindComponents<SlicedFruit>(true); }

    GameManager* gm = nullptr;
};

}  // namespace

TEST_F(Slicing, ACutterPassingThroughSlicesInThePhysicsStepAndFreesThePiecesAtTheEndOfTheFrame) {
    Cuttable& apple = StillApple();
    Ref<SceneObject> fruit(&apple.sceneObject());
    apple.rotationSpreadOnSlice = 0.f;
    const auto appleColorMax = apple.sliceParticleColor.colorMax;  // the apple is freed by the cut
    MakeCutter({-3, 0, 0}, {12, 0, 0});

    ASSERT_TRUE(RunUntil([&] { return !SliceWatcher::seen.empty(); }, 60));
    ASSERT_EQ(SliceWatcher::seen.size(), 1u);
    EXPECT_EQ(SliceWatcher::seen[0].fruit, &apple);
    EXPECT_FALSE(SliceWatcher::seen[0].isPlayer);
    EXPECT_EQ(SliceWatcher::seen[0].pieceParents, 0);  // the event comes before the pieces

    // The frame of the cut has ended: the pieces are free root objects, the fruit is gone.
    EXPECT_FALSE(fruit);
    const auto pieces = Pieces();
    ASSERT_TRUE(pieces.size() == 2 || pieces.size() == 4) << pieces.size();
    for (SlicedFruit* p : pieces) {
        EXPECT_EQ(p->sceneObject().parent(), nullptr);
        EXPECT_FALSE(p->rb->isKinematic());
        EXPECT_GE(p->fillByAmount, 1);
        EXPECT_EQ(p->monetaryValuePerSliceMinMax, glm::vec2(1, 3));
        EXPECT_EQ(p->sliceParticleColor.colorMax, appleColorMax);
    }
    // One physics step after the cut: x velocity = velocityMult along the cutter, z = -3.
    const glm::vec3 v = pieces[0]->rb->velocity();
    EXPECT_NEAR(v.x, 2.f, 0.15f);
    EXPECT_NEAR(v.y, 0.f, 0.3f);  // gravity of one step
    EXPECT_NEAR(v.z, -3.f, 0.15f);
}

TEST_F(Slicing, PieceVelocitiesFollowTheCutDirection) {
    struct Case {
        const char* name;
        glm::vec3 cutter;
        float spread;
        glm::vec3 expectedXY;  // per unit of velocityMult
    };
    const Case cases[] = {
        {"moving cutter, no spread", {0, 8, 0}, 0.f, {0, 1, 0}},
        {"diagonal cutter", {6, 6, 0}, 0.f, {0.7071f, 0.7071f, 0}},
        {"cutter at rest", {0, 0, 0}, 30.f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cuttable& fruit = StillApple({0, 0, 0});
        fruit.rotationSpreadOnSlice = c.spread;
        RigidBody& cutter = MakeCutter({5, 5, 0}, c.cutter);
        fruit.Slice(&cutter, nullptr);
        for (SlicedFruit* p : Pieces()) {
            const glm::vec3 v = p->rb->velocity();  // set, not yet stepped
            EXPECT_NEAR(v.x, c.expectedXY.x * fruit.velocityMult, 1e-4f);
            EXPECT_NEAR(v.y, c.expectedXY.y * fruit.velocityMult, 1e-4f);
            EXPECT_FLOAT_EQ(v.z, -3.f);
            EXPECT_NEAR(glm::length(p->rb->angularVelocity()), 4.f, 1e-3f);
        }
        RunFrames(1);
        for (SlicedFruit* p : Pieces()) world->DestroyImmediate(&p->sceneObject());
        world->DestroyImmediate(&cutter.sceneObject());
    }
}

TEST_F(Slicing, TheCutterIsFoundThroughItsAncestorsAndAPlayerlessCutterStillSlices) {
    Cuttable& apple = StillApple();
    MakeCutter({-3, 0, 0}, {12, 0, 0}, /*asChildCollider=*/true);
    ASSERT_TRUE(RunUntil([&] { return !SliceWatcher::seen.empty(); }, 60));
    EXPECT_FALSE(SliceWatcher::seen[0].isPlayer);
    (void)apple;
    // The flash came from the pool and was aimed along the cutter.
    SlicePfxController* fx = gm->SlicePfxFactory.LastItem().get();
    ASSERT_NE(fx, nullptr);
    ASSERT_FALSE(fx->directionPfxes.empty());
    const glm::vec3 up = fx->directionPfxes[0]->up();
    EXPECT_NEAR(up.x, 1.f, 1e-3f);
}

TEST_F(Slicing, ASecondCutterDoesNothingButTheIntakeStillRemovesTheFruit) {
    Cuttable& apple = StillApple();
    RigidBody& cutter = MakeCutter({5, 5, 0}, {1, 0, 0});
    apple.Slice(&cutter, nullptr);
    const std::size_t pieces = Pieces().size();
    apple.onTriggerContact(*cutter.GetComponent<Collider>());
    EXPECT_EQ(SliceWatcher::seen.size(), 1u);
    EXPECT_EQ(Pieces().size(), pieces);

    Cuttable& whole = StillApple({0, 5, 0});
    Ref<SceneObject> wholeRef(&whole.sceneObject());
    Collider& intake = MakeTrigger("Intake", "Despawner", {0, -20, 0}, {1, 1, 1});
    whole.onTriggerContact(intake);
    EXPECT_FALSE(whole.sceneObject().activeSelf());
    RunFrames(1);
    EXPECT_FALSE(wholeRef);
}

TEST_F(Slicing, AnUncutFruitFallingIntoTheIntakeVanishesWithoutAnEvent) {
    SceneObject& apple = Spawn("Fruit/Apple", {0, 2, 0});
    Ref<SceneObject> ref(&apple);
    MakeTrigger("Intake", "Despawner", {0, -2, 0}, {4, 1, 4});
    ASSERT_TRUE(RunUntil([&] { return !ref; }, 180));
    EXPECT_TRUE(SliceWatcher::seen.empty());
    EXPECT_TRUE(Pieces().empty());
}

TEST_F(Slicing, AFruitThatCannotBeCutSaysSoOnceAndTheGameGoesOn) {
    struct Case {
        const char* name;
        std::function<void(Cuttable&)> spoil;
        const char* why;
    };
    const Case cases[] = {
        {"no cut groups",
         [this](Cuttable& f) {
             while (f.subObjectsParent->childCount() > 0) world->DestroyImmediate(&f.subObjectsParent->GetChild(0).sceneObject());
         },
         "has no cut groups"},
        {"a piece without a body",
         [this](Cuttable& f) {
             for (int g = 0; g < f.subObjectsParent->childCount(); ++g)
                 world->DestroyImmediate(f.subObjectsParent->GetChild(g).GetChild(0).sceneObject().GetComponent<RigidBody>());
         },
         "has no RigidBody"},
        {"no subObjectsParent", [](Cuttable& f) { f.subObjectsParent = nullptr; }, "subObjectsParent is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        SliceWatcher::seen.clear();
        Cuttable& fruit = StillApple({0, 0, 0});
        c.spoil(fruit);
        MakeCutter({-3, 0, 0}, {12, 0, 0});
        RunFrames(40);
        EXPECT_TRUE(SliceWatcher::seen.empty());
        EXPECT_EQ(log.Count(LogLevel::Error, "Cuttable: the fruit 'Apple' cannot be cut"), 1) << LogText(log);
        EXPECT_EQ(log.Count(LogLevel::Error, c.why), 1) << LogText(log);
        EXPECT_TRUE(Pieces().empty());
        world->DestroyImmediate(&fruit.sceneObject());
    }
}
