/*
 * Keeps the scenes of a world, drives the life of their components and runs the frame loop.
 * Components become live through AwakenComponents and Enable, wait in the start queue for their
 * first onStarted, and then join per-hook lists that RunFrame walks. Disable takes them out again,
 * and the destroy paths run it before they delete anything. Hooks can change this state while it
 * is in use, so work is queued, swapped into batches or blanked in place, and MergeUpdateList
 * tidies the hook lists between phases. Live lists answer per-class queries and re-sort only after
 * the structure version has moved.
 */
#include "platform/scene/world.h"

#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

#include "platform/log/log.h"
#include "platform/reflect/field_codec.h"

namespace platform {
namespace {
World* g_default = nullptr;
// Shared by all worlds and never reset, so no two attached components get the same serial.
std::uint64_t g_nextSerial = 1;
std::size_t g_nextSystemSlot = 0;
}  // namespace

// SystemSlot calls this once per system class. Slot numbers are shared by all worlds, while each
// world keeps its own cache indexed by them.
std::size_t detail::NextSystemSlot() { return g_nextSystemSlot++; }

// Lower order runs first, and the serial breaks ties, so the earlier attached component wins. As
// (order, serial), (0, 7) comes before (0, 9), and both come before (5, 2).
bool World::UpdateOrder(const GameComponent* a, const GameComponent* b) {
    if (a->m_order != b->m_order) return a->m_order < b->m_order;
    return a->m_serial < b->m_serial;
}

World::World() : m_keepAlive(std::make_unique<Scene>("KeepAlive")) {
    // The keep-alive scene never passes through AddLoadedScene and is not in m_scenes, so its
    // loaded flag and world are set by hand.
    m_keepAlive->m_loaded = true;
    m_keepAlive->m_keepAlive = true;
    m_keepAlive->m_world = this;
    if (!g_default) g_default = this;
    for (auto& list : m_hookLists) list.reserve(1024);
    m_toInsert.reserve(256);
    m_scratch.reserve(1024);
    m_startQueue.reserve(256);
    m_startBatch.reserve(256);
    m_destroyQueue.reserve(64);
    m_destroyBatch.reserve(64);
}

WorldSystem::~WorldSystem() {
    if (m_addedTo) m_addedTo->RemoveSystem(this);
}

World::~World() {
    // One system at a time, each detached before it is told: a system that a neighbour's
    // OnWorldDestroyed frees is still added then, so its destructor takes it off the list
    // and the loop never reaches it.
    while (!m_systems.empty()) {
        WorldSystem* system = m_systems.front().system;
        m_systems.erase(m_systems.begin());
        // Moves the generation on so that a FindSystem call from OnWorldDestroyed cannot return
        // the removed system from the cache.
        ++m_systemsGeneration;
        // Cleared before the call because the system may delete itself in there; it is not touched
        // afterwards.
        system->m_addedTo = nullptr;
        system->OnWorldDestroyed();
    }
    // Tear down without hooks: the run is over.
    for (auto& list : m_hookLists) list.clear();
    // These lists hold raw component pointers, so they are emptied before the scenes free the
    // components.
    m_liveLists.clear();
    m_startQueue.clear();
    m_destroyQueue.clear();
    m_scenes.clear();
    m_keepAlive.reset();
    if (g_default == this) g_default = nullptr;
}

World* World::Default() { return g_default; }

World& World::GetDefault() {
    if (!g_default) throw std::logic_error("there is no default world");
    return *g_default;
}

void World::SetDefault(World* world) { g_default = world; }

// Null results are cached too, so looking up an absent system is just as cheap. Entries created by
// the resize carry generation 0, which never matches because the world's generation starts at 1.
void World::CacheSystem(std::size_t slot, void* system) const {
    if (slot >= m_systemCache.size()) m_systemCache.resize(slot + 1);
    m_systemCache[slot] = CachedSystem{system, m_systemsGeneration};
}

// When demangling fails, the message falls back to the raw name. The demangled buffer comes from
// malloc, hence std::free, which also accepts null.
void World::ThrowNoSystem(const char* mangledName) {
    int status = 0;
    char* plain = abi::__cxa_demangle(mangledName, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangledName;
    std::free(plain);
    throw std::logic_error("the world has no " + name);
}

// Leaving the old world first also covers adding a system again to the same world with another
// priority. upper_bound puts a newcomer behind its equals: with priorities 0, 0, 10, a new 0 lands
// at index 2.
void World::AddSystem(WorldSystem* system, int priority) {
    if (system->m_addedTo) system->m_addedTo->RemoveSystem(system);
    auto it = std::upper_bound(m_systems.begin(), m_systems.end(), priority,
                               [](int p, const SystemEntry& e) { return p < e.priority; });
    m_systems.insert(it, SystemEntry{system, priority});
    ++m_systemsGeneration;
    system->m_addedTo = this;
}

// A system that is not in the list is simply not found. Its m_addedTo is cleared only when it
// names this world, so membership of another world survives.
void World::RemoveSystem(WorldSystem* system) {
    std::erase_if(m_systems, [&](const SystemEntry& e) { return e.system == system; });
    ++m_systemsGeneration;
    if (system->m_addedTo == this) system->m_addedTo = nullptr;
}

// ---- scenes ----
Scene& World::CreateScene(std::string name, std::string path, int buildIndex) {
    auto s = std::make_unique<Scene>(std::move(name), std::move(path), buildIndex);
    return AddLoadedScene(std::move(s));
}

// The scene is marked loaded, given its world, listed and, if none is active, made active before
// any hook runs, so a hook can already look it up or create objects in it. Components of all roots
// are gathered first, which makes execution order hold across the whole scene and not per root.
Scene& World::AddLoadedScene(std::unique_ptr<Scene> scene) {
    Scene& s = *scene;
    s.m_loaded = true;
    s.m_world = this;
    HierarchyChanged();
    m_scenes.push_back(std::move(scene));
    if (!m_active) m_active = &s;
    std::vector<GameComponent*> comps;
    for (const auto& r : s.m_roots) {
        r->m_scene = &s;
        MoveToScene(*r, &s);
        // CollectComponents does not test the root's own flag, so components of an inactive root
        // are gathered as well; AwakenComponents then drops them by its activeInHierarchy check.
        CollectComponents(*r, comps, true);
    }
    AwakenComponents(comps);
    return s;
}

// A scene that is not in the list, such as the keep-alive scene, is ignored. The scene object
// itself is deleted here, so the caller's reference is dead afterwards.
void World::UnloadScene(Scene& scene) {
    auto it = std::find_if(m_scenes.begin(), m_scenes.end(), [&](const auto& p) { return p.get() == &scene; });
    if (it == m_scenes.end()) return;
    // Roots are destroyed one by one; hooks may add objects to the scene meanwhile.
    while (!scene.m_roots.empty()) DestroyObjectNow(*scene.m_roots.back());
    scene.m_loaded = false;
    std::unique_ptr<Scene> owned = std::move(*it);
    m_scenes.erase(std::find(m_scenes.begin(), m_scenes.end(), nullptr));
    // The first remaining scene takes over. With none left the active scene is null, and
    // EnsureScene makes a new one on demand.
    if (m_active == &scene) m_active = m_scenes.empty() ? nullptr : m_scenes.front().get();
}

void World::DestroyAllObjects() {
    while (!m_scenes.empty()) {
        Scene& s = *m_scenes.back();
        while (!s.m_roots.empty()) DestroyObjectNow(*s.m_roots.back());
        s.m_loaded = false;
        m_scenes.pop_back();
    }
    m_active = nullptr;
    while (!m_keepAlive->m_roots.empty()) DestroyObjectNow(*m_keepAlive->m_roots.back());
    m_destroyQueue.clear();
}

// With duplicate names the scene loaded first wins. The keep-alive scene is not searched.
Scene* World::FindScene(std::string_view name) const {
    for (const auto& s : m_scenes)
        if (s->name() == name) return s.get();
    return nullptr;
}

// The keep-alive scene is refused as well, otherwise every object created without a parent would
// land there.
bool World::SetActiveScene(Scene& scene) {
    if (!scene.isLoaded() || scene.isKeepAlive()) return false;
    m_active = &scene;
    return true;
}

// CreateScene fills m_active through AddLoadedScene when it is null, so the dereference below
// always has a scene.
Scene& World::EnsureScene() {
    if (!m_active) CreateScene("Untitled");
    return *m_active;
}

// ---- objects ----
SceneObject& World::CreateObject(std::string name, Transform* parent) {
    // A parent in another world hands the call to that world, so a tree never spans two worlds. A
    // parent without a world is handled here.
    if (parent)
        if (World* owner = parent->sceneObject().world(); owner && owner != this)
            return owner->CreateObject(std::move(name), parent);
    HierarchyChanged();
    auto o = std::make_unique<SceneObject>(std::move(name));
    SceneObject& ref = *o;
    if (parent) {
        SceneObject& p = parent->sceneObject();
        ref.m_parent = &p;
        // A detached parent has a null scene and the child takes that over, so its components get
        // no hooks until the tree enters a loaded scene.
        ref.m_scene = p.m_scene;
        p.m_children.push_back(std::move(o));
    } else {
        Scene& s = EnsureScene();
        ref.m_scene = &s;
        s.m_roots.push_back(std::move(o));
    }
    return ref;
}

// Only ownership and scene pointers change: no hooks run, and live components stay in their hook
// and live lists. A tree that is already kept alive or belongs to no scene is left as it is.
void World::KeepAlive(SceneObject& object) {
    SceneObject& root = object.transform().root().sceneObject();
    if (root.m_scene == m_keepAlive.get()) return;
    if (World* owner = root.world(); owner && owner != this) return owner->KeepAlive(root);
    Scene* from = root.m_scene;
    if (!from) return;
    auto it = std::find_if(from->m_roots.begin(), from->m_roots.end(), [&](const auto& p) { return p.get() == &root; });
    if (it == from->m_roots.end()) return;
    // Ownership is taken out before the erase, which would otherwise delete the object.
    std::unique_ptr<SceneObject> owned = std::move(*it);
    from->m_roots.erase(it);
    m_keepAlive->m_roots.push_back(std::move(owned));
    HierarchyChanged();
    MoveToScene(root, m_keepAlive.get());
}

// Rewrites only the scene pointers of the subtree. Moving the owning pointer between root lists is
// up to the caller.
void World::MoveToScene(SceneObject& object, Scene* scene) {
    object.m_scene = scene;
    for (const auto& ch : object.m_children) MoveToScene(*ch, scene);
}

// Without includeInactive, an inactive object cuts off its whole subtree, but disabled components
// on active objects are still passed. The callback must not add or remove components or children,
// because the containers are being iterated.
void World::ForEachIn(const SceneObject& o, const std::function<void(GameComponent&)>& fn, bool includeInactive) const {
    if (!includeInactive && !o.activeInHierarchy()) return;
    for (const auto& c : o.m_components)
        if (!c->IsDestroyRequested()) fn(*c);
    for (const auto& ch : o.m_children) ForEachIn(*ch, fn, includeInactive);
}

// Restamp walks scenes, roots and keep-alive objects in this same order, so live lists and this
// walk agree on hierarchy order.
void World::ForEachComponent(const std::function<void(GameComponent&)>& fn, bool includeInactive) const {
    for (const auto& s : m_scenes)
        for (const auto& r : s->m_roots) ForEachIn(*r, fn, includeInactive);
    for (const auto& r : m_keepAlive->m_roots) ForEachIn(*r, fn, includeInactive);
}

SceneObject* World::FindRootObject(std::string_view name) const {
    for (const auto& s : m_scenes)
        if (SceneObject* o = s->FindRoot(name)) return o;
    return m_keepAlive->FindRoot(name);
}

// ---- lifecycle ----
void World::CallHook(GameComponent& c, void (GameComponent::*hook)()) {
    // A failing hook is logged and the lifecycle step goes on, so one component cannot keep the
    // others from their hooks. Only exceptions derived from std::exception are caught.
    try {
        (c.*hook)();
    } catch (const std::exception& e) {
        LogErr(std::string("scene: ") + e.what(), &c);
    }
}

// Lists an object's components before those of its children, which is the hierarchy order that the
// later stable sorts keep among equals. With activeOnly, an inactive child drops its whole
// subtree; ancestors above the root are not looked at.
void World::CollectComponents(SceneObject& o, std::vector<GameComponent*>& out, bool activeOnly, bool isRoot) const {
    // The root's own flag is skipped: it may just have changed.
    if (activeOnly && !isRoot && !o.m_activeSelf) return;
    for (const auto& c : o.m_components) out.push_back(c.get());
    for (const auto& ch : o.m_children) CollectComponents(*ch, out, activeOnly, false);
}

void World::AwakenComponents(std::vector<GameComponent*>& comps) {
    // Execution order first, then hierarchy order (stable).
    std::stable_sort(comps.begin(), comps.end(),
                     [](const GameComponent* a, const GameComponent* b) { return a->m_order < b->m_order; });
    // Hooks may destroy components further down the list, so each one is held by Ref and looked up
    // again before use.
    std::vector<Ref<GameComponent>> refs(comps.begin(), comps.end());
    for (auto& r : refs) {
        GameComponent* c = r.get();
        if (!c || c->IsDestroyRequested()) continue;
        if (!c->m_object->activeInHierarchy() || c->m_object->isTemplate()) continue;
        // onCreated runs once, even for a disabled component. The flag is set before the call so
        // that a hook toggling its own object does not trigger it again.
        if (!c->m_created) {
            c->m_created = true;
            CallHook(*c, &GameComponent::onCreated);
        }
        // Everything is checked again because onCreated may have destroyed, disabled or
        // deactivated the component, or already made it live through a nested call. r.get() comes
        // first since c may be gone.
        if (r.get() && c->m_enabled && !c->m_live && c->m_object->activeInHierarchy() && !c->IsDestroyRequested())
            Enable(*c);
    }
}

// The live flag and the live lists are set before onEnabled, so a Live query inside the hook finds
// the component and a disable from there takes the normal path.
void World::Enable(GameComponent& c) {
    c.m_live = true;
    JoinLiveLists(c);
    CallHook(c, &GameComponent::onEnabled);
    if (!c.m_live) return;  // disabled itself meanwhile
    if (!c.m_started) {
        // A component disabled and enabled again before its start still has its queue entry, and
        // the flag prevents a second one.
        if (!c.m_startQueued) {
            c.m_startQueued = true;
            m_startQueue.push_back(&c);
        }
    } else if (!c.m_listed && c.m_hooks) {
        // An already started component skips the start queue and waits for the next merge.
        // m_listed covers both waiting in m_toInsert and sitting in a hook list. Components
        // without frame hooks are never listed.
        c.m_listed = true;
        m_toInsert.push_back(&c);
    }
}

// Does nothing for a component that is not live, so the destroy paths can call it on everything.
// onDisabled comes last, when the component has already left the live and hook lists.
void World::Disable(GameComponent& c) {
    if (!c.m_live) return;
    c.m_live = false;
    LeaveLiveLists(c);
    if (c.m_listed) {
        bool merged = false;
        for (int h = 0; h < 3; ++h) {
            int& slot = c.m_hookSlot[h];
            if (slot < 0) continue;
            // The slot is blanked and not erased because RunHookList may be walking this list by
            // index. The dirty flag makes MergeUpdateList close the gap later.
            m_hookLists[h][static_cast<std::size_t>(slot)] = nullptr;
            slot = -1;
            m_hookDirty[h] = true;
            merged = true;
        }
        // Without a slot in any list the component was still waiting for the merge, so it is taken
        // from m_toInsert.
        if (!merged) std::erase(m_toInsert, &c);
        c.m_listed = false;
    }
    CallHook(c, &GameComponent::onDisabled);
}

// Serial and order are set even on detached objects, so both are ready when the tree later enters
// a world. On a template, in an unloaded scene or under an inactive object no hooks run yet.
void World::OnComponentAttached(GameComponent& c) {
    c.m_serial = g_nextSerial++;
    c.m_order = c.GetType().ExecutionOrder();
    SceneObject& o = *c.m_object;
    World* w = o.m_scene ? o.m_scene->m_world : nullptr;
    if (w) w->HierarchyChanged();
    if (!w || o.isTemplate() || !o.m_scene->isLoaded() || !o.activeInHierarchy()) return;
    std::vector<GameComponent*> one{&c};
    w->AwakenComponents(one);
}

// An object activated below an inactive ancestor changes nothing, as AwakenComponents rejects its
// components. They come alive when the ancestor is activated.
void World::OnActiveChanged(SceneObject& root, bool nowActive) {
    if (root.isTemplate() || !root.m_scene || !root.m_scene->isLoaded()) return;
    std::vector<GameComponent*> comps;
    CollectComponents(root, comps, true);
    if (nowActive) {
        AwakenComponents(comps);
        return;
    }
    // Deactivation: frame tasks end, then onDisabled in execution order.
    std::vector<GameComponent*> all;
    // Tasks are stopped for the entire subtree, including disabled components and inactive
    // children, while onDisabled reaches only the live ones.
    CollectComponents(root, all, false);
    for (GameComponent* c : all) m_tasks.StopAllOf(c);
    std::stable_sort(comps.begin(), comps.end(),
                     [](const GameComponent* a, const GameComponent* b) { return a->m_order < b->m_order; });
    for (GameComponent* c : comps) Disable(*c);
}

// Unlike deactivating the object, disabling a single component leaves its frame tasks running.
void World::OnEnabledChanged(GameComponent& c) {
    SceneObject& o = *c.m_object;
    if (o.isTemplate() || !o.m_scene || !o.m_scene->isLoaded() || !o.activeInHierarchy()) return;
    if (c.m_enabled) {
        std::vector<GameComponent*> one{&c};
        AwakenComponents(one);
    } else {
        Disable(c);
    }
}

// ---- destroy ----
World* World::OwnerOf(Object* target) {
    // Null means a detached target or another kind of object; callers then handle the target
    // themselves.
    if (auto* o = dynamic_cast<SceneObject*>(target)) return o->world();
    if (auto* c = dynamic_cast<GameComponent*>(target)) return c->m_object ? c->m_object->world() : nullptr;
    return nullptr;
}

void World::Destroy(Object* target) {
    // Marking covers the whole subtree, so a second request for the same object or for anything
    // below a marked one ends here and is not queued twice.
    if (!target || target->IsDestroyRequested()) return;
    // An object of another world is destroyed by that world, at the end of its frame.
    if (World* owner = OwnerOf(target); owner && owner != this) return owner->Destroy(target);
    if (dynamic_cast<Transform*>(target)) {
        LogErr("scene: a Transform cannot be destroyed on its own; destroy its object instead", target);
        return;
    }
    // The lambda receives itself as a parameter in order to recurse. Searches skip marked
    // components at once, although deletion waits for ProcessDestroys.
    auto mark = [](SceneObject& o, auto& self) -> void {
        o.MarkDestroyRequested();
        for (const auto& c : o.m_components) c->MarkDestroyRequested();
        for (const auto& ch : o.m_children) self(*ch, self);
    };
    if (auto* o = dynamic_cast<SceneObject*>(target)) mark(*o, mark);
    else target->MarkDestroyRequested();
    m_destroyQueue.emplace_back(target);
}

// A target already queued by Destroy is accepted too and goes right away.
void World::DestroyImmediate(Object* target) {
    if (!target) return;
    if (World* owner = OwnerOf(target); owner && owner != this) return owner->DestroyImmediate(target);
    if (dynamic_cast<Transform*>(target)) {
        LogErr("scene: a Transform cannot be destroyed on its own; destroy its object instead", target);
        return;
    }
    DestroyNow(target);
}

void World::DestroyNow(Object* target) {
    if (auto* o = dynamic_cast<SceneObject*>(target)) DestroyObjectNow(*o);
    else if (auto* c = dynamic_cast<GameComponent*>(target)) DestroyComponentNow(*c);
}

// Works in passes over the subtree: mark everything and stop its tasks, disable everything, then
// run onDestroyed. A hook thus sees the whole subtree as going away, and every onDisabled comes
// before the first onDestroyed. HierarchyChanged is not needed, since a removal leaves the order
// of the rest intact.
void World::DestroyObjectNow(SceneObject& o) {
    std::vector<GameComponent*> all;
    CollectComponents(o, all, false);
    for (GameComponent* c : all) {
        c->MarkDestroyRequested();
        m_tasks.StopAllOf(c);
    }
    o.MarkDestroyRequested();
    for (GameComponent* c : all) Disable(*c);
    for (GameComponent* c : all) {
        if (c->m_startQueued) std::erase(m_startQueue, c);
        // onDestroyed is paired with onCreated, so a component that never woke up gets neither.
        // Systems are told about every component regardless.
        if (c->m_created) CallHook(*c, &GameComponent::onDestroyed);
        for (const auto& s : m_systems) s.system->OnComponentDestroyed(*c);
    }
    // Detach from the owner list; the unique_ptr's reset deletes the subtree.
    std::vector<std::unique_ptr<SceneObject>>* list = nullptr;
    if (o.m_parent) list = &o.m_parent->m_children;
    else if (o.m_scene) list = &o.m_scene->m_roots;
    // A detached object has no owner list here, so its hooks run but deletion stays with whoever
    // holds it.
    if (!list) return;
    auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == &o; });
    if (it == list->end()) return;
    std::unique_ptr<SceneObject> owned = std::move(*it);
    // The entry leaves the list before the subtree is deleted, so the list holds no half-destroyed
    // object while destructors run.
    list->erase(it);
    owned.reset();
}

