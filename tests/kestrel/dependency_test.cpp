// Service registry and injection.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/dependency_behaviour.h"
#include "tests/support/world_fixture.h"

using namespace platform;
using Kestrel::DependencyManager;

namespace {
// Drives a registry of services that fills marked Ref fields of components, using components in a
// test world. The fixture registers a DependencyManager first; a test then creates services and
// dependents in the order it wants to examine. Dependent counts its hook calls and its
// reassignment notices, so the tests can check how often a field was filled as well as what it
// points to. Both fake services implement IScoreService, which gives one interface two candidates
// and makes the registration order visible.
std::vector<std::string> g_events;

class IScoreService {
    KESTREL_RECORD(IScoreService)
public:
    static void Reflect(TypeBuilder<IScoreService>& t) { t.interface(); }
    virtual ~IScoreService() = default;
};

class FakeGameManager : public Kestrel::ServiceDependencyBehaviour<FakeGameManager>, public IScoreService {
    KESTREL_CLASS(FakeGameManager, Kestrel::ServiceDependencyBehaviour<FakeGameManager>)
public:
    // Repeats the C++ base in the reflection data, so that a lookup by IScoreService can match
    // this class.
    static void Reflect(TypeBuilder<FakeGameManager>& t) { t.implements<IScoreService>(); }
};

class FakeUi : public Kestrel::ServiceDependencyBehaviour<FakeUi>, public IScoreService {
    KESTREL_CLASS(FakeUi, Kestrel::ServiceDependencyBehaviour<FakeUi>)
public:
    static void Reflect(TypeBuilder<FakeUi>& t) { t.implements<IScoreService>(); }
};

class Dependent : public Kestrel::DependencyBehaviour {
    KESTREL_CLASS(Dependent, Kestrel::DependencyBehaviour)
public:
    static void Reflect(TypeBuilder<Dependent>& t) {
        // The order of the fields matters: ui stands before gameManager, so ui is already filled
        // when the hook of gameManager looks at it.
        t.field("ui", &Dependent::ui).marker(DependencyAttribute{});
        t.field("gameManager", &Dependent::gameManager).marker(DependencyAttribute{"OnReassignedGameManager"});
        // Names a method that Reflect does not register. The field must still be filled, just
        // without a hook call.
        t.field("score", &Dependent::score).marker(DependencyAttribute{"NoSuchMethod"});
        t.method("OnReassignedGameManager", &Dependent::OnReassignedGameManager);
    }
    Ref<FakeUi> ui;
    Ref<FakeGameManager> gameManager;
    Ref<IScoreService> score;
    int hookRuns = 0;
    int reassigned = 0;
    bool uiFilledWhenHookRan = false;
    void OnReassignedGameManager() {
        ++hookRuns;
        uiFilledWhenHookRan = static_cast<bool>(ui);
    }
    // Counts filled fields whether or not they have a hook, which is why it can be higher than
    // hookRuns.
    void OnDependencyReassigned(IDependencyService*) override { ++reassigned; }
};

class Dependencies : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        world->CreateObject("-DependencyManager").AddComponent<DependencyManager>().RegisterCreatedInstance();
    }
    // Registration and filling happen inside AddComponent: the tests read the fields right after
    // Make, without running a frame.
    template <class T>
    T& Make(const char* name) {
        return world->CreateObject(name).AddComponent<T>();
    }
};
}  // namespace

TEST_F(Dependencies, DependentEnabledAfterServiceGetsFieldsHooksInResolutionOrder) {
    FakeUi& ui = Make<FakeUi>("ui");
    FakeGameManager& gm = Make<FakeGameManager>("gm");
    Dependent& d = Make<Dependent>("d");
    EXPECT_EQ(d.ui.get(), &ui);
    EXPECT_EQ(d.gameManager.get(), &gm);
    EXPECT_EQ(d.hookRuns, 1);
    EXPECT_TRUE(d.uiFilledWhenHookRan);
    // A field of an interface class takes the first matching service; the bad hook is skipped.
    EXPECT_EQ(d.score.get(), static_cast<IScoreService*>(&ui));
    // One notice each for ui, gameManager and score, against a single hook run, because just one
    // marker names a registered method.
    EXPECT_EQ(d.reassigned, 3);
}

