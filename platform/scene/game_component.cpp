/*
 * Reaches everything outside the component through its SceneObject and that object's World. A
 * component without an object can still be named, enabled and asked for a world. Frame tasks are
 * held by the world's task system, with the component as their owner.
 */
#include "platform/scene/game_component.h"

#include <stdexcept>

#include "platform/log/log.h"
#include "platform/scene/world.h"

namespace platform {

GameComponent::GameComponent() = default;
GameComponent::~GameComponent() = default;

// Needs an attached object: m_object is not checked here or in the next two.
Transform& GameComponent::transform() const { return m_object->transform(); }
const std::string& GameComponent::name() const { return m_object->name(); }
bool GameComponent::CompareTag(std::string_view tag) const { return m_object->CompareTag(tag); }

std::string GameComponent::DisplayName() const {
    return m_object ? m_object->name() + " (" + GetType().name() + ")" : GetType().name();
}

World& GameComponent::world() const {
    if (m_object)
        if (World* w = m_object->world()) return *w;
    if (World* w = World::Default()) return *w;
    throw std::logic_error("the component " + DisplayName() + " is in no world and there is no default world");
}

// Setting the same value again does not notify the world; without a world only the flag changes.
void GameComponent::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    if (!m_object) return;
    if (World* w = m_object->world()) w->OnEnabledChanged(*this);
}

TaskHandle GameComponent::StartTask(FrameTask task) {
    World* w = m_object ? m_object->world() : nullptr;
    if (!w) return {};
    // Tests m_live rather than m_enabled, so an enabled component on an inactive object is refused
    // too.
    if (!m_live) {
        LogWarn("tasks: cannot start a frame task on an inactive component", this);
        return {};
    }
    return w->tasks().Start(this, std::move(task));
}

void GameComponent::StopTask(TaskHandle handle) {
    if (World* w = m_object ? m_object->world() : nullptr) w->tasks().Stop(handle);
}

void GameComponent::StopAllTasks() {
    if (World* w = m_object ? m_object->world() : nullptr) w->tasks().StopAllOf(this);
}

}  // namespace platform
