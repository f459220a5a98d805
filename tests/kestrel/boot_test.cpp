// Boot: the persistent singletons, their order and the timing of Instance().
#include <gtest/gtest.h>

#include "framework/audio/sound_manager.h"
#include "framework/core/dependency_manager.h"
#include "framework/core/type_catalogue.h"
#include "framework/persistence/local_cache.h"
#include "game/events/eventer.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

// Runs the boot step that creates the persistent singletons and checks which root objects appear,
// in what order, and when Instance() starts to answer. CreatePersistentScripts takes its classes
// from the type catalogue, so a test that adds its own classes sets up and defines their module
// before that call. The classes below serve as probes: one records what Instance() answers in its
// hooks, the others carry a marker that keeps them out.
class Boot : public testsupport::WorldFixture {};

// A persistent class that records what Instance() answers in each hook.
class ProbeSingleton : public PersistentBehaviour<ProbeSingleton> {
    KESTREL_CLASS(ProbeSingleton, PersistentBehaviour<ProbeSingleton>)
public:
    static void Reflect(TypeBuilder<ProbeSingleton>&) {}
    void onCreated() override { seenInCreated = Instance() != nullptr; }
    void onEnabled() override { seenInEnabled = Instance() != nullptr; }
    void onStarted() override { seenInStarted = Instance() == this; }
    // Each flag starts at the value that would fail its check, so a hook that is never called is
    // noticed too.
    bool seenInCreated = true, seenInEnabled = true, seenInStarted = false;
};

class SkippedSingleton : public PersistentBehaviour<SkippedSingleton> {
    KESTREL_CLASS(SkippedSingleton, PersistentBehaviour<SkippedSingleton>)
public:
    // The marker is set on the type's reflection data, which is where the boot step can see it
    // without creating an object.
    static void Reflect(TypeBuilder<SkippedSingleton>& t) { t.marker<IgnorePersistenceAttribute>(); }
};

// Skipped through its base class: the marker is inheritable.
class SkippedChild : public SkippedSingleton {
    KESTREL_CLASS(SkippedChild, SkippedSingleton)
public:
    // Left empty on purpose of the test case: the marker must reach this class from its base and
    // not from its own registration.
    static void Reflect(TypeBuilder<SkippedChild>&) {}
};

std::vector<std::string> KeptNames(World& w) {
    std::vector<std::string> names;
    // Keeps the order of the roots, which lets a test check the creation order by comparing whole
    // lists.
    for (const auto& r : w.keepAliveScene().roots()) names.push_back(r->name());
    return names;
}
}  // namespace

TEST_F(Boot, CreatesTheNineSingletonsInOrderAndTheySurviveSceneChanges) {
    PersistentBehaviourSetup::CreatePersistentScripts();
    const std::vector<std::string> expected = {"-LocalCache",  "-SaveHandler",       "-SceneHandler",
                                               "-SoundManager", "-UserInput",         "-DependencyManager",
                                               "-HapticFeedbackController", "-Eventer", "-CurrencyManager"};
    // Compares names and order together, so an added, missing or moved singleton fails here.
    EXPECT_EQ(KeptNames(*world), expected);
    ASSERT_NE(Kestrel::DependencyManager::Instance(), nullptr);
    EXPECT_EQ(&Kestrel::DependencyManager::Instance()->sceneObject(), world->FindRootObject("-DependencyManager"));

    WriteContent("Scenes/A.scene.json", R"({"objects": [{"name": "a"}]})");
    WriteContent("Scenes/B.scene.json", R"({"objects": [{"name": "b"}]})");
    ASSERT_NE(loader->LoadScene("A"), nullptr);
    // The second load replaces scene A with scene B, so the singletons have to survive a real
    // change of scene.
    ASSERT_NE(loader->LoadScene("B"), nullptr);
    EXPECT_EQ(KeptNames(*world), expected);
    EXPECT_NE(LocalCache::Instance(), nullptr);
}

TEST_F(Boot, InstanceIsEmptyDuringCreationHooksAndSetFromStart) {
    SetUpCatalogue({"Tests.Boot"});
    ModuleRegistry::Define("Tests.Boot", {}).Add<ProbeSingleton>();
    PersistentBehaviourSetup::CreatePersistentScripts();
    // No frame has run yet, so Instance() must already be set when CreatePersistentScripts
    // returns, although it was still empty inside the creation hooks.
    ProbeSingleton* p = ProbeSingleton::Instance();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->seenInCreated);
    EXPECT_FALSE(p->seenInEnabled);
    // The start hook runs with this frame, later than the two creation hooks.
    RunFrames(1);
    EXPECT_TRUE(p->seenInStarted);
    // A second, hand-placed copy destroyed leaves Instance() on the registered one.
    ProbeSingleton& copy = world->CreateObject("copy").AddComponent<ProbeSingleton>();
    // Removing the copy must not clear the static instance, which belongs to the registered
    // object; the frame that follows lets the destruction take effect.
    world->Destroy(&copy.sceneObject());
    RunFrames(1);
    EXPECT_EQ(ProbeSingleton::Instance(), p);
}

TEST_F(Boot, ClassesCarryingIgnorePersistenceGetNoInstance) {
    SetUpCatalogue({"Tests.Boot2"});
    // Both classes are registered, so their absence below comes from the marker and not from the
    // catalogue.
    ModuleRegistry::Define("Tests.Boot2", {}).Add<SkippedSingleton, SkippedChild>();
    PersistentBehaviourSetup::CreatePersistentScripts();
    EXPECT_EQ(SkippedSingleton::Instance(), nullptr);
    EXPECT_EQ(world->FindRootObject("-SkippedSingleton"), nullptr);
    EXPECT_EQ(world->FindRootObject("-SkippedChild"), nullptr);
    EXPECT_EQ(KeptNames(*world).size(), 9u);
}

TEST_F(Boot, SecondDependencyManagerIsReportedAndDestroyed) {
    PersistentBehaviourSetup::CreatePersistentScripts();
    Kestrel::DependencyManager* registered = Kestrel::DependencyManager::Instance();
    SceneObject& dup = world->CreateObject("dup");
    // The Ref turns false once the object is destroyed, so it can be tested afterwards, when the
    // plain reference may no longer be used.
    Ref<SceneObject> dupRef(&dup);
    dup.AddComponent<Kestrel::DependencyManager>();
    // The message is already there before any frame runs, so the duplicate is detected while the
    // component is being added; the object itself is gone after the next frame.
    EXPECT_EQ(log.Count(LogLevel::Info, "More than one instance of Kestrel.DependencyManager has been detected!"), 1);
    RunFrames(1);
    EXPECT_FALSE(dupRef);
    EXPECT_EQ(Kestrel::DependencyManager::Instance(), registered);
}
