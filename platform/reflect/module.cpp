/*
 * Keeps the program's module catalogue: one vector owns the Module objects, a second lists them in
 * definition order, and the lookups walk that second list. Define creates a module once, AddType
 * then fills it and stamps each type with the module's name. A reset empties only the order list,
 * so the Module objects themselves live on.
 */
#include "platform/reflect/module.h"

#include <algorithm>
#include <map>
#include <memory>

namespace platform {
namespace {
std::vector<std::unique_ptr<Module>>& Storage() {
    static std::vector<std::unique_ptr<Module>> s;
    return s;
}
std::vector<Module*>& Order() {
    static std::vector<Module*> s;
    return s;
}
}  // namespace

Module& Module::AddType(const TypeInfo& t) {
    // Keeps duplicates out and ends the recursion below for a nested type already listed. Nested
    // types join the same module after their outer type, depth first.
    if (std::find(m_types.begin(), m_types.end(), &t) != m_types.end()) return *this;
    const_cast<TypeInfo&>(t).m_module = m_name;
    m_types.push_back(&t);
    for (const TypeInfo* n : t.nestedTypes()) AddType(*n);
    return *this;
}

Module& ModuleRegistry::Define(std::string_view name, std::vector<std::string> dependencies) {
    for (Module* m : Order())
        if (m->name() == name) return *m;
    // Each Module sits behind its own unique_ptr, so growing the vector never moves it and
    // references handed out earlier stay valid.
    Storage().push_back(std::make_unique<Module>(std::string(name), std::move(dependencies)));
    Order().push_back(Storage().back().get());
    return *Storage().back();
}

bool ModuleRegistry::IsDefined(std::string_view name) { return Find(name) != nullptr; }

const Module* ModuleRegistry::Find(std::string_view name) {
    for (Module* m : Order())
        if (m->name() == name) return m;
    return nullptr;
}

const std::vector<Module*>& ModuleRegistry::All() { return Order(); }

const TypeInfo* ModuleRegistry::FindType(std::string_view name) {
    const TypeInfo* bySimple = nullptr;
    int simpleCount = 0;
    for (Module* m : Order())
        for (const TypeInfo* t : m->types()) {
            // A full name wins at once, even after simple matches were counted. Two classes named
            // Door in different namespaces give a count of 2, so plain Door answers null.
            if (t->FullName() == name) return t;
            if (t->name() == name) {
                bySimple = t;
                ++simpleCount;
            }
        }
    return simpleCount == 1 ? bySimple : nullptr;
}

std::string ModuleRegistry::DescribeUnregistered(std::string_view name) {
    const ClassDeclaration* declared = nullptr;
    for (const ClassDeclaration* d : ClassDeclaration::All())
        if (d->name == name) declared = d;
    if (!declared) return {};
    const TypeInfo& type = declared->type();
    for (const Module* m : Order())
        if (std::find(m->types().begin(), m->types().end(), &type) != m->types().end()) return {};
    // The module whose classes are declared in the folders nearest to this one.
    std::map<const TypeInfo*, std::string_view> fileOf;
    for (const ClassDeclaration* d : ClassDeclaration::All()) fileOf.emplace(&d->type(), d->file);
    const std::string_view file = declared->file;
    auto shared = [&](std::string_view other) {
        std::size_t n = 0, lastSlash = 0;
        while (n < file.size() && n < other.size() && file[n] == other[n]) {
            if (file[n] == '/') lastSlash = n + 1;
            ++n;
        }
        return lastSlash;
    };
    const Module* best = nullptr;
    std::size_t bestShared = 0;
    // The comparison is strict, so a tie goes to the module defined first.
    for (const Module* m : Order())
        for (const TypeInfo* t : m->types())
            if (auto it = fileOf.find(t); it != fileOf.end() && shared(it->second) > bestShared) {
                bestShared = shared(it->second);
                best = m;
            }
    std::string fileName(file.substr(file.find_last_of('/') + 1));
    if (!best) return "class " + std::string(name) + " is not registered in any module (declared in " + fileName + ")";
    return "class " + std::string(name) + " is not registered in module " + best->name() + " (declared in " + fileName +
           "; list it in the module's registration)";
}

void ModuleRegistry::ResetForTests() {
    Order().clear();
    // Keep storage alive: TypeInfos may still point at module names by value only.
}

}  // namespace platform