// The same steps as for an object, for one component; its object and siblings stay.
void World::DestroyComponentNow(GameComponent& c) {
    c.MarkDestroyRequested();
    m_tasks.StopAllOf(&c);
    Disable(c);
    if (c.m_startQueued) std::erase(m_startQueue, &c);
    if (c.m_created) CallHook(c, &GameComponent::onDestroyed);
    for (const auto& s : m_systems) s.system->OnComponentDestroyed(c);
    auto& comps = c.m_object->m_components;
    auto it = std::find_if(comps.begin(), comps.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != comps.end()) {
        std::unique_ptr<GameComponent> owned = std::move(*it);
        comps.erase(it);
    }
}

void World::ProcessDestroys() {
    // Hooks may request more destroys; they are handled in this same pass.
    while (!m_destroyQueue.empty()) {
        m_destroyBatch.clear();
        // New requests go into the emptied queue and not into the batch being iterated. If A's
        // onDestroyed requests B, the first round deletes A and the second B.
        std::swap(m_destroyBatch, m_destroyQueue);
        for (auto& r : m_destroyBatch)
            if (Object* o = r.get()) DestroyNow(o);
    }
    m_destroyBatch.clear();
}

// ---- frame ----
void World::RunStartPhase() {
    // Repeats until no one is waiting, so a component enabled by another's onStarted also starts
    // in this frame.
    while (!m_startQueue.empty()) {
        m_startBatch.clear();
        std::swap(m_startBatch, m_startQueue);
        std::stable_sort(m_startBatch.begin(), m_startBatch.end(), UpdateOrder);
        // Cleared before any hook runs, so a component that is disabled and enabled again
        // meanwhile can queue once more. Should it then be met twice, the m_started check below
        // skips the second.
        for (GameComponent* c : m_startBatch) c->m_startQueued = false;
        for (std::size_t i = 0; i < m_startBatch.size(); ++i) {
            GameComponent* c = m_startBatch[i];
            if (!c || !c->m_live || c->m_started || c->IsDestroyRequested()) continue;
            // Set before the hook: if onStarted disables and enables its own component, Enable
            // lists it directly, and the m_listed check below prevents a second insertion.
            c->m_started = true;
            CallHook(*c, &GameComponent::onStarted);
            if (c->m_live && !c->m_listed && c->m_hooks) {
                c->m_listed = true;
                m_toInsert.push_back(c);
            }
        }
    }
    m_startBatch.clear();
    // Merging here lets components started just now take part in this frame's fixed steps and
    // onFrame.
    MergeUpdateList();
}