TEST_F(Dependencies, DependentEnabledBeforeServiceIsFilledWhenItRegisters) {
    Dependent& d = Make<Dependent>("d");
    EXPECT_FALSE(d.gameManager);
    EXPECT_EQ(d.hookRuns, 0);
    FakeGameManager& gm = Make<FakeGameManager>("gm");
    EXPECT_EQ(d.gameManager.get(), &gm);
    EXPECT_EQ(d.hookRuns, 1);
    EXPECT_EQ(d.reassigned, 1);
    // Filed under the interface, not under FakeGameManager: not re-assigned by it.
    EXPECT_FALSE(d.score);
}

TEST_F(Dependencies, ReenablingDoesNotResolveAgain) {
    Make<FakeGameManager>("gm");
    Dependent& d = Make<Dependent>("d");
    d.SetEnabled(false);
    d.SetEnabled(true);
    EXPECT_EQ(d.hookRuns, 1);
    Make<FakeGameManager>("gm2");
    EXPECT_EQ(d.hookRuns, 2);  // one listener per field, not two
}

TEST_F(Dependencies, NewerServiceOfSameClassReplacesInPlaceAndRepointsFields) {
    FakeUi& ui = Make<FakeUi>("ui");
    FakeGameManager& first = Make<FakeGameManager>("gm1");
    Dependent& a = Make<Dependent>("a");
    Dependent& b = Make<Dependent>("b");
    FakeGameManager& second = Make<FakeGameManager>("gm2");
    const auto& services = DependencyManager::Instance()->GetServices();
    // ui holds slot 0 and gm1 held slot 1. gm2 has the same class as gm1 and takes over its slot,
    // so the size stays 2.
    ASSERT_EQ(services.size(), 2u);
    EXPECT_EQ(services[1].object.get(), &second);
    EXPECT_EQ(a.gameManager.get(), &second);
    EXPECT_EQ(b.gameManager.get(), &second);
    // The first fill and the change to gm2 each run the hook once.
    EXPECT_EQ(a.hookRuns, 2);
    EXPECT_EQ(DependencyManager::GetDependency<FakeGameManager>(), &second);
    (void)first;
    // Two services that are both IScoreService: the first registered wins.
    EXPECT_EQ(DependencyManager::GetDependency<IScoreService>(), static_cast<IScoreService*>(&ui));
}

TEST_F(Dependencies, DestroyedServiceIsNeverHandedOutAndDestroyedDependentNeverCalled) {
    FakeGameManager& gm = Make<FakeGameManager>("gm");
    Dependent& d = Make<Dependent>("d");
    // A Ref turns false once its target is destroyed. The plain reference d must not be used after
    // that point.
    Ref<Dependent> dRef(&d);
    world->Destroy(&gm.sceneObject());
    world->Destroy(&d.sceneObject());
    RunFrames(1);
    EXPECT_EQ(DependencyManager::GetDependency<FakeGameManager>(), nullptr);
    EXPECT_EQ(FakeGameManager::Acquire(), nullptr);
    // Registering again runs only the listeners of live components (no crash, no call).
    FakeGameManager& again = Make<FakeGameManager>("gm2");
    EXPECT_EQ(FakeGameManager::Acquire(), &again);
    EXPECT_FALSE(dRef);
}

TEST_F(Dependencies, ServicesRegisterBeforeOrdinaryComponentsOfOneSceneLoad) {
    SetUpCatalogue({"Tests.Dependencies"});
    ModuleRegistry::Define("Tests.Dependencies").Add<FakeGameManager, FakeUi, Dependent>();
    // The dependent is listed before its service, so file order alone would enable it too early.
    // Its field must be filled by the time LoadScene returns.
    WriteContent("Scenes/S.scene.json", R"({"objects": [
        {"name": "d", "components": [{"class": "Dependent"}]},
        {"name": "gm", "components": [{"class": "FakeGameManager"}]}]})");
    ASSERT_NE(loader->LoadScene("S", LoadSceneMode::Additive), nullptr);
    auto* d = world->FindRootObject("d")->GetComponent<Dependent>();
    EXPECT_TRUE(d->gameManager);
    EXPECT_EQ(d->hookRuns, 1);
}
