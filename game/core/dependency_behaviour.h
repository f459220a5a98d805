#pragma once
// The game's dependents and services. Every game dependent also receives the current
// GameManager in `gameManager`, at its first onEnabled and again whenever a newer one
// registers (a restart brings a fresh GameManager with the new gameplay scene); the field's
// hook OnReassignedGameManager runs after each assignment.
#include "framework/core/dependency_behaviour.h"

class GameManager;

class DependencyBehaviour : public Kestrel::DependencyBehaviour {
    KESTREL_CLASS(DependencyBehaviour, Kestrel::DependencyBehaviour)
public:
    static void Reflect(TypeBuilder<DependencyBehaviour>& t);

    // Runs after the registry assigned `gameManager`.
    virtual void OnReassignedGameManager() {}

    // The current game state machine; set by the registry only.
    Ref<GameManager> gameManager;
};

// A game service: registers itself by its class T in onCreated (execution order -1, before
// ordinary components of the same load) and is fetched with Acquire().
template <class T>
class ServiceDependencyBehaviour : public DependencyBehaviour, public IDependencyService {
    KESTREL_GENERIC_CLASS(ServiceDependencyBehaviour, ServiceDependencyBehaviour<T>,
                          DependencyBehaviour, T)
public:
    static void Reflect(TypeBuilder<ServiceDependencyBehaviour>& t) {
        t.abstract().template implements<IDependencyService>().executionOrder(-1);
    }

    // The registered service of class T, or null.
    static T* Acquire() { return Kestrel::DependencyManager::GetDependency<T>(); }
    // Subclasses that override it run this one first.
    void onCreated() override { AutoRegisterService(); }

private:
    void AutoRegisterService() { Kestrel::DependencyManager::SetDependency(this); }
};
