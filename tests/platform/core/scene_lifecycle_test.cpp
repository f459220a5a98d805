// Frame order, execution order, activation and deferred destroy of the scene graph.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/reflect/module.h"
#include "platform/scene/world.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {
// Component hooks and world systems write to this one list, so their order relative to each other
// can be checked.
std::vector<std::string> g_trace;

// Records every hook as "<label>.<hook>".
class Tracer : public GameComponent {
    KESTREL_CLASS(Tracer, GameComponent)
public:
    // The label is reflected so that a scene file can set it; the load test tells its two objects
    // apart that way.
    static void Reflect(TypeBuilder<Tracer>& t) { t.field("label", &Tracer::label); }
    std::string label = "t";
    void onCreated() override { g_trace.push_back(label + ".created"); }
    void onEnabled() override { g_trace.push_back(label + ".enabled"); }
    void onDisabled() override { g_trace.push_back(label + ".disabled"); }
    void onStarted() override { g_trace.push_back(label + ".started"); }
    void onFrame() override { g_trace.push_back(label + ".frame"); }
    void onLateFrame() override { g_trace.push_back(label + ".late"); }
    void onPhysicsStep() override { g_trace.push_back(label + ".physics"); }
    void onDestroyed() override { g_trace.push_back(label + ".destroyed"); }
};

class EarlyTracer : public Tracer {
    KESTREL_CLASS(EarlyTracer, Tracer)
public:
    // Lower numbers run first: -1 comes before the default that Tracer uses, and 5 in the next
    // class comes after it.
    static void Reflect(TypeBuilder<EarlyTracer>& t) { t.executionOrder(-1); }
};

class LateTracer : public Tracer {
    KESTREL_CLASS(LateTracer, Tracer)
public:
    static void Reflect(TypeBuilder<LateTracer>& t) { t.executionOrder(5); }
};

// Inherits the execution order of its base.
class EarlyChild : public EarlyTracer {
    KESTREL_CLASS(EarlyChild, EarlyTracer)
public:
    // Sets no order here, so running early can only come from the base's -1.
    static void Reflect(TypeBuilder<EarlyChild>&) {}
};

// Writes one "sys." entry per phase, which places the component hooks between the phases of the
// world. The entry for OnAfterTasks is called "sys.tweens".
class PhaseRecorder : public WorldSystem {
public:
    void OnPollInput() override { g_trace.push_back("sys.input"); }
    void OnFixedStep(float) override { g_trace.push_back("sys.fixed"); }
    void OnAfterTasks(float, float) override { g_trace.push_back("sys.tweens"); }
    void OnRender() override { g_trace.push_back("sys.render"); }
    void OnSceneActivations() override { g_trace.push_back("sys.activations"); }
};

// Destroys its victim from inside a frame hook and looks at the reference straight afterwards,
// which no test could do from outside the frame.
class Destroyer : public GameComponent {
    KESTREL_CLASS(Destroyer, GameComponent)
public:
    static void Reflect(TypeBuilder<Destroyer>&) {}
    Ref<SceneObject> victim;
    bool stillThereAfterDestroy = false;
    void onFrame() override {
        // Once the victim is gone, get() gives null, so later frames do nothing.
        if (SceneObject* v = victim.get()) {
            world().Destroy(v);
            stillThereAfterDestroy = static_cast<bool>(victim);
        }
    }
};

class Thrower : public GameComponent {
    KESTREL_CLASS(Thrower, GameComponent)
public:
    static void Reflect(TypeBuilder<Thrower>&) {}
    void onFrame() override { throw std::runtime_error("boom"); }
};

// Holds one reference meant to point into the copied tree and one meant to point out of it, since
// copying must treat the two differently.
class Linker : public GameComponent {
    KESTREL_CLASS(Linker, GameComponent)
public:
    static void Reflect(TypeBuilder<Linker>& t) {
        t.field("inner", &Linker::inner);
        t.field("outer", &Linker::outer);
        t.field("speed", &Linker::speed);
    }
    Ref<Transform> inner;
    Ref<SceneObject> outer;
    float speed = 1;
};

class SceneLifecycle : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        g_trace.clear();
    }
    template <class T>
    T& Add(SceneObject& o, const std::string& label) {
        // The label is set after AddComponent returns. On an active object the created and enabled
        // hooks have already run by then and are recorded as "t.created" and "t.enabled"; only
        // later hooks carry the given label.
        T& c = o.AddComponent<T>();
        c.label = label;
        return c;
    }
};
}  // namespace

