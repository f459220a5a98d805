// Stored settings: key names, defaults, encodings and clamps; the run-time cache.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "framework/persistence/internal_app_data.h"
#include "framework/persistence/internal_constants.h"
#include "framework/persistence/local_cache.h"
#include "tests/support/prefs_world_fixture.h"

using namespace platform;

namespace {

// Checks two places for state in one test world: accessors that keep settings in a persistent
// key-value store, and a typed run-time cache that must leave that store untouched. The settings
// tests write through an accessor and then read the raw store under the literal key, so key names
// and encodings are pinned along with the round trip. The cache tests use a second fixture that
// first registers a cache component, since the contents belong to that instance. Expected values
// rely on a store that is empty when a test begins.
class StoredSettings : public testsupport::PrefsWorldFixture {};

TEST_F(StoredSettings, FreshStoreReadsEveryDefault) {
    EXPECT_EQ(InternalAppData::SaveGame(), "");
    EXPECT_EQ(InternalAppData::Sound(), 1.0f);
    EXPECT_TRUE(InternalAppData::Vibration());
    EXPECT_TRUE(InternalAppData::IsFirstRun());
    EXPECT_TRUE(InternalAppData::GameFinishSent());
    EXPECT_EQ(InternalAppData::CurrentMoney(), 0);
    EXPECT_EQ(InternalAppData::CurrentLevelIndex(), 0);
    EXPECT_EQ(InternalAppData::SelectedCharacterSkinID(), 0);
    EXPECT_EQ(InternalAppData::GameStartedCount(), 0);
    EXPECT_EQ(InternalAppData::GameUnfinishedGameState(), "");
    EXPECT_EQ(store->Size(), 0u) << "reading a default writes nothing";
}

// Each integer accessor: the value written, the key and the value that lands in the store.
struct IntCase {
    const char* name;
    std::function<void(int)> write;
    std::function<int()> read;
    const char* key;
    // Both are kept because a clamp makes them differ: money written as -5 must land as 0, while a
    // skin id of -2 must land unchanged.
    int written, stored;
};

TEST_F(StoredSettings, IntegerWritesStoreUnderTheirKeysAndClampWhereTheyShould) {
    const IntCase cases[] = {
        {"money -5", [](int v) { InternalAppData::CurrentMoney(v); },
         [] { return InternalAppData::CurrentMoney(); }, "CurrentMoney", -5, 0},
        {"money 42", [](int v) { InternalAppData::CurrentMoney(v); },
         [] { return InternalAppData::CurrentMoney(); }, "CurrentMoney", 42, 42},
        {"level -5", [](int v) { InternalAppData::CurrentLevelIndex(v); },
         [] { return InternalAppData::CurrentLevelIndex(); }, "CurrentLevelIndex", -5, 0},
        {"level 3", [](int v) { InternalAppData::CurrentLevelIndex(v); },
         [] { return InternalAppData::CurrentLevelIndex(); }, "CurrentLevelIndex", 3, 3},
        {"skin -2 (not clamped)", [](int v) { InternalAppData::SelectedCharacterSkinID(v); },
         [] { return InternalAppData::SelectedCharacterSkinID(); }, "CharacterSkinID", -2, -2},
        {"game starts", [](int v) { InternalAppData::GameStartedCount(v); },
         [] { return InternalAppData::GameStartedCount(); }, "GameStart", 7, 7},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.write(c.written);
        // The fallback 12345 matches no expected value, so a write under a wrong key fails here. A
        // fallback of 0 would let a missing key pass for a clamped one.
        EXPECT_EQ(store->GetInt(c.key, 12345), c.stored);
        EXPECT_EQ(c.read(), c.stored);
    }
}

TEST_F(StoredSettings, BooleansAreOneAndZeroAndOnlyOneReadsTrue) {
    struct Flag {
        const char* key;
        std::function<void(bool)> write;
        std::function<bool()> read;
    };
    const Flag flags[] = {
        {"Vibration", [](bool v) { InternalAppData::Vibration(v); },
         [] { return InternalAppData::Vibration(); }},
        {"FirstRun", [](bool v) { InternalAppData::IsFirstRun(v); },
         [] { return InternalAppData::IsFirstRun(); }},
        {"GameFinishSent", [](bool v) { InternalAppData::GameFinishSent(v); },
         [] { return InternalAppData::GameFinishSent(); }},
    };
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.key);
        f.write(false);
        // With -1 as the fallback, a missing key cannot be taken for a stored false.
        EXPECT_EQ(store->GetInt(f.key, -1), 0);
        EXPECT_FALSE(f.read());
        f.write(true);
        EXPECT_EQ(store->GetInt(f.key, -1), 1);
        EXPECT_TRUE(f.read());
        // Written past the accessor, since a bool can only give 0 or 1. It shows that reading
        // compares with 1 and does not test for non-zero.
        store->SetInt(f.key, 2);
        EXPECT_FALSE(f.read()) << "a stored 2 is not true";
    }
}

TEST_F(StoredSettings, TextsAndTheSoundFloatRoundTripUnderTheirKeys) {
    InternalAppData::SaveGame("{\"a\": {}}");
    EXPECT_EQ(store->GetText(InternalConstants::PrefsKeys::SaveGame), "{\"a\": {}}");
    InternalAppData::GameUnfinishedGameState("state");
    EXPECT_EQ(store->GetText("GameUnfinishedGameState"), "state");
    InternalAppData::Sound(0.25f);
    EXPECT_EQ(store->GetFloat("Sound", -1.0f), 0.25f);
    EXPECT_EQ(InternalAppData::Sound(), 0.25f);
}

