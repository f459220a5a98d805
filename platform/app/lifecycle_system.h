#pragma once
// Application life-cycle events of a windowed run: a closed window or Escape (the Android
// back key) ends the run, and
// minimising the window or going to the background pauses the app (onAppPaused(true) for
// every live component), restoring it resumes (onAppPaused(false)). Events are noted when
// polled and delivered at the start of the next frame, in the input phase.
#include <optional>

#include "platform/input/input_system.h"
#include "platform/scene/world.h"

union SDL_Event;

namespace platform {

class LifecycleSystem : public WorldSystem {
public:
    LifecycleSystem(World& world, InputSystem& input);
    ~LifecycleSystem() override;
    LifecycleSystem(const LifecycleSystem&) = delete;
    LifecycleSystem& operator=(const LifecycleSystem&) = delete;

    // Looks at one SDL event (give it every polled event, e.g. through SdlInput's observer).
    void HandleEvent(const SDL_Event& event);
    // Notes a pause (true) or resume (false) to deliver at the next input phase.
    void NotePaused(bool paused) { m_pending = paused; }
    // Delivers a noted pause or resume now, between frames: for a page being hidden, which
    // gets no next frame until it is shown again.
    void DeliverNow();
    [[nodiscard]] bool paused() const { return m_paused; }

    void OnPollInput() override;
    void OnWorldDestroyed() override { m_world = nullptr; }

private:
    World* m_world;
    InputSystem& m_input;
    std::optional<bool> m_pending;
    bool m_paused = false;
};

}  // namespace platform