TEST_F(SceneLifecycle, FrameRunsPhasesInOrderAndComponentsByExecutionOrder) {
    PhaseRecorder sys;
    world->AddSystem(&sys);
    // Fixed step and frame time are equal, so the frame below holds one physics step.
    world->clock().SetFixedDeltaTime(1.f / 60.f);
    SceneObject& o = world->CreateObject("o");
    // Added in the reverse of the expected order, with 5 first and -1 last, so that the order of
    // adding can't give the right result by chance.
    Add<LateTracer>(o, "late5");
    Add<Tracer>(o, "plain");
    Add<EarlyChild>(o, "early");
    // Drops the created and enabled entries from the adding above, so the trace starts with the
    // frame.
    g_trace.clear();
    world->RunFrame(1.0 / 60.0);
    const std::vector<std::string> expected = {
        "sys.input",  "early.started", "plain.started", "late5.started", "early.physics", "plain.physics",
        "late5.physics", "sys.fixed",  "early.frame",   "plain.frame",   "late5.frame",   "sys.tweens",
        "early.late", "plain.late",    "late5.late",    "sys.render",    "sys.activations"};
    // Execution order holds within a phase and not across phases: plain.physics still comes before
    // early.frame.
    EXPECT_EQ(g_trace, expected);
    world->RemoveSystem(&sys);
}

TEST_F(SceneLifecycle, AddingComponentRunsCreatedAndEnabledAtOnceAndStartBeforeFirstFrame) {
    SceneObject& o = world->CreateObject("o");
    o.AddComponent<Tracer>();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"t.created", "t.enabled"}));
    g_trace.clear();
    // Adding alone doesn't start a component. onStarted waits for the next frame, where it comes
    // ahead of the other hooks.
    world->RunFrame(0.01);
    EXPECT_EQ(g_trace.front(), "t.started");
}

TEST_F(SceneLifecycle, SceneLoadWakesServicesFirst) {
    // The plain object stands first in the file, yet the service must wake first because of its
    // order of -1. It gets both created and enabled before the plain one gets either.
    WriteContent("Scenes/S.scene.json", R"({"objects": [
        {"name": "a", "components": [{"class": "Tracer", "fields": {"label": "plain"}}]},
        {"name": "b", "components": [{"class": "EarlyTracer", "fields": {"label": "service"}}]}]})");
    platform::ModuleRegistry::Define("Tests.Scene").Add<Tracer, EarlyTracer, LateTracer, EarlyChild>();
    ASSERT_NE(loader->LoadScene("S"), nullptr);
    // The labels from the file already show in the created entries, so fields are filled in before
    // onCreated runs.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"service.created", "service.enabled", "plain.created", "plain.enabled"}));
}

TEST_F(SceneLifecycle, DeactivationDisablesSubtreeAndReactivationEnablesAgain) {
    SceneObject& parent = world->CreateObject("p");
    SceneObject& child = world->CreateObject("c", &parent.transform());
    Tracer& t = Add<Tracer>(child, "c");
    // Uses up onStarted, so it can't appear in the traces below.
    world->RunFrame(0.01);
    g_trace.clear();
    // Only the parent is switched off; the child keeps its own setting but is no longer active in
    // the hierarchy, and its component gets onDisabled.
    parent.SetActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_FALSE(t.isActiveAndEnabled());
    world->RunFrame(0.01);
    // The frame after it adds nothing: a component on an inactive object gets neither frame nor
    // late hooks.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"c.disabled"}));
    g_trace.clear();
    parent.SetActive(true);
    world->RunFrame(0.01);
    // No second "c.started": enabling again repeats onEnabled but not onStarted.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"c.enabled", "c.frame", "c.late"}));
}

TEST_F(SceneLifecycle, ComponentOnInactiveObjectIsCreatedOnlyWhenActivated) {
    SceneObject& o = world->CreateObject("o");
    o.SetActive(false);
    // Even onCreated waits on an inactive object. The label is therefore set before the first hook
    // runs, and the entries read "x.created" and not "t.created".
    Add<Tracer>(o, "x");
    EXPECT_TRUE(g_trace.empty());
    o.SetActive(true);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"x.created", "x.enabled"}));
}

