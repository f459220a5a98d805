#pragma once
// TweenSystem: runs a TweenEngine in the frame loop, after the frame tasks and before the
// onLateFrame hooks, with the frame clock's scaled and unscaled delta.
#include "platform/scene/world.h"
#include "platform/tween/tween_engine.h"

namespace platform {

class TweenSystem : public WorldSystem {
public:
    // Registers itself with `world` for its lifetime.
    explicit TweenSystem(World& world, std::uint64_t seed = 1);
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    [[nodiscard]] TweenEngine& engine() { return m_engine; }
    void OnAfterTasks(float scaledDt, float unscaledDt) override;

private:
    World& m_world;
    TweenEngine m_engine;
};

// The tween engine of `world` (same as world.system<TweenSystem>().engine()). Throws
// std::logic_error when the world has no TweenSystem.
[[nodiscard]] TweenEngine& Tweens(World& world);

}  // namespace platform