// Rebuilds each affected hook list by merging its survivors with the sorted newcomers and dropping
// blanked slots. With (0,1), null, (5,2) listed and (0,9) waiting, the result is (0,1), (0,9),
// (5,2) in slots 0, 1 and 2. It must not run while a hook list is being walked.
void World::MergeUpdateList() {
    if (!m_hookDirty[0] && !m_hookDirty[1] && !m_hookDirty[2] && m_toInsert.empty()) return;
    std::sort(m_toInsert.begin(), m_toInsert.end(), UpdateOrder);
    for (int h = 0; h < 3; ++h) {
        // Hook h owns bit h of m_hooks: onFrame is 1, onLateFrame 2 and onPhysicsStep 4.
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << h);
        std::vector<GameComponent*>& list = m_hookLists[h];
        bool inserting = false;
        for (const GameComponent* c : m_toInsert) inserting = inserting || (c->m_hooks & bit);
        if (!m_hookDirty[h] && !inserting) continue;
        m_scratch.clear();
        std::size_t i = 0, j = 0;
        while (i < list.size() || j < m_toInsert.size()) {
            if (j < m_toInsert.size() && !(m_toInsert[j]->m_hooks & bit)) {
                ++j;
                continue;
            }
            GameComponent* a = i < list.size() ? list[i] : nullptr;
            if (i < list.size() && !a) {
                ++i;
                continue;
            }
            if (j < m_toInsert.size() && (!a || UpdateOrder(m_toInsert[j], a))) {
                m_scratch.push_back(m_toInsert[j++]);
            } else {
                m_scratch.push_back(a);
                ++i;
            }
        }
        // Swapping keeps both buffers for reuse, so a merge allocates only when the scratch list
        // must grow.
        std::swap(list, m_scratch);
        // Disable finds its entries through these slots, so they must match the new positions.
        for (std::size_t k = 0; k < list.size(); ++k) list[k]->m_hookSlot[h] = static_cast<int>(k);
        m_hookDirty[h] = false;
    }
    // Emptied only after all three hooks, as one component may belong in several lists.
    m_toInsert.clear();
}

