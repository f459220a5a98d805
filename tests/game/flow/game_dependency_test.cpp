// The game's dependents receive the current GameManager, and a newer one after a restart.
#include <gtest/gtest.h>

#include "framework/core/dependency_manager.h"
#include "game/flow/game_manager.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

class GameDependent : public DependencyBehaviour {
    KESTREL_CLASS(GameDependent, DependencyBehaviour)
public:
    static void Reflect(TypeBuilder<GameDependent>&) {}
    // Counts the runs, so a test can tell a repeated notification from a handle that merely has
    // the right value.
    void OnReassignedGameManager() override { ++hookRuns; }
    int hookRuns = 0;
};

class GameDependencies : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The class is registered before any component of it is created. The dependency manager
        // follows in the same setup, so it already exists when the first dependent or GameManager
        // appears.
        ModuleRegistry::Define("Tests.GameDependencies").Add<GameDependent>();
        world->CreateObject("-DependencyManager")
            .AddComponent<Kestrel::DependencyManager>()
            .RegisterCreatedInstance();
    }
};

}  // namespace

TEST_F(GameDependencies, DependentsFollowEveryNewGameManagerAndRunTheHook) {
    GameDependent& early = world->CreateObject("early").AddComponent<GameDependent>();
    EXPECT_FALSE(early.gameManager);

    GameManager& first = world->CreateObject("gm1").AddComponent<GameManager>();
    // No frame has run, so the handle is filled while the GameManager is being added.
    EXPECT_EQ(early.gameManager.get(), &first);
    EXPECT_EQ(early.hookRuns, 1);
    EXPECT_EQ(first.gameManager.get(), &first);  // a service is a dependent too
    EXPECT_EQ(GameManager::Acquire(), &first);

    // A dependent created later picks up the current manager at once, and its hook runs for that
    // too.
    GameDependent& late = world->CreateObject("late").AddComponent<GameDependent>();
    EXPECT_EQ(late.gameManager.get(), &first);
    EXPECT_EQ(late.hookRuns, 1);

    // The first manager is still alive here; the newest one replaces it, and each hook runs
    // exactly once more.
    GameManager& second = world->CreateObject("gm2").AddComponent<GameManager>();
    EXPECT_EQ(early.gameManager.get(), &second);
    EXPECT_EQ(late.gameManager.get(), &second);
    EXPECT_EQ(early.hookRuns, 2);
    EXPECT_EQ(late.hookRuns, 2);
    EXPECT_EQ(GameManager::Acquire(), &second);
}
