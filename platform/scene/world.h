#pragma once
// World: owns the loaded scenes, the keep-alive scene, the frame clock, the task scheduler
// and the engine systems (physics, input, tweens, rendering, audio, scene loading), and
// runs one frame in this order:
//   poll input -> advance scene loads -> onStarted of new components
//   -> fixed steps (onPhysicsStep, physics step and contacts), per accumulated fixed step
//   -> onFrame -> frame tasks -> tweens -> onLateFrame
//   -> render -> end-of-frame tasks -> deferred destroys -> scene activations
// Every scene object reaches its own world through its scene, so several worlds can live side
// by side (tests make their own); code without an object uses World::Default().
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/scene/scene.h"
#include "platform/tasks/frame_task.h"
#include "platform/time/frame_clock.h"

namespace platform {

// An engine system driven by the frame loop. Override the phases it takes part in.
// A system is added to at most one world; destroying it removes it from that world, so a
// world never calls a system that is gone, whichever of the two dies first.
class WorldSystem {
public:
    WorldSystem() = default;
    // A copy is not added to any world.
    WorldSystem(const WorldSystem&) {}
    WorldSystem& operator=(const WorldSystem&) { return *this; }
    virtual ~WorldSystem();
    virtual void OnPollInput() {}
    virtual void OnAdvanceLoads() {}
    // One fixed step of `dt` seconds, after the onPhysicsStep hooks.
    virtual void OnFixedStep(float dt) {}
    // After frame tasks, before onLateFrame (tweens).
    virtual void OnAfterTasks(float scaledDt, float unscaledDt) {}
    virtual void OnRender() {}
    // After deferred destroys (scene activations of finished loads).
    virtual void OnSceneActivations() {}
    // Before a component's object leaves the world for good (destroy or unload).
    virtual void OnComponentDestroyed(GameComponent&) {}
    // The world is being destroyed while this system is still added: forget it (do not call
    // RemoveSystem on it afterwards). Systems are told one at a time in priority order, each
    // already removed; those not yet told are still added and may be destroyed from here.
    virtual void OnWorldDestroyed() {}

private:
    friend class World;
    World* m_addedTo = nullptr;  // set by World::AddSystem, cleared on removal
};

// The live components of one class (see World::Live): a view that casts each to T and
// skips those whose destroy was requested this frame. Valid until the world changes the
// list (enable, disable, destroy); iterating while hooks run is safe (by index).
template <class T>
class LiveComponents {
public:
    class iterator {
    public:
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const std::vector<GameComponent*>* items, std::size_t i) : m_items(items), m_i(i) { Skip(); }
        T* operator*() const { return static_cast<T*>((*m_items)[m_i]); }
        iterator& operator++() {
            ++m_i;
            Skip();
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& o) const { return AtEnd() == o.AtEnd() && (AtEnd() || m_i == o.m_i); }

    private:
        [[nodiscard]] bool AtEnd() const { return !m_items || m_i >= m_items->size(); }
        void Skip() {
            while (!AtEnd() && (*m_items)[m_i]->IsDestroyRequested()) ++m_i;
        }
        const std::vector<GameComponent*>* m_items = nullptr;
        std::size_t m_i = 0;
    };
    explicit LiveComponents(const std::vector<GameComponent*>& items) : m_items(&items) {}
    [[nodiscard]] iterator begin() const { return iterator(m_items, 0); }
    [[nodiscard]] iterator end() const { return iterator(m_items, m_items->size()); }
    [[nodiscard]] bool empty() const { return begin() == end(); }
    // The first in hierarchy order, or null.
    [[nodiscard]] T* first() const {
        iterator it = begin();
        return it == end() ? nullptr : *it;
    }

private:
    const std::vector<GameComponent*>* m_items;
};

