#pragma once
// PersistentBehaviour<T>: base of the framework's singletons, which exist once for the whole
// run and survive every scene change. The boot (PersistentBehaviourSetup) creates one of
// every such class before the first scene loads; T::Instance() answers it from then on.
#include <string>

#include "framework/core/engine.h"

// Marker: a persistent class carrying it (itself or through a base) gets no boot instance.
class IgnorePersistenceAttribute : public Marker {
    KESTREL_CLASS(IgnorePersistenceAttribute, Marker)
public:
    static void Reflect(TypeBuilder<IgnorePersistenceAttribute>&) {}
};

// Lets the boot register an instance whose class it knows only at run time.
class IPersistentInstance {
public:
    virtual ~IPersistentInstance() = default;
    virtual void RegisterCreatedInstance() = 0;
};

template <class T>
class PersistentBehaviour : public GameComponent, public IPersistentInstance {
    KESTREL_GENERIC_CLASS(PersistentBehaviour, PersistentBehaviour<T>, GameComponent, T)
public:
    static void Reflect(TypeBuilder<PersistentBehaviour>& t) { t.abstract(); }

    // The registered instance, or empty before the boot created it.
    static T* Instance() { return _instance.get(); }

    // Stores `createdInstance` as the registered instance of T.
    virtual void OnInstanceCreated(T* createdInstance) { _instance = createdInstance; }
    // Empties the registered instance when it is this component.
    void onDestroyed() override {
        if (_instance.get() == static_cast<T*>(this)) _instance = nullptr;
    }
    void RegisterCreatedInstance() override { OnInstanceCreated(static_cast<T*>(this)); }

private:
    inline static Ref<T> _instance;
};

class PersistentBehaviourSetup {
    KESTREL_RECORD(PersistentBehaviourSetup)
public:
    static void Reflect(TypeBuilder<PersistentBehaviourSetup>& t);

    // Creates one object of every persistent class, in catalogue order (run by the app
    // before the first scene loads).
    static void CreatePersistentScripts();

    // Creates and registers one T: object "-T", kept alive, with a new T on it.
    template <class T>
    static T* CreatePersistentInstance() {
        return static_cast<T*>(CreatePersistentInstance(TypeOf<T>()));
    }

private:
    static GameComponent* CreatePersistentInstance(const TypeInfo& type);
};
