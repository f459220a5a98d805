#pragma once
// GameComponent: base of every component attached to a SceneObject. The world calls its
// hooks in the frame order of World::RunFrame; within one phase components run in ascending
// execution order (per class, default 0), then in creation order. A hook that throws is
// logged with the component as context and the frame goes on.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/reflect/type_builder.h"
#include "platform/object/object.h"
#include "platform/tasks/frame_task.h"

namespace platform {

class SceneObject;
class Transform;
class Collider;
struct Collision;
class World;

// The per-frame hooks a component class may override; the world calls each only for the
// classes that override it (found at compile time, see GameComponent::HooksOf).
enum FrameHook : std::uint8_t { kHookFrame = 1, kHookLateFrame = 2, kHookPhysicsStep = 4, kAllFrameHooks = 7 };

class GameComponent : public Object {
    KESTREL_CLASS(GameComponent, Object)
public:
    static void Reflect(TypeBuilder<GameComponent>& t) { t.abstract(); }
    // The FrameHook bits of class T: a hook counts as overridden when T or a base between
    // T and GameComponent declares it (also privately).
    template <class T>
    static constexpr std::uint8_t HooksOf();
    template <class T>
    static constexpr std::uint32_t ReflectTraits() { return HooksOf<T>(); }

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
    std::uint64_t m_stamp = 0;   // position in hierarchy order (see World's live lists)
    std::uint64_t m_liveLists = 0;  // bit i: in the world's live list i
    int m_order = 0;             // cached execution order
    int m_hookSlot[3] = {-1, -1, -1};  // slot in the world's frame/late/physics lists
    std::uint8_t m_hooks = kAllFrameHooks;  // FrameHook bits of its class
    bool m_listed = false;   // in (or waiting to join) the world's hook lists
    bool m_enabled = true;
    bool m_created = false;  // onCreated ran
    bool m_started = false;  // onStarted ran
    bool m_startQueued = false;
    bool m_live = false;     // onEnabled ran and onDisabled has not since
};

namespace detail {
// True unless the member found for T is GameComponent's own (an inaccessible member means T
// or a base redeclared it).
#define KESTREL_HOOK_OVERRIDDEN(hook)                                                                 \
    template <class T>                                                                                \
    constexpr bool Overrides_##hook() {                                                               \
        if constexpr (requires { &T::hook; })                                                         \
            return !std::is_same_v<decltype(&T::hook), void (GameComponent::*)()>;                    \
        else                                                                                          \
            return true;                                                                              \
    }
KESTREL_HOOK_OVERRIDDEN(onFrame)
KESTREL_HOOK_OVERRIDDEN(onLateFrame)
KESTREL_HOOK_OVERRIDDEN(onPhysicsStep)
#undef KESTREL_HOOK_OVERRIDDEN
}  // namespace detail

template <class T>
constexpr std::uint8_t GameComponent::HooksOf() {
    return static_cast<std::uint8_t>((detail::Overrides_onFrame<T>() ? kHookFrame : 0) |
                                     (detail::Overrides_onLateFrame<T>() ? kHookLateFrame : 0) |
                                     (detail::Overrides_onPhysicsStep<T>() ? kHookPhysicsStep : 0));
}

// `c` as a T when its class is T or derives from it, else null. For reflected component
// classes this compares class records (pointers, no RTTI name comparison); other classes
// (interfaces, classes without their own KESTREL_CLASS line) use dynamic_cast.
template <class T>
T* ComponentCast(GameComponent* c) {
    if (!c) return nullptr;
    if constexpr (std::is_base_of_v<GameComponent, T> && requires { typename T::ThisType; }) {
        if constexpr (std::is_same_v<typename T::ThisType, T>) {
            const TypeInfo& want = TypeOf<T>();
            for (const TypeInfo* t = &c->GetType(); t; t = t->base())
                if (t == &want) return static_cast<T*>(c);
            return nullptr;
        } else {
            return dynamic_cast<T*>(c);
        }
    } else {
        return dynamic_cast<T*>(c);
    }
}
template <class T>
const T* ComponentCast(const GameComponent* c) {
    return ComponentCast<T>(const_cast<GameComponent*>(c));
}

}  // namespace platform

#include "platform/scene/scene_object.h"