TEST_F(SceneLifecycle, DestroyIsDeferredToFrameEndThenReferencesAreEmpty) {
    SceneObject& victim = world->CreateObject("victim");
    SceneObject& child = world->CreateObject("child", &victim.transform());
    Tracer& tracer = Add<Tracer>(child, "v");
    // Refers to a component on the child, to show that destroying the parent object empties
    // references deeper in its tree too.
    Ref<Tracer> tracerRef(&tracer);
    Ref<SceneObject> victimRef(&victim);
    Destroyer& d = world->CreateObject("d").AddComponent<Destroyer>();
    d.victim = &victim;
    world->RunFrame(0.01);
    // Still set right after Destroy inside the frame; the checks below find it empty once the
    // frame is over.
    EXPECT_TRUE(d.stillThereAfterDestroy);
    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(tracerRef);
    EXPECT_TRUE(victimRef == nullptr);
    // Using an emptied reference throws instead of reaching the dead object, while comparing it or
    // testing it as a bool doesn't.
    EXPECT_THROW((void)tracerRef->label, MissingReferenceError);
    // The victim's hooks ran in this frame, then disable and destroy at its end.
    const std::vector<std::string> tail(g_trace.end() - 2, g_trace.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"v.disabled", "v.destroyed"}));
    EXPECT_EQ(world->activeScene()->FindRoot("victim"), nullptr);
}

TEST_F(SceneLifecycle, HookExceptionIsLoggedAndFrameContinues) {
    SceneObject& o = world->CreateObject("o");
    o.AddComponent<Thrower>();
    // With order 5 this component runs after the throwing one. Its "after.frame" entry thus proves
    // that the exception didn't cut the phase short.
    Add<LateTracer>(o, "after");
    world->RunFrame(0.01);
    EXPECT_EQ(log.Count(LogLevel::Error, "boom"), 1);
    EXPECT_NE(std::find(g_trace.begin(), g_trace.end(), "after.frame"), g_trace.end());
}

TEST_F(SceneLifecycle, KeepAliveObjectsSurviveSingleSceneLoads) {
    WriteContent("Scenes/A.scene.json", R"({"objects": [{"name": "inA"}]})");
    WriteContent("Scenes/B.scene.json", R"({"objects": [{"name": "inB"}]})");
    ASSERT_NE(loader->LoadScene("A"), nullptr);
    // Made while A is loaded and then kept alive, whereas inA is left as it is and goes with its
    // scene when B is loaded.
    SceneObject& kept = world->CreateObject("kept");
    world->KeepAlive(kept);
    Ref<SceneObject> keptRef(&kept);
    Ref<SceneObject> inA(world->FindRootObject("inA"));
    ASSERT_NE(loader->LoadScene("B"), nullptr);
    EXPECT_TRUE(keptRef);
    EXPECT_FALSE(inA);
    // The scene that holds kept is not in this count: only B is.
    EXPECT_EQ(world->sceneCount(), 1);
    EXPECT_EQ(world->activeScene()->name(), "B");
    EXPECT_TRUE(keptRef->scene()->isKeepAlive());
}

TEST(Transform, SetParentKeepsWorldPoseOrLocalPose) {
    World world;
    SceneObject& a = world.CreateObject("a");
    a.transform().SetPosition({10, 0, 0});
    a.transform().SetLocalEulerAngles({0, 90, 0});
    a.transform().SetLocalScale({2, 2, 2});
    SceneObject& b = world.CreateObject("b");
    b.transform().SetPosition({1, 2, 3});
    // true keeps the world pose, so b's local values must change. Under a parent scaled by 2, its
    // local scale becomes 0.5, and 2 * 0.5 gives the world scale of 1.
    b.transform().SetParent(&a.transform(), true);
    const glm::vec3 p = b.transform().position();
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(p.z, 3, 1e-4);
    EXPECT_NEAR(b.transform().lossyScale().x, 1, 1e-4);

    SceneObject& c = world.CreateObject("c");
    c.transform().SetLocalPosition({1, 0, 0});
    // false keeps the local values, so the object moves in the world: (1, 0, 0) turned and doubled
    // is (0, 0, -2), and with the parent at x = 10 that gives (10, 0, -2).
    c.transform().SetParent(&a.transform(), false);
    EXPECT_NEAR(c.transform().localPosition().x, 1, 1e-6);
    // Local +x of a parent turned 90 degrees about y points to world -z, scaled by 2.
    const glm::vec3 cp = c.transform().position();
    EXPECT_NEAR(cp.x, 10, 1e-4);
    EXPECT_NEAR(cp.z, -2, 1e-4);
    EXPECT_EQ(a.transform().childCount(), 2);
    // New children go to the end: b was attached first and has index 0, c has index 1.
    EXPECT_EQ(&a.transform().GetChild(1), &c.transform());
}