// ---- live lists ----
std::uint64_t World::LiveMaskOf(const TypeInfo& type) const {
    // Bit i stands for m_liveLists[i]. A class that matches lists 0 and 2 gets mask 1 + 4 = 5,
    // remembered until a new list is added.
    if (auto it = m_liveMasks.find(&type); it != m_liveMasks.end()) return it->second;
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < m_liveLists.size(); ++i) {
        const TypeInfo* want = m_liveLists[i]->type;
        if (&type == want || type.IsSubclassOf(*want)) mask |= std::uint64_t{1} << i;
    }
    m_liveMasks.emplace(&type, mask);
    return mask;
}

void World::JoinLiveLists(GameComponent& c) {
    if (m_liveLists.empty()) return;
    // Lists the component is already in are masked out, so it cannot appear twice.
    const std::uint64_t mask = LiveMaskOf(c.GetType()) & ~c.m_liveLists;
    if (!mask) return;
    for (std::size_t i = 0; i < m_liveLists.size(); ++i)
        if (mask & (std::uint64_t{1} << i)) {
            LiveListData& l = *m_liveLists[i];
            l.items.push_back(&c);
            // The newcomer sits at the end, perhaps out of order. The structure version starts at
            // 1, so 0 forces a sort at the next query.
            l.sortedAt = 0;
        }
    c.m_liveLists |= mask;
}