namespace detail {
std::size_t NextSystemSlot();
// A small index per system class, for the world's lookup cache.
template <class T>
std::size_t SystemSlot() {
    static const std::size_t slot = NextSystemSlot();
    return slot;
}
}  // namespace detail

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The process-wide default world, for code that has no object to ask (static helpers,
    // tools): the world given to SetDefault, else the first world made while there was no
    // default. A later world never takes over silently; when the default world is destroyed
    // there is none until another is made or set. Components use world() instead.
    static World* Default();
    // The default world; throws std::logic_error when there is none.
    static World& GetDefault();
    static void SetDefault(World* world);

    [[nodiscard]] FrameClock& clock() { return m_clock; }
    [[nodiscard]] TaskScheduler& tasks() { return m_tasks; }

    // Systems take part in the frame phases in ascending priority. The world does not own
    // them; a destroyed system leaves by itself, and a system added here leaves any other world.
    void AddSystem(WorldSystem* system, int priority = 0);
    void RemoveSystem(WorldSystem* system);
    // The first system of class T (or implementing T), or null. Cached per class until a
    // system is added or removed, so a lookup per frame costs an index.
    template <class T>
    T* FindSystem() const {
        const std::size_t slot = detail::SystemSlot<T>();
        if (slot < m_systemCache.size() && m_systemCache[slot].generation == m_systemsGeneration)
            return static_cast<T*>(m_systemCache[slot].system);
        T* found = nullptr;
        for (const auto& s : m_systems)
            if (auto* p = dynamic_cast<T*>(s.system)) {
                found = p;
                break;
            }
        CacheSystem(slot, found);
        return found;
    }
    // The system of class T; throws std::logic_error naming the class when the world has none.
    template <class T>
    T& system() const {
        if (T* p = FindSystem<T>()) return *p;
        ThrowNoSystem(typeid(T).name());
    }

    // ---- scenes ----
    // Adds an empty loaded scene; it becomes active when no scene is.
    Scene& CreateScene(std::string name, std::string path = {}, int buildIndex = -1);
    // Activates a scene built detached (content loading): it joins the loaded list and its
    // active components get onCreated/onEnabled in execution order.
    Scene& AddLoadedScene(std::unique_ptr<Scene> scene);
    // Destroys every object of the scene at once (hooks run) and removes it from the list.
    void UnloadScene(Scene& scene);
    [[nodiscard]] int sceneCount() const { return static_cast<int>(m_scenes.size()); }
    [[nodiscard]] Scene& GetSceneAt(int index) const { return *m_scenes.at(index); }
    [[nodiscard]] Scene* FindScene(std::string_view name) const;
    [[nodiscard]] Scene* activeScene() const { return m_active; }
    // Answers false when the scene is not loaded.
    bool SetActiveScene(Scene& scene);
    [[nodiscard]] Scene& keepAliveScene() { return *m_keepAlive; }

    // ---- objects ----
    // A new active object at the root of the active scene, or under `parent`.
    SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
    // Moves a root object (or the root of the given object) to the keep-alive scene.
    void KeepAlive(SceneObject& object);
    // Deep copy of `original` (a template or a live object): stored fields copied, references
    // inside the copy point into the copy. Placed under `parent` (local pose as in the
    // original) or at the root of the active scene.
    SceneObject& Instantiate(const SceneObject& original, Transform* parent = nullptr);
    SceneObject& Instantiate(const SceneObject& original, const glm::vec3& position, const glm::quat& rotation,
                             Transform* parent = nullptr);
    // Deep copy that is not in any scene yet (no hooks run).
    static std::unique_ptr<SceneObject> CloneDetached(const SceneObject& original);
    // Puts a detached tree under `parent` or at the root of the active scene and runs its hooks.
    SceneObject& AdoptDetached(std::unique_ptr<SceneObject> object, Transform* parent = nullptr);
    // Builds detached trees (content loading, copies).
    static void AttachDetachedChild(SceneObject& parent, std::unique_ptr<SceneObject> child);
    // Destroy at the end of the frame (an object with its subtree, or one component).
    void Destroy(Object* target);
    // Destroy now (tools and tests; not from inside hooks of the object itself).
    void DestroyImmediate(Object* target);

    // Destroys every object of every scene and the keep-alive scene now, with their hooks
    // (end of a run: before the engine systems go, so components can leave them cleanly).
    void DestroyAllObjects();

    // Every component of every loaded scene and the keep-alive scene, hierarchy order.
    void ForEachComponent(const std::function<void(GameComponent&)>& fn, bool includeInactive = true) const;
    // Components that are a T (class, base or interface) in hierarchy order: on active
    // objects (enabled or not), or on every object with `includeInactive`.
    template <class T>
    std::vector<T*> FindComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& s : m_scenes)
            for (const auto& r : s->roots()) CollectOfClass(*r, out, includeInactive);
        for (const auto& r : m_keepAlive->roots()) CollectOfClass(*r, out, includeInactive);
        return out;
    }

    // The live components of class T or a subclass (enabled, on an active object, not being
    // destroyed) in hierarchy order, as used by the engine systems each frame (renderers,
    // cameras, lights, canvases...). The world keeps a list per class from its first query
    // on, updated as components are enabled, disabled and destroyed; a query costs nothing
    // more unless the hierarchy changed since the last one. T is a reflected component class.
    template <class T>
    LiveComponents<T> Live() const {
        static_assert(std::is_base_of_v<GameComponent, T> && std::is_same_v<typename T::ThisType, T>,
                      "Live<T>: T must be a component class with its own KESTREL_CLASS line");
        return LiveComponents<T>(LiveList(TypeOf<T>()));
    }
    // Marks the hierarchy order changed (objects added, moved or re-parented, components
    // added): the live lists re-sort at their next query.
    void HierarchyChanged() { ++m_structureVersion; }
    // First root object of that name in the loaded scenes or the keep-alive scene.
    [[nodiscard]] SceneObject* FindRootObject(std::string_view name) const;

    // ---- frame ----
    // Runs one frame of `realDelta` seconds.
    void RunFrame(double realDelta);
    [[nodiscard]] bool inFrame() const { return m_inFrame; }
    void BroadcastAppPaused(bool paused);
    void BroadcastAppQuitting();

    // Internal: lifecycle transitions, called by SceneObject and GameComponent.
    void AwakenComponents(std::vector<GameComponent*>& components);
    static void OnComponentAttached(GameComponent& c);
    void OnActiveChanged(SceneObject& root, bool nowActive);
    void OnEnabledChanged(GameComponent& c);
    static void MoveToScene(SceneObject& object, Scene* scene);

