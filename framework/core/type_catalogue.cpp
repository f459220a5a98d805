/*
 * Answers queries over the registered modules by flattening their type lists and filtering the
 * result. The two subclass queries search the relevant modules only, while the marker queries
 * search whatever modules the caller passes. Nothing is cached, so each query walks the lists
 * again, and results keep module order, then the order of types inside a module.
 */
#include "framework/core/type_catalogue.h"

#include <algorithm>

using platform::ModuleRegistry;

const Module* AssemblyInfoProviders::GetMainAssembly() { return ModuleRegistry::Find(MAIN_ASSEMBLY_NAME); }

std::vector<const Module*> AssemblyInfoProviders::GetAllAssemblies() {
    return {ModuleRegistry::All().begin(), ModuleRegistry::All().end()};
}

// A dependency that is not registered is skipped and a repeated one is listed once, so no type is
// reported twice. Without the game module the result is the framework module alone, or empty. For
// dependencies {A, B, A} it is A, B, game, framework.
std::vector<const Module*> AssemblyInfoProviders::GetRelevantAssemblies() {
    std::vector<const Module*> out;
    const Module* main = GetMainAssembly();
    if (main) {
        for (const std::string& dep : main->dependencies())
            if (const Module* m = ModuleRegistry::Find(dep); m && std::find(out.begin(), out.end(), m) == out.end())
                out.push_back(m);
        out.push_back(main);
    }
    const Module* framework = ModuleRegistry::Find(FRAMEWORK_ASSEMBLY_NAME);
    if (framework && std::find(out.begin(), out.end(), framework) == out.end()) out.push_back(framework);
    return out;
}

// Pointers are dereferenced unchecked, so the list must hold no null. A module listed twice
// contributes its types twice.
std::vector<const TypeInfo*> AssemblyInfoProviders::GetTypes(const std::vector<const Module*>& modules) {
    std::vector<const TypeInfo*> out;
    for (const Module* m : modules) out.insert(out.end(), m->types().begin(), m->types().end());
    return out;
}

std::vector<const TypeInfo*> AssemblyInfoProviders::GetTypesWithAttribute(const std::vector<const Module*>& modules,
                                                                         const TypeInfo& marker) {
    std::vector<const TypeInfo*> out;
    for (const TypeInfo* t : GetTypes(modules))
        if (t->HasMarker(marker)) out.push_back(t);
    return out;
}

// A method must pass one bit of each pair, static or instance and public or non-public. Static |
// Public (1 | 4 = 5) selects public static methods, while Static alone selects nothing because no
// access bit is set.
std::vector<const MethodInfo*> AssemblyInfoProviders::GetMethodsWithAttribute(const std::vector<const Module*>& modules,
                                                                             const TypeInfo& marker, MethodSelection sel) {
    std::vector<const MethodInfo*> out;
    for (const TypeInfo* t : GetTypes(modules))
        for (const MethodInfo& m : t->methods()) {
            const bool kindOk = m.isStatic ? Has(sel, MethodSelection::Static) : Has(sel, MethodSelection::Instance);
            const bool accessOk = m.isPublic ? Has(sel, MethodSelection::Public) : Has(sel, MethodSelection::NonPublic);
            if (kindOk && accessOk && m.HasMarker(marker)) out.push_back(&m);
        }
    return out;
}

// Starts at the class itself, so a class counts as its own subclass. Comparing generic definitions
// lets UserInput match through its base PersistentBehaviour<UserInput>. The walk stops before
// Object, so Object as the reference never matches, and interfaces and null give false.
bool TypeExtensions::IsSubclassOfRawGeneric(const TypeInfo* toCheck, const TypeInfo& generic) {
    const TypeInfo& root = TypeOf<Object>();
    while (toCheck && toCheck != &root && !toCheck->IsInterface()) {
        if (&toCheck->GenericDefinition() == &generic) return true;
        toCheck = toCheck->base();
    }
    return false;
}

// With include, {A, ofType, B} becomes {ofType, A, B}; without it, {A, B}. The other entries keep
// their order.
std::vector<const TypeInfo*> TypeExtensions::MoveReference(std::vector<const TypeInfo*> types, const TypeInfo& ofType,
                                                           bool include) {
    auto it = std::find(types.begin(), types.end(), &ofType);
    if (it != types.end()) types.erase(it);
    else if (!include) return types;
    if (include) types.insert(types.begin(), &ofType);
    return types;
}

std::vector<const TypeInfo*> TypeExtensions::GetSubclassTypesFromAllAssemblies(const TypeInfo& ofType, bool include) {
    std::vector<const TypeInfo*> out;
    for (const TypeInfo* t : AssemblyInfoProviders::GetTypes(AssemblyInfoProviders::GetRelevantAssemblies()))
        if (IsSubclassOfRawGeneric(t, ofType)) out.push_back(t);
    const bool present = std::find(out.begin(), out.end(), &ofType) != out.end();
    if (!present) {
        if (!include) return out;
        return out;  // the reference type is only moved when it is among the results
    }
    return MoveReference(std::move(out), ofType, include);
}

// Tests assignability instead of walking the base chain, so it is not bound by the rule above that
// rejects interfaces. The reference type is moved or removed only if the search found it.
std::vector<const TypeInfo*> TypeExtensions::GetSimilarTypesFromAllAssemblies(const TypeInfo& ofType, bool include) {
    std::vector<const TypeInfo*> out;
    for (const TypeInfo* t : AssemblyInfoProviders::GetTypes(AssemblyInfoProviders::GetRelevantAssemblies()))
        if (ofType.IsAssignableFrom(*t)) out.push_back(t);
    const bool present = std::find(out.begin(), out.end(), &ofType) != out.end();
    if (!present) return out;
    return MoveReference(std::move(out), ofType, include);
}
