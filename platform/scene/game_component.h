#pragma once
// GameComponent: base of every component attached to a SceneObject. The world calls its
// hooks in the frame order of World::RunFrame; within one phase components run in ascending
// execution order (per class, default 0), then in creation order. A hook that throws is
// logged with the component as context and the frame goes on.
#include <string>
#include <vector>

#include "platform/reflect/type_builder.h"
#include "platform/scene/object.h"
#include "platform/tasks/frame_task.h"

namespace platform {

class SceneObject;
class Transform;
class Collider;
struct Collision;
class World;

class GameComponent : public Object {
    KESTREL_CLASS(GameComponent, Object)
public:
    static void Reflect(TypeBuilder<GameComponent>& t) { t.abstract(); }

    GameComponent();
    ~GameComponent() override;

    // ---- hooks (all optional) ----
    // Once, when the component first exists in an active hierarchy.
    virtual void onCreated() {}
    // Each time it becomes enabled in an active hierarchy.
    virtual void onEnabled() {}
    // Each time it stops being enabled in an active hierarchy (and before onDestroyed).
    virtual void onDisabled() {}
    // Once, before its first onFrame.
    virtual void onStarted() {}
    virtual void onFrame() {}
    // Each frame after all onFrame hooks, frame tasks and tweens.
    virtual void onLateFrame() {}
    // Before each fixed physics step.
    virtual void onPhysicsStep() {}
    // Once when an overlap with a trigger begins / a solid contact begins.
    virtual void onTriggerContact(Collider& other) {}
    virtual void onCollisionContact(const Collision& collision) {}
    // When the component or its object is destroyed (only if onCreated ran).
    virtual void onDestroyed() {}
    virtual void onAppPaused(bool paused) {}
    virtual void onAppQuitting() {}
    // Its stored values were loaded or edited.
    virtual void onValuesEdited() {}
    // Around storing and after restoring its stored fields.
    virtual void onBeforeStore() {}
    virtual void onAfterRestore() {}

    // ---- state ----
    [[nodiscard]] SceneObject& sceneObject() const { return *m_object; }
    // The world this component lives in, and through it the engine systems:
    //     world().system<PhysicsWorld>().Raycast(...);      // throws when there is none
    //     if (auto* audio = world().FindSystem<AudioSystem>()) ...
    // A component that is not in a world (part of a template) answers the default world;
    // throws std::logic_error when there is none either.
    [[nodiscard]] World& world() const;
    [[nodiscard]] Transform& transform() const;
    [[nodiscard]] const std::string& name() const;
    [[nodiscard]] bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    [[nodiscard]] bool isActiveAndEnabled() const { return m_live; }
    [[nodiscard]] bool CompareTag(std::string_view tag) const;
    std::string DisplayName() const override;

    // Same-object lookups (see SceneObject for the descendant/ancestor forms).
    template <class T>
    T* GetComponent() const;

    // ---- frame tasks ----
    // Runs the task's first step inside this call; later steps follow the frame loop. The
    // task ends with this component (destroyed, or its object deactivated).
    TaskHandle StartTask(FrameTask task);
    void StopTask(TaskHandle handle);
    void StopAllTasks();

private:
    friend class SceneObject;
    friend class World;

    SceneObject* m_object = nullptr;
    std::uint64_t m_serial = 0;  // creation order
    int m_order = 0;             // cached execution order
    int m_updateIndex = -1;      // slot in the world's update list, -1 when not there
    bool m_enabled = true;
    bool m_created = false;  // onCreated ran
    bool m_started = false;  // onStarted ran
    bool m_startQueued = false;
    bool m_live = false;     // onEnabled ran and onDisabled has not since
};

}  // namespace platform

#include "platform/scene/scene_object.h"
