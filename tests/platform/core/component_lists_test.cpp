// Per-class live lists, opt-in frame hooks and class-checked lookups.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene/world.h"

using namespace platform;

namespace {

// Hooks append here as they run, so the order of the strings is the order of the calls.
std::vector<std::string> g_calls;

class Plain : public GameComponent {
    KESTREL_CLASS(Plain, GameComponent)
public:
    static void Reflect(TypeBuilder<Plain>&) {}
};

class Ticker : public GameComponent {
    KESTREL_CLASS(Ticker, GameComponent)
public:
    static void Reflect(TypeBuilder<Ticker>&) {}
    // Set by a test to tell instances apart. Subclasses use it too, so a LateTicker labelled
    // "late" writes "late.frame" from the inherited hook and "late.late" from its own.
    std::string label = "ticker";
    void onFrame() override { g_calls.push_back(label + ".frame"); }
};

// Inherits its base's onFrame and adds a private onLateFrame.
class LateTicker : public Ticker {
    KESTREL_CLASS(LateTicker, Ticker)
public:
    static void Reflect(TypeBuilder<LateTicker>&) {}

private:
    // Private on purpose of the test: the override must be found and called through the base
    // although it can't be named from outside the class.
    void onLateFrame() override { g_calls.push_back(label + ".late"); }
};

class Stepper : public GameComponent {
    KESTREL_CLASS(Stepper, GameComponent)
public:
    static void Reflect(TypeBuilder<Stepper>&) {}

protected:
    // Protected, so together with the public and private overrides above, hook detection is tried
    // at the three access levels.
    void onPhysicsStep() override { g_calls.push_back("stepper.physics"); }
};

// No KESTREL_CLASS line of its own: its class record is its base's, its hooks are its own.
class Unlisted : public Plain {
public:
    void onFrame() override { g_calls.push_back("unlisted.frame"); }
};

// Not a component and without a class record, so finding a Special through it can't rest on the
// record's chain of bases, which runs from Special to Ticker.
class ISpecial {
public:
    virtual ~ISpecial() = default;
};
class Special : public Ticker, public ISpecial {
    KESTREL_CLASS(Special, Ticker)
public:
    static void Reflect(TypeBuilder<Special>&) {}
};

TEST(FrameHooks, OnlyOverriddenHooksAreCalled) {
    // One class with its hook bits from two sources: hooks is worked out from the C++ type, traits
    // is read from the class record and cut to eight bits. Both must equal expected, so a hook
    // known to one source only fails the test.
    struct Case {
        const char* name;
        std::uint8_t hooks, traits;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"Plain", GameComponent::HooksOf<Plain>(), static_cast<std::uint8_t>(TypeOf<Plain>().traits()), 0},
        {"Ticker", GameComponent::HooksOf<Ticker>(), static_cast<std::uint8_t>(TypeOf<Ticker>().traits()),
         kHookFrame},
        {"LateTicker", GameComponent::HooksOf<LateTicker>(),
         static_cast<std::uint8_t>(TypeOf<LateTicker>().traits()), kHookFrame | kHookLateFrame},
        {"Stepper", GameComponent::HooksOf<Stepper>(), static_cast<std::uint8_t>(TypeOf<Stepper>().traits()),
         kHookPhysicsStep},
        {"Transform", GameComponent::HooksOf<Transform>(), static_cast<std::uint8_t>(TypeOf<Transform>().traits()),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.hooks, c.expected);
        EXPECT_EQ(c.traits, c.expected) << "the class record knows the same";
    }
    // Kept out of the table because the two sources differ here: the type overrides onFrame, while
    // the record it shares with Plain has no hook bits.
    EXPECT_EQ(GameComponent::HooksOf<Unlisted>(), kHookFrame);

    World world;
    // The fixed step equals the frame time used below, so the measured frame holds one physics
    // step.
    world.clock().SetFixedDeltaTime(1.f / 60.f);
    SceneObject& o = world.CreateObject("o");
    o.AddComponent<Plain>();
    o.AddComponent<LateTicker>().label = "late";
    o.AddComponent<Stepper>();
    o.AddComponent<Unlisted>();
    // Added through the class record and not the C++ type. It must get its onFrame call all the
    // same, under the default label "ticker".
    GameComponent* byType = o.AddComponent(TypeOf<Ticker>());  // as content loading adds them
    ASSERT_NE(byType, nullptr);
    world.RunFrame(1.0 / 60.0);
    // The first frame is dropped, so the check below sees a single frame after start-up.
    g_calls.clear();
    world.RunFrame(1.0 / 60.0);
    // Within a phase the calls follow the order in which the components were added. Plain was
    // added first but overrides no hook, so it leaves no entry.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"stepper.physics", "late.frame", "unlisted.frame",
                                                 "ticker.frame", "late.late"}));
}

