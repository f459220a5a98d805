#pragma once
// The type catalogue: the program's modules and classes, queried by marker and by base.
#include <string>
#include <vector>

#include "framework/core/engine.h"

using platform::Module;

// Which methods a marker query selects.
enum class MethodSelection : unsigned {
    Static = 1,
    Instance = 2,
    Public = 4,
    NonPublic = 8,
};
constexpr MethodSelection operator|(MethodSelection a, MethodSelection b) {
    return static_cast<MethodSelection>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool Has(MethodSelection s, MethodSelection f) { return (static_cast<unsigned>(s) & static_cast<unsigned>(f)) != 0; }

class AssemblyInfoProviders {
public:
    // Name of the game module.
    static constexpr const char* MAIN_ASSEMBLY_NAME = "ShurikenChef";
    static constexpr const char* FRAMEWORK_ASSEMBLY_NAME = "Kestrel.Core";

    static const Module* GetMainAssembly();
    static std::vector<const Module*> GetAllAssemblies();
    // The game module's dependencies in declared order, the game module, then the framework
    // module when not already listed.
    static std::vector<const Module*> GetRelevantAssemblies();
    static std::vector<const TypeInfo*> GetTypes(const std::vector<const Module*>& modules);
    static std::vector<const TypeInfo*> GetTypesWithAttribute(const std::vector<const Module*>& modules, const TypeInfo& marker);
    static std::vector<const MethodInfo*> GetMethodsWithAttribute(const std::vector<const Module*>& modules,
                                                                  const TypeInfo& marker, MethodSelection selection);
};

class TypeExtensions {
public:
    // Classes of the relevant modules that have `ofType` (a class or generic definition) on
    // their base chain; `ofType` itself first when included.
    static std::vector<const TypeInfo*> GetSubclassTypesFromAllAssemblies(const TypeInfo& ofType, bool includeReferenceType = true);
    // Classes of the relevant modules usable where an `ofType` is expected.
    static std::vector<const TypeInfo*> GetSimilarTypesFromAllAssemblies(const TypeInfo& ofType, bool includeReferenceType = true);

private:
    static bool IsSubclassOfRawGeneric(const TypeInfo* toCheck, const TypeInfo& generic);
    static std::vector<const TypeInfo*> MoveReference(std::vector<const TypeInfo*> types, const TypeInfo& ofType, bool include);
};