// Erasing keeps the order of the others, so sortedAt stays valid.
void World::LeaveLiveLists(GameComponent& c) {
    const std::uint64_t mask = c.m_liveLists;
    if (!mask) return;
    for (std::size_t i = 0; i < m_liveLists.size(); ++i)
        if (mask & (std::uint64_t{1} << i)) std::erase(m_liveLists[i]->items, &c);
    c.m_liveLists = 0;
}

// Numbers every component 1, 2, 3 and so on in hierarchy order, inactive ones included. One pass
// serves all live lists until the structure changes again.
void World::Restamp() const {
    std::uint64_t next = 0;
    auto walk = [&next](const SceneObject& o, auto& self) -> void {
        for (const auto& c : o.m_components) c->m_stamp = ++next;
        for (const auto& ch : o.m_children) self(*ch, self);
    };
    for (const auto& s : m_scenes)
        for (const auto& r : s->m_roots) walk(*r, walk);
    for (const auto& r : m_keepAlive->m_roots) walk(*r, walk);
    m_stampedAt = m_structureVersion;
}

const std::vector<GameComponent*>& World::LiveList(const TypeInfo& type) const {
    LiveListData* list = nullptr;
    for (const auto& l : m_liveLists)
        if (l->type == &type) {
            list = l.get();
            break;
        }
    if (!list) {
        // Each list needs its own bit in a 64-bit mask, so a 65th class is refused.
        if (m_liveLists.size() >= 64) throw std::logic_error("scene: more than 64 component classes have live lists");
        m_liveLists.push_back(std::make_unique<LiveListData>());
        list = m_liveLists.back().get();
        list->type = &type;
        // Masks remembered so far lack the new list's bit and would keep later components out of
        // it.
        m_liveMasks.clear();
        const std::uint64_t bit = std::uint64_t{1} << (m_liveLists.size() - 1);
        ForEachComponent(
            [&](GameComponent& c) {
                if (c.m_live && (&c.GetType() == &type || c.GetType().IsSubclassOf(type))) {
                    list->items.push_back(&c);
                    c.m_liveLists |= bit;
                }
            },
            false);
        list->sortedAt = 0;
    }
    if (list->sortedAt != m_structureVersion) {
        // The stamps may already be current thanks to another list's query. With structure and
        // stamps at version 8 and this list at 7, only the sort runs.
        if (m_stampedAt != m_structureVersion) Restamp();
        auto& items = list->items;
        // Nearly sorted as a rule: insertion sort, which needs no buffer.
        for (std::size_t i = 1; i < items.size(); ++i)
            for (std::size_t j = i; j > 0 && items[j - 1]->m_stamp > items[j]->m_stamp; --j)
                std::swap(items[j - 1], items[j]);
        list->sortedAt = m_structureVersion;
    }
    return list->items;
}

