// Pause and resume from window events reach every live component once per change.
#include <optional>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/app/lifecycle_system.h"
#include "platform/scene/world.h"

using namespace platform;

namespace {
class PauseProbe : public GameComponent {
    KESTREL_CLASS(PauseProbe, GameComponent)
public:
    static void Reflect(TypeBuilder<PauseProbe>&) {}
    std::vector<bool> seen;
    void onAppPaused(bool paused) override { seen.push_back(paused); }
};

SDL_Event WindowEvent(Uint8 kind) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    return e;
}
// A world with input and a life-cycle system, torn down in order.
class Lifecycle : public ::testing::Test {
protected:
    Lifecycle() { world.AddSystem(&input, -50); }
    ~Lifecycle() override {
        lifecycleSystem.reset();
        world.RemoveSystem(&input);
    }
    World world;
    InputSystem input;
    std::optional<LifecycleSystem> lifecycleSystem{std::in_place, world, input};
};
}  // namespace

TEST_F(Lifecycle, MinimiseAndRestoreDeliverPauseAndResumeOnce) {
    LifecycleSystem& lifecycle = *lifecycleSystem;
    {
        PauseProbe& probe = world.CreateObject("probe").AddComponent<PauseProbe>();
        PauseProbe& off = world.CreateObject("off").AddComponent<PauseProbe>();
        off.SetEnabled(false);

        lifecycle.HandleEvent(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
        lifecycle.HandleEvent(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
        EXPECT_TRUE(probe.seen.empty());  // delivered in the frame, not while polling
        world.RunFrame(1.0 / 60);
        SDL_Event background{};
        background.type = SDL_APP_DIDENTERBACKGROUND;
        lifecycle.HandleEvent(background);  // already paused: no second delivery
        world.RunFrame(1.0 / 60);
        lifecycle.HandleEvent(WindowEvent(SDL_WINDOWEVENT_RESTORED));
        world.RunFrame(1.0 / 60);
        EXPECT_EQ(probe.seen, (std::vector<bool>{true, false}));
        EXPECT_TRUE(off.seen.empty());
        EXPECT_FALSE(lifecycle.paused());
    }
}

// A hidden browser page gets no frames until it is shown: its pause is delivered at once.
TEST_F(Lifecycle, DeliverNowPausesBetweenFramesAndTheResumeWaitsForTheFrame) {
    LifecycleSystem& lifecycle = *lifecycleSystem;
    {
        PauseProbe& probe = world.CreateObject("probe").AddComponent<PauseProbe>();
        world.RunFrame(1.0 / 60);

        lifecycle.NotePaused(true);
        lifecycle.DeliverNow();
        EXPECT_EQ(probe.seen, (std::vector<bool>{true}));
        EXPECT_TRUE(lifecycle.paused());
        world.RunFrame(1.0 / 60);  // nothing left to deliver
        EXPECT_EQ(probe.seen, (std::vector<bool>{true}));

        lifecycle.NotePaused(false);
        EXPECT_EQ(probe.seen.size(), 1u);
        world.RunFrame(1.0 / 60);
        EXPECT_EQ(probe.seen, (std::vector<bool>{true, false}));
        lifecycle.DeliverNow();  // nothing noted: no delivery
        EXPECT_EQ(probe.seen.size(), 2u);
    }
}