private:
    struct SystemEntry {
        WorldSystem* system;
        int priority;
    };
    struct CachedSystem {
        void* system = nullptr;
        std::uint64_t generation = 0;
    };
    void CacheSystem(std::size_t slot, void* system) const;
    [[noreturn]] static void ThrowNoSystem(const char* mangledName);
    static bool UpdateOrder(const GameComponent* a, const GameComponent* b);
    template <class T>
    static void CollectOfClass(const SceneObject& o, std::vector<T*>& out, bool includeInactive) {
        if (!includeInactive && !o.activeInHierarchy()) return;
        for (const auto& c : o.components())
            if (!c->IsDestroyRequested())
                if (T* p = ComponentCast<T>(c.get())) out.push_back(p);
        for (const auto& ch : o.children()) CollectOfClass(*ch, out, includeInactive);
    }
    struct LiveListData {
        const TypeInfo* type;
        std::vector<GameComponent*> items;
        std::uint64_t sortedAt = 0;  // structure version the order was checked at
    };
    const std::vector<GameComponent*>& LiveList(const TypeInfo& type) const;
    std::uint64_t LiveMaskOf(const TypeInfo& type) const;
    void JoinLiveLists(GameComponent& c);
    void LeaveLiveLists(GameComponent& c);
    void Restamp() const;
    void CallHook(GameComponent& c, void (GameComponent::*hook)());
    template <void (GameComponent::*Hook)()>
    void RunHookList(const std::vector<GameComponent*>& list);
    void Enable(GameComponent& c);
    void Disable(GameComponent& c);
    void RunStartPhase();
    void MergeUpdateList();
    void ProcessDestroys();
    void DestroyNow(Object* target);
    static World* OwnerOf(Object* target);
    void DestroyObjectNow(SceneObject& o);
    void DestroyComponentNow(GameComponent& c);
    void CollectComponents(SceneObject& o, std::vector<GameComponent*>& out, bool activeOnly, bool isRoot = true) const;
    void ForEachIn(const SceneObject& o, const std::function<void(GameComponent&)>& fn, bool includeInactive) const;
    Scene& EnsureScene();

    FrameClock m_clock;
    TaskScheduler m_tasks;
    std::vector<SystemEntry> m_systems;
    mutable std::vector<CachedSystem> m_systemCache;
    std::uint64_t m_systemsGeneration = 1;
    std::vector<std::unique_ptr<Scene>> m_scenes;
    std::unique_ptr<Scene> m_keepAlive;
    Scene* m_active = nullptr;

    // Live and started components whose class overrides onFrame / onLateFrame /
    // onPhysicsStep, one list per hook, each sorted by (order, serial).
    std::vector<GameComponent*> m_hookLists[3];
    bool m_hookDirty[3] = {false, false, false};
    std::vector<GameComponent*> m_toInsert;  // started, waiting to join their hook lists
    std::vector<GameComponent*> m_scratch;
    // Live components per queried class (at most 64 classes), and which lists each class is in.
    mutable std::vector<std::unique_ptr<LiveListData>> m_liveLists;
    mutable std::unordered_map<const TypeInfo*, std::uint64_t> m_liveMasks;
    std::uint64_t m_structureVersion = 1;
    mutable std::uint64_t m_stampedAt = 0;
    std::vector<GameComponent*> m_startQueue, m_startBatch;
    std::vector<Ref<Object>> m_destroyQueue, m_destroyBatch;
    bool m_inFrame = false;
};

}  // namespace platform
