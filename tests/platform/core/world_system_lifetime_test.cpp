// Engine systems and their world die in either order without one reaching the other after
// it is gone (the app frees its systems before its world; tests often do the reverse).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene/world.h"

using namespace platform;

namespace {

// Counts the calls it gets into a log that outlives it.
class CountingSystem : public WorldSystem {
public:
    explicit CountingSystem(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void OnPollInput() override { m_log.push_back(m_name + ".poll"); }
    void OnWorldDestroyed() override { m_log.push_back(m_name + ".worldDestroyed"); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Frees another system when its world goes, as an owner of helper systems might.
class OwningSystem : public CountingSystem {
public:
    using CountingSystem::CountingSystem;
    std::unique_ptr<CountingSystem> owned;
    void OnWorldDestroyed() override {
        CountingSystem::OnWorldDestroyed();
        owned.reset();
    }
};

}  // namespace

TEST(WorldSystemLifetime, SystemDestroyedFirstIsNeverCalledAgain) {
    std::vector<std::string> log;
    {
        World world;
        auto gone = std::make_unique<CountingSystem>(log, "gone");
        CountingSystem kept(log, "kept");
        world.AddSystem(gone.get(), -50);
        world.AddSystem(&kept);
        world.RunFrame(1.0 / 60.0);
        gone.reset();  // as the app does: systems first, world last
        EXPECT_EQ(world.FindSystem<CountingSystem>(), &kept);
        world.RunFrame(1.0 / 60.0);
        world.RemoveSystem(&kept);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"gone.poll", "kept.poll", "kept.poll"}));
}

TEST(WorldSystemLifetime, WorldDestroyedFirstTellsEachSystemOnce) {
    std::vector<std::string> log;
    CountingSystem a(log, "a");
    {
        World world;
        world.AddSystem(&a);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"a.worldDestroyed"}));
    // Destroying `a` at the end of the test must not reach the dead world (ASan would say).
}

TEST(WorldSystemLifetime, AddingToAnotherWorldLeavesTheFirst) {
    std::vector<std::string> log;
    World first;
    World second;
    {
        CountingSystem s(log, "s");
        first.AddSystem(&s);
        second.AddSystem(&s);
        EXPECT_EQ(first.FindSystem<CountingSystem>(), nullptr);
        EXPECT_EQ(second.FindSystem<CountingSystem>(), &s);
        first.RunFrame(1.0 / 60.0);
        second.RunFrame(1.0 / 60.0);
    }
    EXPECT_EQ(second.FindSystem<CountingSystem>(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"s.poll"}));
}

TEST(WorldSystemLifetime, ASystemFreedByAnotherWhileTheWorldGoesIsNotCalled) {
    std::vector<std::string> log;
    // The owner is told first (lower priority) and frees the other, which is still added.
    OwningSystem owner(log, "owner");
    owner.owned = std::make_unique<CountingSystem>(log, "owned");
    {
        World world;
        world.AddSystem(&owner, -10);
        world.AddSystem(owner.owned.get(), 10);
        world.RunFrame(1.0 / 60.0);
        log.clear();
    }
    EXPECT_EQ(owner.owned, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"owner.worldDestroyed"}));
}
