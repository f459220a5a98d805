#pragma once
// The service registry: a persistent singleton holding registered services in
// registration order, and per requested class the callbacks to run when a service of that
// exact class registers. All operations are static and work on Instance().
#include <map>
#include <vector>

#include "framework/core/dependency.h"
#include "framework/core/persistent_behaviour.h"

namespace Kestrel {

class DependencyManager : public PersistentBehaviour<DependencyManager> {
    KESTREL_CLASS(DependencyManager, PersistentBehaviour<DependencyManager>)
public:
    static void Reflect(TypeBuilder<DependencyManager>& t);

    struct Entry {
        Ref<Object> object;       // weak: a destroyed service is never handed out
        IDependencyService* service = nullptr;
        const TypeInfo* exactType = nullptr;
    };

    // The registered services, registration order (destroyed ones stay until replaced).
    [[nodiscard]] const std::vector<Entry>& GetServices() const { return services; }

    // First registered service that is a T (exact, derived or implementing); null if none.
    template <class T>
    static T* GetDependency() {
        DependencyManager* m = Instance();
        if (!m) return nullptr;
        for (const Entry& e : m->services) {
            Object* o = e.object.get();
            if (!o || o->IsDestroyRequested()) continue;
            if (T* p = dynamic_cast<T*>(o)) return p;
        }
        return nullptr;
    }
    // First service of `requestedType`, and files `reassignAction` under that class.
    static bool TryGetDependencyFromType(const TypeInfo& requestedType, ServiceCaller reassignAction,
                                         IDependencyService*& returnedService);
    // Registers a service: replaces the entry of the same exact class in place, or appends;
    // then runs the callbacks filed under its exact class.
    static void SetDependency(IDependencyService* dependencyService);
    // Removes the entry whose exact class equals the argument's.
    static void ClearDependency(IDependencyService* dependencyService);
    static void ClearAllDependenciesAndCallers();

    void onCreated() override;

private:
    static void AddListenerIfNotPresentForType(const TypeInfo& requestedType);
    static bool ContainsDependency(IDependencyService* dependencyService, int& atIndex);

    std::vector<Entry> services;
    std::map<const TypeInfo*, ServiceCaller> listeners;
};

}  // namespace Kestrel
