/*
 * Checks the references a component needs and logs the unset ones in a single error, whose text
 * begins with the component's place in its scene or template.
 */
#include "game/ui/ui_checks.h"

#include "framework/core/log.h"

std::string DescribePlace(const GameComponent& component) {
    std::string path;
    // Walking from the object up to its root puts each parent's name in front, so Slot under Panel
    // under Canvas gives Canvas/Panel/Slot.
    for (const SceneObject* o = &component.sceneObject(); o; o = o->parent())
        path = path.empty() ? o->name() : o->name() + "/" + path;
    const Scene* scene = component.sceneObject().scene();
    std::string file = scene ? (scene->path().empty() ? scene->name() : scene->path()) : "(template)";
    return file + ": \"" + path + "\" " + std::string(component.GetType().name());
}

bool CheckRequiredFields(const GameComponent& component,
                         std::initializer_list<std::pair<const char*, bool>> fields) {
    std::string missing;
    for (const auto& [name, set] : fields) {
        if (set) continue;
        if (!missing.empty()) missing += ", ";
        missing += name;
    }
    if (missing.empty()) return true;
    LogError("ui: " + DescribePlace(component) + ": required reference not set: " + missing,
             &component);
    return false;
}
