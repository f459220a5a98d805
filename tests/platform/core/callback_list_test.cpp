// CallbackList semantics: equal entries, removal of the last equal one, snapshots.
#include <gtest/gtest.h>

#include "platform/scene/callback_list.h"
#include "platform/scene/world.h"

using namespace platform;

namespace {
// Shared call record, in order of the calls. Each callback stamps its own value: Invoke(5) gives
// 105 from Free1 and 1005 from On of the target with id 1. It outlives a test, so the tests clear
// it first.
std::vector<int> g_seen;
void Free1(int v) { g_seen.push_back(100 + v); }
void Free2(int v) { g_seen.push_back(200 + v); }

struct PlainTarget {
    int id;
    void On(int v) { g_seen.push_back(id * 1000 + v); }
    void Other(int v) { g_seen.push_back(-v); }
};

class Listener : public GameComponent {
    KESTREL_CLASS(Listener, GameComponent)
public:
    static void Reflect(TypeBuilder<Listener>&) {}
    void On(int v) { g_seen.push_back(7000 + v); }
};
}  // namespace

TEST(CallbackList, RemoveDropsTheLastEqualEntryAndKeepsOrder) {
    g_seen.clear();
    CallbackList<int> list;
    PlainTarget a{1}, b{2};
    list.Add(&Free1);
    list.Add(&a, &PlainTarget::On);
    list.Add(&Free1);
    list.Add(&b, &PlainTarget::On);
    list.Add(&a, &PlainTarget::Other);
    // Free1 stands at places 0 and 2. Were the first one removed instead, 105 would come after
    // 1005.
    list.Remove(&Free1);           // the second Free1
    list.Remove(&b, &PlainTarget::Other);  // not present: nothing happens
    list.Remove(&Free2);
    list.Invoke(5);
    EXPECT_EQ(g_seen, (std::vector<int>{105, 1005, 2005, -5}));
    CallbackList<int> empty;
    empty.Invoke(1);  // nothing, no crash
    EXPECT_EQ(empty.Count(), 0);
}

TEST(CallbackList, InvokeUsesASnapshotAndKeyedEntriesCompareByKey) {
    g_seen.clear();
    CallbackList<int> list;
    list.Add(CallbackKey{&list, 1}, [&](int v) {
        g_seen.push_back(v);
        // Key 2 joins while the list is being invoked, so the running call must not reach it: the
        // record stays at 1, without a 10.
        list.Add(CallbackKey{&list, 2}, [](int v2) { g_seen.push_back(v2 * 10); });
    });
    list.Invoke(1);
    EXPECT_EQ(g_seen, (std::vector<int>{1}));
    // With key 1 gone, Invoke(2) runs only the entry it added: 2 * 10 = 20.
    list.Remove(CallbackKey{&list, 1});
    list.Invoke(2);
    EXPECT_EQ(g_seen, (std::vector<int>{1, 20}));
    int sign = -1;
    // Without a key from the caller, Add returns one, and that is what removes the lambda later.
    // Still listed, it would run last and leave -3 at the back, not 30.
    const CallbackKey k = list.Add([sign](int v) { g_seen.push_back(sign * v); });
    list.Remove(k);
    list.Invoke(3);
    EXPECT_EQ(g_seen.back(), 30);
}

TEST(CallbackList, EntriesOfDestroyedObjectsAreSkipped) {
    g_seen.clear();
    World world;
    Listener& l = world.CreateObject("l").AddComponent<Listener>();
    CallbackList<int> list;
    list.Add(&l, &Listener::On);
    list.Invoke(1);
    // The list still holds its entry for l, which is now destroyed. A second call through it would
    // show up as 7002.
    world.DestroyImmediate(&l.sceneObject());
    list.Invoke(2);
    EXPECT_EQ(g_seen, (std::vector<int>{7001}));
}

