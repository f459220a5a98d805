// The kitchen content: fruit cut anywhere in the play area leaves pieces that fall into the
// hopper, ride the shredder's rollers and reach the intake; uncut fruit is drained.
#include <gtest/gtest.h>

#include <map>

#include "game/events/eventer.h"
#include "game/juice/fruit_juice_filler.h"
#include "tests/game/fruit/fruit_world.h"

using namespace fruittest;

namespace {

class Arrivals {
    KESTREL_RECORD(Arrivals)
public:
    static void Reflect(TypeBuilder<Arrivals>& t) {
        t.method("OnSliceBlended", &Arrivals::OnSliceBlended).methodMarker<OnLocalEventAttribute>();
    }
    struct Arrival {
        bool carried;  // kinematic and under a trigger tagged "Shredder"
    };
    static inline std::map<std::uint64_t, std::vector<Arrival>> seen;  // by instance id
    static void OnSliceBlended(LocalEvents::SliceBlended& e) {
        const SlicedFruit* p = e.slicedFruit.get();
        const Transform* parent = p ? p->transform().parent() : nullptr;
        if (p) seen[p->instanceId()].push_back({p && p->rb->isKinematic() && parent && parent->CompareTag("Shredder")});
    }
};

class Kitchen : public FruitWorld {
protected:
    void SetUp() override {
        FruitWorld::SetUp();
        Arrivals::seen.clear();
        SetUpCatalogue({"Tests.Kitchen"});
        ModuleRegistry::Define("Tests.Kitchen").Add<Arrivals>();
        world->CreateObject("-Eventer2").AddComponent<Eventer>();
        gm = &MakeGameManager();
        world->Instantiate(Template("Kitchen/Kitchen"));
        // The play area's walls, panes and counter, as the gameplay scene has them: a piece that
        // misses the hopper stays on the counter instead of falling to the drain.
        struct Box {
            glm::vec3 at, size;
        };
        for (const Box& b : {Box{{-7.5f, 6, 0}, {6, 30, 3.6f}}, Box{{7.5f, 6, 0}, {6, 30, 3.6f}},
                             Box{{0, 17.5f, 0}, {21, 6, 3.6f}}, Box{{0, -7.5f, -1}, {21, 10, 8}},
                             Box{{0, 6, 3.5f}, {9, 17, 4}}, Box{{0, 6, -6.5f}, {9, 17, 4}}}) {
            SceneObject& wall = world->CreateObject("Wall");
            wall.SetTag("Wall");
            wall.transform().SetPosition(b.at);
            wall.AddComponent<BoxCollider>().SetSize(b.size);
        }
        RunFrames(2);
    }
    GameManager* gm = nullptr;
};

}  // namespace

TEST_F(Kitchen, PiecesCutAnywhereInThePlayAreaRideTheShredderIntoTheIntake) {
    struct Cut {
        glm::vec3 at;
        glm::vec3 cutter;  // cutter velocity
    };
    std::vector<Cut> cuts;
    const glm::vec3 directions[] = {{12, 0, 0}, {-9, 9, 0}, {0, -12, 0}, {8, 8, 0}};
    int d = 0;
    for (float y : {1.f, 5.f, 9.f, 13.f})
        for (float x : {-3.8f, -2.f, 0.f, 2.f, 3.8f}) cuts.push_back({{x, y, 0}, directions[d++ % 4]});

    std::vector<Ref<SlicedFruit>> pieces;
    const char* fruit[] = {"Fruit/Apple", "Fruit/Orange", "Fruit/Lemon", "Fruit/Watermelon", "Fruit/Kiwi", "Fruit/Plum"};
    int f = 0;
    for (const Cut& c : cuts) {
        SceneObject& o = Spawn(fruit[f++ % 6], c.at);
        RunFrames(1);
        RigidBody& cutter = MakeCutter(c.at + glm::vec3(5, 5, 0), c.cutter);
        o.GetComponent<Cuttable>()->Slice(&cutter, nullptr);
        for (SlicedFruit* p : o.GetComponentsInChildren<SlicedFruit>(true)) pieces.emplace_back(p);
        world->Destroy(&cutter.sceneObject());
        RunFrames(3);
    }
    ASSERT_GT(pieces.size(), 2 * cuts.size());

    const auto allGone = [&] {
        for (const auto& p : pieces)
            if (p) return false;
        return true;
    };
    RunUntil(allGone, 60 * 25);
    int lost = 0;
    for (const auto& p : pieces)
        if (p) {
            ++lost;
            ADD_FAILURE() << "a piece never reached the intake; it rests at (" << p->transform().position().x << ", "
                          << p->transform().position().y << ", " << p->transform().position().z << ")";
        }
    EXPECT_EQ(lost, 0);
    int carried = 0, blended = 0;
    for (const auto& [piece, arrivals] : Arrivals::seen) {
        EXPECT_EQ(arrivals.size(), 1u);
        ++blended;
        carried += arrivals[0].carried;
    }
    EXPECT_EQ(blended, static_cast<int>(pieces.size()));
    // Most ride the rollers; a few drop straight into the gap between them.
    EXPECT_GE(carried, blended * 2 / 3) << carried << " of " << blended;
    // The glass filled up.
    const auto glasses = world->FindComponents<FruitJuiceFiller>(false);
    ASSERT_EQ(glasses.size(), 1u);
    EXPECT_EQ(glasses[0]->juiceIndex, glasses[0]->fillSegments);
}

TEST_F(Kitchen, UncutFruitFallsThroughAndIsDrained) {
    std::vector<Ref<SceneObject>> fruit;
    for (float x : {-3.5f, 0.f, 3.5f}) fruit.emplace_back(&Spawn("Fruit/Kiwi", {x, 8, 0}));
    RunUntil(
        [&] {
            for (const auto& f : fruit)
                if (f) return false;
            return true;
        },
        60 * 10);
    for (const auto& f : fruit) EXPECT_FALSE(f);
    EXPECT_TRUE(Arrivals::seen.empty());
}
