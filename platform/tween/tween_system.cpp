/*
 * Hooks a tween engine into a world's update and lets callers find it through that world.
 */
#include "platform/tween/tween_system.h"

#include <stdexcept>

namespace platform {

TweenSystem::TweenSystem(World& world, std::uint64_t seed) : m_world(world), m_engine(seed) {
    m_world.AddSystem(this);
}

TweenSystem::~TweenSystem() {
    // Unregisters while m_engine still exists, since members are destroyed after this body.
    m_world.RemoveSystem(this);
}

void TweenSystem::OnAfterTasks(float scaledDt, float unscaledDt) {
    m_engine.Update(scaledDt, unscaledDt);
}

TweenEngine& Tweens(World& world) {
    auto* system = world.FindSystem<TweenSystem>();
    if (!system) throw std::logic_error("tween: the world has no TweenSystem");
    return system->engine();
}

}  // namespace platform