TEST(LiveLists, FollowEnableDisableDestroyAndHierarchyOrder) {
    World world;
    SceneObject& a = world.CreateObject("a");
    SceneObject& b = world.CreateObject("b");
    Ticker& ta = a.AddComponent<Ticker>();
    Ticker& tb = b.AddComponent<Ticker>();
    // Asks the world for the list again on each call, so every check below sees the state at that
    // moment.
    auto names = [&] {
        std::vector<std::string> out;
        for (Ticker* t : world.Live<Ticker>()) out.push_back(t->name());
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(), (Names{"a", "b"})) << "made on first query from what is live";

    // Subclasses join their base's list; a later object follows in hierarchy order.
    SceneObject& c = world.CreateObject("c");
    c.AddComponent<LateTicker>();
    EXPECT_EQ(names(), (Names{"a", "b", "c"}));
    // The same component is in two lists: third in Ticker's and first in LateTicker's.
    EXPECT_EQ(world.Live<LateTicker>().first(), c.GetComponent<LateTicker>());

    ta.SetEnabled(false);
    EXPECT_EQ(names(), (Names{"b", "c"}));
    ta.SetEnabled(true);
    EXPECT_EQ(names(), (Names{"a", "b", "c"})) << "re-enabled in its hierarchy place, not at the end";
    // The Ticker itself stays enabled; the inactive object alone takes it off the list.
    b.SetActive(false);
    EXPECT_EQ(names(), (Names{"a", "c"}));
    b.SetActive(true);

    // Re-parenting and sibling moves change the order.
    a.transform().SetParent(&c.transform());
    EXPECT_EQ(names(), (Names{"b", "c", "a"}));
    // Index 1 puts b behind c among the roots. The child a still comes before b, because the whole
    // subtree of c is walked first.
    b.transform().SetSiblingIndex(1);
    EXPECT_EQ(names(), (Names{"c", "a", "b"})) << "a child comes right after its parent";

    // A requested destroy hides it at once; the destroy removes it.
    world.Destroy(&tb);
    EXPECT_EQ(names(), (Names{"c", "a"}));
    world.RunFrame(1.0 / 60.0);
    EXPECT_EQ(names(), (Names{"c", "a"}));
    // After tb is gone, the list holds only c and its child a, so destroying c empties it.
    world.DestroyImmediate(&c);
    EXPECT_TRUE(world.Live<Ticker>().empty()) << "the child went with its parent";
    // No Plain was added in this test; first() on an empty list gives null.
    EXPECT_EQ(world.Live<Plain>().first(), nullptr);
}

TEST(LiveLists, KeepAliveAndScenesFollowTheWorldsOrder) {
    World world;
    Scene& first = world.CreateScene("First");
    SceneObject& kept = world.CreateObject("kept");
    kept.AddComponent<Ticker>();
    // kept is created before the other two but is listed last: kept-alive objects come after those
    // of the ordinary scenes.
    world.KeepAlive(kept);
    world.CreateObject("inFirst").AddComponent<Ticker>();
    Scene& second = world.CreateScene("Second");
    world.SetActiveScene(second);
    world.CreateObject("inSecond").AddComponent<Ticker>();
    std::vector<std::string> order;
    for (Ticker* t : world.Live<Ticker>()) order.push_back(t->name());
    EXPECT_EQ(order, (std::vector<std::string>{"inFirst", "inSecond", "kept"}));
    // Takes inFirst with it, while kept stays although it was created before the second scene
    // existed.
    world.UnloadScene(first);
    order.clear();
    for (Ticker* t : world.Live<Ticker>()) order.push_back(t->name());
    EXPECT_EQ(order, (std::vector<std::string>{"inSecond", "kept"}));
}

TEST(ComponentLookups, ClassChecksMatchTheClassHierarchy) {
    World world;
    SceneObject& o = world.CreateObject("o");
    Special& special = o.AddComponent<Special>();
    Unlisted& unlisted = o.AddComponent<Unlisted>();
    // A lookup by base class finds the subclass: Special derives from Ticker.
    EXPECT_EQ(o.GetComponent<Ticker>(), &special);
    EXPECT_EQ(o.GetComponent<Special>(), &special);
    EXPECT_EQ(o.GetComponent<ISpecial>(), &special) << "interfaces";
    // LateTicker and Special share the base Ticker, but neither is the other, so the lookup finds
    // nothing.
    EXPECT_EQ(o.GetComponent<LateTicker>(), nullptr);
    EXPECT_EQ(o.GetComponent<Plain>(), &unlisted);
    EXPECT_EQ(o.GetComponent<Unlisted>(), &unlisted) << "a class without its own record";
    EXPECT_EQ(o.GetComponent<Transform>(), &o.transform());
    std::vector<GameComponent*> all;
    o.GetComponents(all);
    // The Transform counts as a component: Transform, Special and Unlisted make three.
    EXPECT_EQ(all.size(), 3u);

    SceneObject& child = world.CreateObject("child", &o.transform());
    child.AddComponent<Ticker>();
    // The child's Ticker now counts only when inactive objects are asked for: one without the
    // flag, two with it.
    child.SetActive(false);
    EXPECT_EQ(world.FindComponents<Ticker>().size(), 1u);
    EXPECT_EQ(world.FindComponents<Ticker>(true).size(), 2u);
    // Unlike the live lists, this search goes by the object's active state and not by the
    // component's enabled flag, so special is still found.
    special.SetEnabled(false);
    EXPECT_EQ(world.FindComponents<Ticker>().size(), 1u) << "disabled components on active objects count";
    EXPECT_EQ(world.FindComponents<ISpecial>().size(), 1u);
}

}  // namespace
