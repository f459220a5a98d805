#pragma once
// Dependents and services of the registry (see dependency.h). A dependent resolves its
// DependencyAttribute fields once, at its first onEnabled; a service registers itself in
// its onCreated (execution order -1, before ordinary components of the same load).
#include <string>

#include "framework/core/dependency_manager.h"

namespace Kestrel {

class DependencyBehaviour : public GameComponent {
    KESTREL_CLASS(DependencyBehaviour, GameComponent)
public:
    static void Reflect(TypeBuilder<DependencyBehaviour>& t);

    void onEnabled() override;
    // Called after a marked field was assigned by the registry (after its hook).
    virtual void OnDependencyReassigned(IDependencyService* newService) {}
    // Resolves every marked field, own class first, then base classes upward.
    virtual void SetDependencies();
    // Runs the `hook` of `field`'s DependencyAttribute on this component, if it names a method.
    virtual void InvokeReassignMethod(const TypeInfo& type, const FieldInfo& fieldInfo);
    virtual void SetGUID(std::string newGuid);
    virtual void ClearGUID() { guid.clear(); }
    void onBeforeStore() override;
    void onAfterRestore() override {}

    [[nodiscard]] const std::string& GUID() const { return guid; }
    [[nodiscard]] bool AreDependenciesRegistered() const { return dependenciesRegistered; }

protected:
    std::string guid;

private:
    bool dependenciesRegistered = false;
};

template <class T>
class ServiceDependencyBehaviour : public DependencyBehaviour, public IDependencyService {
    KESTREL_GENERIC_CLASS(ServiceDependencyBehaviour, ServiceDependencyBehaviour<T>, DependencyBehaviour, T)
public:
    static constexpr std::string_view kReflectNamespace = "Kestrel";
    static void Reflect(TypeBuilder<ServiceDependencyBehaviour>& t) {
        t.abstract().template implements<IDependencyService>().executionOrder(-1);
    }

    // The registered service of class T, or null.
    static T* Acquire() { return DependencyManager::GetDependency<T>(); }
    void onCreated() override { AutoRegisterService(); }

private:
    void AutoRegisterService() { DependencyManager::SetDependency(this); }
};

}  // namespace Kestrel

class DependencyExtensions {
public:
    // Obsolete: disables `behaviour` and logs when `dependency` is empty.
    static void AssignDependency(GameComponent& behaviour, const void* dependency);
};
