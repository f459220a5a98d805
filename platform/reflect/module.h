#pragma once
// Code modules and the classes each one declares, in declaration order. Every layer has one
// registration function that lists its classes; the app (and test fixtures) call them at
// start. The catalogue is static data of the build: nothing is added once the run starts.
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect/type_builder.h"

namespace platform {

class Module {
public:
    Module(std::string name, std::vector<std::string> dependencies)
        : m_name(std::move(name)), m_dependencies(std::move(dependencies)) {}

    [[nodiscard]] const std::string& name() const { return m_name; }
    // Modules this one names as dependencies, in declared order.
    [[nodiscard]] const std::vector<std::string>& dependencies() const { return m_dependencies; }
    [[nodiscard]] const std::vector<const TypeInfo*>& types() const { return m_types; }

    // Appends classes in declaration order; a class belongs to one module.
    template <class... T>
    Module& Add() {
        (AddType(TypeOf<T>()), ...);
        return *this;
    }
    template <template <class...> class G>
    Module& AddGeneric() {
        AddType(GenericTypeOf<G>());
        return *this;
    }
    Module& AddType(const TypeInfo& t);

private:
    std::string m_name;
    std::vector<std::string> m_dependencies;
    std::vector<const TypeInfo*> m_types;
};

// All modules of the program, in load (definition) order.
class ModuleRegistry {
public:
    // Defines a module, or answers the existing one of that name (registration is idempotent:
    // a second Define of the same name answers the first and its classes are not re-added).
    static Module& Define(std::string_view name, std::vector<std::string> dependencies = {});
    // Whether Define(name) has run before.
    static bool IsDefined(std::string_view name);
    static const Module* Find(std::string_view name);
    static const std::vector<Module*>& All();
    // Class by simple or full name across all modules; null when unknown or ambiguous
    // by simple name (the full name then decides).
    static const TypeInfo* FindType(std::string_view name);
    // For a class declared with KESTREL_CLASS under `name` that no module lists: "class X is
    // not registered in module M" (M: the module of the classes declared nearest to it).
    // Empty when there is no such class.
    static std::string DescribeUnregistered(std::string_view name);
    // Forgets every module (tests only).
    static void ResetForTests();
};

}  // namespace platform
