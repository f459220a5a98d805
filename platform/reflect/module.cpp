#include "platform/reflect/module.h"

#include <algorithm>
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
    if (std::find(m_types.begin(), m_types.end(), &t) != m_types.end()) return *this;
    const_cast<TypeInfo&>(t).m_module = m_name;
    m_types.push_back(&t);
    for (const TypeInfo* n : t.nestedTypes()) AddType(*n);
    return *this;
}

Module& ModuleRegistry::Define(std::string_view name, std::vector<std::string> dependencies) {
    for (Module* m : Order())
        if (m->name() == name) return *m;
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
            if (t->FullName() == name) return t;
            if (t->name() == name) {
                bySimple = t;
                ++simpleCount;
            }
        }
    return simpleCount == 1 ? bySimple : nullptr;
}

void ModuleRegistry::ResetForTests() {
    Order().clear();
    // Keep storage alive: TypeInfos may still point at module names by value only.
}

}  // namespace platform
