/*
 * Builds the singletons at boot. CreatePersistentScripts gathers the classes derived from
 * PersistentBehaviour, drops the ones that must not be created, and calls the private
 * CreatePersistentInstance by name with the class as an untyped pointer. That routine creates the
 * object, adds the component and lets it register itself, after which the class's Instance()
 * answers it.
 */
#include "framework/core/persistent_behaviour.h"

#include "framework/core/log.h"
#include "framework/core/type_catalogue.h"
#include "platform/app/startup.h"

void PersistentBehaviourSetup::Reflect(TypeBuilder<PersistentBehaviourSetup>& t) {
    t.method("CreatePersistentScripts", &PersistentBehaviourSetup::CreatePersistentScripts)
        .methodMarker(platform::RunAtStartup(platform::StartupPhase::BeforeSceneLoad));
    // The generic creation routine, resolved by name at boot; its argument is the class.
    t.rawMethod("CreatePersistentInstance", true, false, {},
                [](Object*, std::span<const ArgValue> args) {
                    // The argument must be a void* that points at a TypeInfo, as
                    // CreatePersistentScripts packs it; the cast cannot check this.
                    auto* type = static_cast<const TypeInfo*>(std::get<void*>(args[0]));
                    CreatePersistentInstance(*type);
                });
}

GameComponent* PersistentBehaviourSetup::CreatePersistentInstance(const TypeInfo& type) {
    World& world = World::GetDefault();
    SceneObject& object = world.CreateObject("-" + type.name());
    world.KeepAlive(object);
    GameComponent* component = object.AddComponent(type);
    if (!component) {
        LogError("CreatePersistentInstance - cannot create " + type.name());
        return nullptr;
    }
    // Registration comes last, once the component exists. A component without this interface is
    // still returned, but not registered.
    if (auto* p = dynamic_cast<IPersistentInstance*>(component)) p->RegisterCreatedInstance();
    return component;
}

void PersistentBehaviourSetup::CreatePersistentScripts() {
    std::vector<const TypeInfo*> types =
        TypeExtensions::GetSubclassTypesFromAllAssemblies(platform::GenericTypeOf<PersistentBehaviour>(), false);
    std::erase_if(types, [](const TypeInfo* t) { return t->HasMarker(TypeOf<IgnorePersistenceAttribute>()); });
    const MethodInfo* create = TypeOf<PersistentBehaviourSetup>().FindMethod("CreatePersistentInstance");
    if (!create) {
        LogError("CreatePersistentInstance - method not found!");
        return;
    }
    for (const TypeInfo* t : types) {
        // Abstract bases match the subclass query too; skipping one leaves the rest of the loop
        // running.
        if (t->IsAbstract() || !t->CanCreate()) continue;
        // The const_cast only fits the pointer into a void* argument; the receiver casts it back
        // to const TypeInfo*.
        const ArgValue arg{static_cast<void*>(const_cast<TypeInfo*>(t))};
        create->invoke(nullptr, std::span<const ArgValue>(&arg, 1));
    }
}
