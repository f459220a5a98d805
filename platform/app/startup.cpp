/*
 * Walks the reflected methods of every registered module and invokes those whose RunAtStartup
 * marker names the requested phase. A method with the wrong shape, or one that throws a
 * std::exception, is logged and the walk goes on.
 */
#include "platform/app/startup.h"

#include "platform/log/log.h"
#include "platform/reflect/module.h"

namespace platform {

void RunStartupPhase(StartupPhase phase) {
    for (const Module* m : ModuleRegistry::All())
        for (const TypeInfo* t : m->types())
            for (const MethodInfo& method : t->methods()) {
                const RunAtStartup* marker = method.FindMarker<RunAtStartup>();
                if (!marker || marker->phase != phase) continue;
                if (!method.isStatic || !method.parameters.empty()) {
                    LogErr("app: start-up method " + t->name() + "::" + method.name + " must be static and take no arguments");
                    continue;
                }
                try {
                    // Null stands in for the instance: the check above let only static methods
                    // without parameters through.
                    method.invoke(nullptr, {});
                } catch (const std::exception& e) {
                    LogErr("app: start-up method " + t->name() + "::" + method.name + " failed: " + e.what());
                }
            }
}

}  // namespace platform
