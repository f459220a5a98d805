/*
 * Fills marked fields from the service registry and keeps them current. On first enable,
 * SetDependencies collects the fields and files one callback per field with DependencyManager; the
 * same callback serves the first assignment and later registrations, so field, hook and
 * OnDependencyReassigned follow in that order each time.
 */
#include "framework/core/dependency_behaviour.h"

#include "framework/core/log.h"
#include "framework/utilities/field_markers.h"

namespace Kestrel {

void DependencyBehaviour::Reflect(TypeBuilder<DependencyBehaviour>& t) {
    t.nameSpace("Kestrel").abstract();
    t.field("guid", &DependencyBehaviour::guid).marker(ReadOnlyAttribute{});
}

void DependencyBehaviour::onEnabled() {
    if (dependenciesRegistered) return;
    SetDependencies();
    dependenciesRegistered = true;
}

void DependencyBehaviour::SetDependencies() {
    const TypeInfo& own = GetType();
    std::vector<const FieldInfo*> fields;
    for (const TypeInfo* t = &own; t; t = t->base())
        for (const FieldInfo& f : t->fields()) {
            if (t != &own && f.isPrivate) continue;  // private to a base class: not seen
            if (f.FindMarker<DependencyAttribute>() && f.assign) fields.push_back(&f);
        }
    for (const FieldInfo* f : fields) {
        ServiceCaller callback;
        const FieldInfo* field = f;
        // The key pairs component and field, so two marked fields on one component have distinct
        // keys.
        callback.Add(
            CallbackKey{this, reinterpret_cast<std::uintptr_t>(field)},
            [this, field](IDependencyService* newService) {
                field->assign(this, dynamic_cast<Object*>(newService));
                InvokeReassignMethod(GetType(), *field);
                OnDependencyReassigned(newService);
            },
            this);
        IDependencyService* found = nullptr;
        // The callback is filed even when nothing is found yet, so the field is filled once a
        // service of that exact class registers.
        if (DependencyManager::TryGetDependencyFromType(*field->valueType, callback, found)) callback.Invoke(found);
    }
}

void DependencyBehaviour::InvokeReassignMethod(const TypeInfo& type, const FieldInfo& fieldInfo) {
    const DependencyAttribute* marker = fieldInfo.FindMarker<DependencyAttribute>();
    if (!marker || marker->hook.empty()) return;
    // Walks from the most derived class up and stops at the first match, so a derived hook hides a
    // base one of the same name.
    for (const TypeInfo* t = &type; t; t = t->base())
        for (const MethodInfo& m : t->methods())
            if (m.name == marker->hook && !m.isStatic && m.parameters.empty()) {
                m.invoke(this, {});
                return;
            }
}

void DependencyBehaviour::SetGUID(std::string newGuid) {
    const Scene* scene = sceneObject().scene();
    if (scene && scene->isLoaded()) guid = std::move(newGuid);
}

// Together with SetGUID this limits ids to objects in a loaded scene; for others the guid is
// cleared before storing.
void DependencyBehaviour::onBeforeStore() {
    const Scene* scene = sceneObject().scene();
    if (!scene || !scene->isLoaded()) ClearGUID();
}

}  // namespace Kestrel

void DependencyExtensions::AssignDependency(GameComponent& behaviour, const void* dependency) {
    if (dependency) return;
    behaviour.SetEnabled(false);
    Log("Dependency could not be found", &behaviour);
}
