/*
 * Finds static listener methods by reflection and calls them when an event is raised. The scan
 * fills two function-local static maps, one from event name to payload type and one from event
 * name to listeners; delivery and lookup then only read the second. An event raised before the
 * scan therefore reaches nobody and is just logged. Payloads travel as untyped pointers, so the
 * match of type names is what ties a payload to a listener's parameter.
 */
#include "game/events/eventer.h"

#include "framework/core/log.h"
#include "framework/core/type_catalogue.h"

std::map<std::string, const TypeInfo*>& Eventer::localEvents() {
    static std::map<std::string, const TypeInfo*> m;
    return m;
}

std::map<std::string, std::vector<const MethodInfo*>>& Eventer::localEventActions() {
    static std::map<std::string, std::vector<const MethodInfo*>> m;
    return m;
}

// Clears both maps first, so a repeated scan replaces the listeners instead of adding each a
// second time.
void Eventer::FindEventListeners() {
    localEventActions().clear();
    localEvents().clear();
    std::vector<std::string> names;  // declaration order, for the error text
    for (const TypeInfo* n : TypeOf<LocalEvents>().nestedTypes()) {
        localEvents()[n->name()] = n;
        names.push_back(n->name());
    }
    std::string valid;
    for (std::size_t i = 0; i < names.size(); ++i) valid += (i ? ", " : "") + names[i];

    std::vector<std::pair<const MethodInfo*, std::string>> found;
    const TypeInfo& marker = TypeOf<OnLocalEventAttribute>();
    for (const TypeInfo* t : AssemblyInfoProviders::GetTypes(AssemblyInfoProviders::GetRelevantAssemblies()))
        for (const MethodInfo& m : t->methods()) {
            // Static methods, public and non-public, declared by the class itself.
            if (!m.isStatic || m.declaringType != t || !m.HasMarker(marker)) continue;
            if (m.parameters.size() == 1) {
                const std::string& param = m.parameters[0]->name();
                // The match is on the simple name alone, so a parameter type from elsewhere with
                // the same name as an event would also be accepted.
                if (localEvents().count(param)) {
                    found.emplace_back(&m, param);
                } else {
                    platform::LogErr(param + " is not a valid event name. Valid event names are: " + valid);
                }
            } else {
                platform::LogErr("Method " + m.name +
                                 " has the OnLocalEvent attribute, but it does not have exactly one parameter declaring its type.");
            }
        }
    // Listeners are called in the order the scan met them. An event without listeners gets no
    // entry here, which is why Deliver cannot tell it from an undefined name.
    for (const auto& [method, name] : found) localEventActions()[name].push_back(method);
}

std::vector<const MethodInfo*> Eventer::ListenersOf(const std::string& eventName) {
    auto it = localEventActions().find(eventName);
    return it == localEventActions().end() ? std::vector<const MethodInfo*>{} : it->second;
}

void Eventer::Deliver(const std::string& name, void* payload) {
    auto it = localEventActions().find(name);
    if (it == localEventActions().end()) {
        platform::LogInfo("Event " + name + " is not defined in LocalEvents or has no user");
        return;
    }
    // One argument serves every listener, so a field changed by one is seen by the next, and by a
    // raiser that passed its own object.
    const ArgValue arg{payload};
    for (const MethodInfo* m : it->second) m->invoke(nullptr, std::span<const ArgValue>(&arg, 1));
}
