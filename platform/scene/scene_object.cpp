/*
 * Builds a node around a transform that its constructor creates and stores at index 0, where
 * transform() expects it. Components added later go through Attach, which sets their owner and
 * hook bits before the world is told about them. The active flag is local to the node; the
 * effective state is worked out by walking up the parents.
 */
#include "platform/scene/scene_object.h"

#include "platform/log/log.h"
#include "platform/scene/scene.h"
#include "platform/scene/world.h"

namespace platform {

SceneObject::SceneObject(std::string name) : m_name(std::move(name)) {
    auto t = std::make_unique<Transform>();
    t->m_object = this;
    m_components.push_back(std::move(t));
}

SceneObject::~SceneObject() {
    // Children go before this node's own components, so their destructors run while the parent's
    // transform still exists.
    m_children.clear();
    // Components go first, the transform last: component destructors may still read it.
    while (m_components.size() > 1) m_components.pop_back();
    m_components.clear();
}

bool SceneObject::activeInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->m_parent)
        if (!o->m_activeSelf) return false;
    return true;
}

void SceneObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    // Under an inactive ancestor the effective state is false either way, so only the flag changes
    // and the world is not told.
    const bool parentActive = !m_parent || m_parent->activeInHierarchy();
    m_activeSelf = active;
    if (!parentActive || isTemplate()) return;
    if (World* w = world()) w->OnActiveChanged(*this, active);
}

World* SceneObject::world() const { return m_scene ? m_scene->world() : nullptr; }

Transform& SceneObject::transform() const { return static_cast<Transform&>(*m_components.front()); }

GameComponent* SceneObject::AddComponent(const TypeInfo& type) {
    if (!TypeOf<GameComponent>().IsAssignableFrom(type) || !type.CanCreate()) return nullptr;
    std::unique_ptr<Object> o = type.CreateInstance();
    auto* c = dynamic_cast<GameComponent*>(o.get());
    if (!c) return nullptr;
    // Ownership is released only once the cast has succeeded; on the early return above, o still
    // frees the instance.
    o.release();
    Attach(std::unique_ptr<GameComponent>(c), static_cast<std::uint8_t>(type.traits() & kAllFrameHooks));
    return c;
}

void SceneObject::Attach(std::unique_ptr<GameComponent> c, std::uint8_t hooks) {
    GameComponent& ref = *c;
    ref.m_object = this;
    ref.m_hooks = hooks;
    m_components.push_back(std::move(c));
    World::OnComponentAttached(ref);
}

}  // namespace platform