// Each value set here differs from its default, so a read that still gave 500, 4 or false would
// show that an accessor kept its own copy instead of asking the store.
TEST_F(StoredSettings, DeletingAllKeysBringsBackTheDefaults) {
    InternalAppData::CurrentMoney(500);
    InternalAppData::CurrentLevelIndex(4);
    InternalAppData::Vibration(false);
    store->SetInt("UpgradeLevel_KnifeUpgrade", 2);
    store->DeleteAll();
    EXPECT_EQ(InternalAppData::CurrentMoney(), 0);
    EXPECT_EQ(InternalAppData::CurrentLevelIndex(), 0);
    EXPECT_TRUE(InternalAppData::Vibration());
    EXPECT_EQ(store->GetInt("UpgradeLevel_KnifeUpgrade", 0), 0);
}

TEST_F(StoredSettings, AnimationIdsAreStableAndDistinct) {
    using A = InternalConstants::Animation;
    const int ids[] = {
        A::Triggers::GameStarted,  A::Triggers::DestroyCastle, A::Triggers::Cheer,
        A::Triggers::Shoot,        A::Booleans::IsShielding,   A::Booleans::IsWalking,
        A::Booleans::IsBrokenDown, A::Floats::CheerCycle,      A::Floats::IdleCycle};
    // Starting j after i compares each pair once and no id with itself: nine ids give 36
    // comparisons.
    for (std::size_t i = 0; i < std::size(ids); ++i)
        for (std::size_t j = i + 1; j < std::size(ids); ++j) EXPECT_NE(ids[i], ids[j]);
    // The id comes from the parameter's name, so renaming the parameter on one side alone would
    // break the match.
    EXPECT_EQ(A::Triggers::Cheer, kestrel_detail::AnimationParameterId("Cheer"));
}

// ---- LocalCache ----

class CachedThing : public GameComponent {
    KESTREL_CLASS(CachedThing, GameComponent)
public:
    static void Reflect(TypeBuilder<CachedThing>&) {}
};
class CachedChild : public CachedThing {
    KESTREL_CLASS(CachedChild, CachedThing)
public:
    static void Reflect(TypeBuilder<CachedChild>&) {}
};

class LocalCacheTest : public testsupport::PrefsWorldFixture {
protected:
    // The base SetUp has to run first because it provides the world that the cache object is
    // created in. Registration is an explicit step here, done before a test makes its first static
    // cache call.
    void SetUp() override {
        PrefsWorldFixture::SetUp();
        world->CreateObject("-LocalCache").AddComponent<LocalCache>().RegisterCreatedInstance();
    }
};

TEST_F(LocalCacheTest, AValueAnswersOnlyToItsOwnType) {
    LocalCache::SetValue("k", 3);
    // The variable starts non-empty to show that a failed lookup also overwrites its output: the
    // text becomes empty, and further down a number that held 3 becomes 0.
    std::string text = "untouched";
    EXPECT_FALSE(LocalCache::TryGetValue("k", text));
    EXPECT_EQ(text, "");
    int number = -1;
    EXPECT_TRUE(LocalCache::TryGetValue("k", number));
    EXPECT_EQ(number, 3);
    // A key holds one value of one type. Storing a text under "k" replaces the 3, so asking for an
    // int now fails even though an int was there before.
    LocalCache::SetValue("k", std::string("now a text"));
    EXPECT_FALSE(LocalCache::TryGetValue("k", number));
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(LocalCache::TryGetValue("k", text));
    EXPECT_EQ(text, "now a text");
    EXPECT_FALSE(LocalCache::TryGetValue("absent", number));
    EXPECT_EQ(store->Size(), 0u) << "the cache never touches the store";
}

TEST_F(LocalCacheTest, ObjectsAnswerToTheirBaseClassesAndReadEmptyOnceDestroyed) {
    // Stored through the derived pointer type and asked for through the base, so the lookup must
    // follow the class chain and not just compare the two static types.
    CachedChild& child = world->CreateObject("thing").AddComponent<CachedChild>();
    LocalCache::SetValue("thing", &child);
    CachedThing* asBase = nullptr;
    EXPECT_TRUE(LocalCache::TryGetValue("thing", asBase));
    EXPECT_EQ(asBase, &child);
    // A non-null marker that is never dereferenced. It makes the null check below meaningful, as a
    // lookup that left its output alone would leave the marker in place.
    LocalCache* wrong = reinterpret_cast<LocalCache*>(1);
    EXPECT_FALSE(LocalCache::TryGetValue("thing", wrong));
    EXPECT_EQ(wrong, nullptr);
    world->Destroy(&child.sceneObject());
    // The destroy request gets one frame to take effect. The key was never removed from the cache,
    // so the failed lookup below comes from the object being gone.
    RunFrames(1);
    EXPECT_FALSE(LocalCache::TryGetValue("thing", asBase));
    EXPECT_EQ(asBase, nullptr);
}

TEST_F(LocalCacheTest, EveryInstanceStartsEmpty) {
    LocalCache::SetValue("k", 1.5f);
    // Destroyed immediately, with no frame in between, so the old instance is gone before its
    // successor registers. The entry "k" must go with it, which means values may not live in
    // storage shared between instances.
    world->DestroyImmediate(&LocalCache::Instance()->sceneObject());
    world->CreateObject("-LocalCache").AddComponent<LocalCache>().RegisterCreatedInstance();
    float f = 0;
    EXPECT_FALSE(LocalCache::TryGetValue("k", f));
}

}  // namespace
