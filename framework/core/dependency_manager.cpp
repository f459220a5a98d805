/*
 * Keeps services and waiting callbacks in one registry object. Registering a service stores it
 * under its exact class and runs the callbacks filed for that class; a lookup also accepts derived
 * or implementing classes and files its callback under the class asked for. So a dependent that
 * asks for a base class can receive a derived service at lookup, but is not called when one
 * registers later. Without an instance, the static operations do nothing or report nothing found.
 */
#include "framework/core/dependency_manager.h"

#include "framework/core/log.h"

namespace Kestrel {

void DependencyManager::Reflect(TypeBuilder<DependencyManager>& t) { t.nameSpace("Kestrel"); }

namespace {
Object* AsObject(IDependencyService* s) { return dynamic_cast<Object*>(s); }
}  // namespace

void DependencyManager::onCreated() {
    DependencyManager* registered = Instance();
    if (registered && registered != this) {
        Log("More than one instance of " + GetType().FullName() + " has been detected!", &sceneObject());
        world().Destroy(&sceneObject());
    }
}

void DependencyManager::AddListenerIfNotPresentForType(const TypeInfo& requestedType) {
    DependencyManager* m = Instance();
    if (!m || m->listeners.count(&requestedType)) return;
    ServiceCaller noop;
    noop.Add(CallbackKey{m, 0}, [](IDependencyService*) {});
    m->listeners.emplace(&requestedType, std::move(noop));
}

bool DependencyManager::ContainsDependency(IDependencyService* s, int& atIndex) {
    atIndex = -1;
    DependencyManager* m = Instance();
    Object* o = AsObject(s);
    if (!m || !o) return false;
    // Matches by class, not by object: asking about a second instance of a class yields the index
    // of the first.
    const TypeInfo* exact = &o->GetType();
    for (std::size_t i = 0; i < m->services.size(); ++i)
        if (m->services[i].exactType == exact) {
            atIndex = static_cast<int>(i);
            return true;
        }
    return false;
}

void DependencyManager::SetDependency(IDependencyService* s) {
    DependencyManager* m = Instance();
    Object* o = AsObject(s);
    if (!m || !o) return;
    const TypeInfo& exact = o->GetType();
    int index;
    Entry e{Ref<Object>(o), s, &exact};
    // Replacing in place keeps the entry's position, which matters because lookups return the
    // first match in order.
    if (ContainsDependency(s, index)) m->services[index] = e;
    else m->services.push_back(e);
    AddListenerIfNotPresentForType(exact);
    // Copy: a callback may file new listeners for this class while it runs.
    const ServiceCaller callers = m->listeners[&exact];
    callers.Invoke(s);
}

bool DependencyManager::TryGetDependencyFromType(const TypeInfo& requestedType, ServiceCaller reassignAction,
                                                 IDependencyService*& returned) {
    returned = nullptr;
    DependencyManager* m = Instance();
    if (!m) return false;
    for (const Entry& e : m->services) {
        Object* o = e.object.get();
        if (!o || o->IsDestroyRequested()) continue;
        if (requestedType.IsAssignableFrom(o->GetType())) {
            returned = e.service;
            break;
        }
    }
    AddListenerIfNotPresentForType(requestedType);
    m->listeners[&requestedType].AddAll(reassignAction);
    return returned != nullptr;
}

// Goes by class too: passing another object of the same class removes the registered one.
void DependencyManager::ClearDependency(IDependencyService* s) {
    int index;
    DependencyManager* m = Instance();
    if (m && ContainsDependency(s, index)) m->services.erase(m->services.begin() + index);
}

// DependencyBehaviour files its callbacks at first enable, so dependents already enabled hear of
// no later service unless SetDependencies runs again.
void DependencyManager::ClearAllDependenciesAndCallers() {
    if (DependencyManager* m = Instance()) {
        m->services.clear();
        m->listeners.clear();
    }
}

}  // namespace Kestrel