TEST(Transform, EulerAnglesRoundTripInZXYOrder) {
    for (const glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(-45, 170, 5), glm::vec3(80, 0, -60)}) {
        const glm::quat q = QuatFromEulerDegrees(e);
        const glm::quat back = QuatFromEulerDegrees(EulerDegreesFromQuat(q));
        // The rotations are compared and not the angles, since different angles can describe the
        // same rotation. q and -q are also the same rotation, hence the absolute value: a result
        // of 1 means equal.
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.f, 1e-5) << e.x << "," << e.y << "," << e.z;
    }
    // Z first, then X, then Y: (0, 90, 0) takes +z to +x.
    const glm::vec3 v = QuatFromEulerDegrees({0, 90, 0}) * glm::vec3(0, 0, 1);
    EXPECT_NEAR(v.x, 1, 1e-5);
}

TEST_F(SceneLifecycle, FindComponentsInChildrenAndParents) {
    SceneObject& root = world->CreateObject("root");
    SceneObject& a = world->CreateObject("a", &root.transform());
    SceneObject& b = world->CreateObject("b", &root.transform());
    SceneObject& a1 = world->CreateObject("a1", &a.transform());
    Tracer& ta1 = Add<Tracer>(a1, "a1");
    Tracer& tb = Add<Tracer>(b, "b");
    // Makes a1 inactive through its parent, though its own setting is untouched.
    a.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Tracer>(), &tb);
    // With inactive objects included, a1 comes before b: the search goes down the whole branch of
    // a before it turns to the next sibling.
    EXPECT_EQ(root.GetComponentInChildren<Tracer>(true), &ta1);
    EXPECT_EQ(root.GetComponentsInChildren<Tracer>(true), (std::vector<Tracer*>{&ta1, &tb}));
    EXPECT_EQ(root.GetComponentsInChildren<Tracer>(false), (std::vector<Tracer*>{&tb}));
    EXPECT_EQ(a1.GetComponentInParent<Transform>(), &a1.transform());
    // The search starts at the object itself and goes up to the root: a1, a and root make three,
    // although a is inactive.
    EXPECT_EQ(a1.GetComponentsInParent<Transform>().size(), 3u);
    EXPECT_EQ(world->FindComponents<Tracer>(true).size(), 2u);
    EXPECT_EQ(world->FindComponents<Tracer>(false).size(), 1u);
}

TEST_F(SceneLifecycle, InstantiateCopiesStoredFieldsAndRemapsInnerReferences) {
    SceneObject& outside = world->CreateObject("outside");
    SceneObject& tpl = world->CreateObject("tpl");
    SceneObject& part = world->CreateObject("part", &tpl.transform());
    part.transform().SetLocalPosition({0, 1, 0});
    Linker& l = tpl.AddComponent<Linker>();
    l.inner = &part.transform();
    // Lies outside the tree of tpl, so the copy must keep pointing at the same object.
    l.outer = &outside;
    l.speed = 7;
    // The last argument is the identity rotation, as glm takes w first. It leaves the part's local
    // offset of (0, 1, 0) upright in the copy.
    SceneObject& copy = world->Instantiate(tpl, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    Linker* cl = copy.GetComponent<Linker>();
    ASSERT_NE(cl, nullptr);
    EXPECT_NE(cl, &l);
    EXPECT_EQ(cl->speed, 7);
    ASSERT_TRUE(cl->inner);
    // The copy's reference must lead to its own part. Still pointing at part, it would tie the
    // copy to the original.
    EXPECT_EQ(&cl->inner->sceneObject(), copy.children().front().get());
    EXPECT_EQ(cl->outer.get(), &outside);
    // The copied root stands at y 0 and its part 1 above it, so the local offset was copied along.
    EXPECT_NEAR(cl->inner->position().y, 1, 1e-6);
    EXPECT_NEAR(copy.transform().position().x, 5, 1e-6);
    // The copy takes the name as it is, with nothing added, so a search by name can't tell it from
    // the original.
    EXPECT_EQ(copy.name(), "tpl");
}