// A hook that throws is logged and its component stays listed, so it is called again next time.
template <void (GameComponent::*Hook)()>
void World::RunHookList(const std::vector<GameComponent*>& list) {
    // By index: hooks may disable components (their slots become null) but never insert.
    for (std::size_t i = 0; i < list.size(); ++i) {
        GameComponent* c = list[i];
        if (!c) continue;
        try {
            (c->*Hook)();
        } catch (const std::exception& e) {
            LogErr(std::string("scene: ") + e.what(), c);
        }
    }
}

void World::RunFrame(double realDelta) {
    m_inFrame = true;
    m_clock.BeginFrame(realDelta);
    // The scheduler gets this frame's times before any system or hook runs.
    m_tasks.SetClock(m_clock.frameCount(), m_clock.time(), m_clock.unscaledTime());

    for (const auto& s : m_systems) s.system->OnPollInput();
    for (const auto& s : m_systems) s.system->OnAdvanceLoads();
    // A component first enabled after this point in the frame waits for the next frame's start
    // phase, so its onFrame never comes before its onStarted.
    RunStartPhase();

    // May run no step or several in one frame, depending on the clock.
    while (m_clock.TakeFixedStep()) {
        const float dt = m_clock.fixedDeltaTime();
        RunHookList<&GameComponent::onPhysicsStep>(m_hookLists[2]);
        for (const auto& s : m_systems) s.system->OnFixedStep(dt);
    }

    RunHookList<&GameComponent::onFrame>(m_hookLists[0]);
    m_tasks.ResumeFramePhase(m_clock.frameCount(), m_clock.time(), m_clock.unscaledTime());
    for (const auto& s : m_systems) s.system->OnAfterTasks(m_clock.deltaTime(), m_clock.unscaledDeltaTime());
    RunHookList<&GameComponent::onLateFrame>(m_hookLists[1]);

    for (const auto& s : m_systems) s.system->OnRender();
    m_tasks.ResumeEndOfFramePhase(m_clock.frameCount());
    // Deletion waits until the frame's hook lists have been walked and end-of-frame tasks have
    // resumed.
    ProcessDestroys();
    for (const auto& s : m_systems) s.system->OnSceneActivations();
    // Closes the gaps left by disabled components and lists those that were enabled again during
    // the frame.
    MergeUpdateList();
    m_inFrame = false;
}

void World::BroadcastAppPaused(bool paused) {
    // Receivers are gathered first because a hook may change the hierarchy, which must not happen
    // during the walk. One that an earlier receiver destroys is skipped; one that is merely
    // disabled is still told.
    std::vector<Ref<GameComponent>> live;
    ForEachComponent([&](GameComponent& c) {
        if (c.m_live) live.emplace_back(&c);
    }, false);
    for (auto& r : live)
        if (GameComponent* c = r.get()) {
            // CallHook takes only hooks without arguments, so the same catching and logging is
            // repeated here.
            try {
                c->onAppPaused(paused);
            } catch (const std::exception& e) {
                LogErr(std::string("scene: ") + e.what(), c);
            }
        }
}

void World::BroadcastAppQuitting() {
    std::vector<Ref<GameComponent>> live;
    ForEachComponent([&](GameComponent& c) {
        if (c.m_live) live.emplace_back(&c);
    }, false);
    for (auto& r : live)
        if (GameComponent* c = r.get()) CallHook(*c, &GameComponent::onAppQuitting);
}

}  // namespace platform
