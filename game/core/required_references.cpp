/*
 * Builds error texts that lead a content author to the faulty object. CheckRequiredReferences
 * gathers the missing fields, ContentMessage puts the class name in front, and ContentPlace
 * supplies the location.
 */
#include "game/core/required_references.h"

#include "framework/core/log.h"

std::string ContentPlace(const GameComponent& component) {
    const SceneObject& object = component.sceneObject();
    std::string path = object.name();
    // Walks up to the root, putting each parent in front: Blade under Arm under Root becomes
    // Root/Arm/Blade.
    for (const SceneObject* p = object.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    const Scene* scene = object.scene();
    // A scene without a path is shown by its name.
    std::string file = !scene                   ? "(template)"
                       : !scene->path().empty() ? scene->path()
                                                : scene->name();
    return file + ": \"" + path + "\"";
}

std::string ContentMessage(const GameComponent& component, std::string_view what) {
    return component.GetType().name() + ": " + ContentPlace(component) + ": " + std::string(what);
}

bool CheckRequiredReferences(const GameComponent& component,
                             std::initializer_list<RequiredReference> references,
                             std::string_view consequence) {
    std::string missing;
    // Goes through the whole list before reporting, so one run reveals every gap.
    for (const RequiredReference& r : references) {
        if (r.present) continue;
        if (!missing.empty()) missing += ", ";
        missing += r.field;
    }
    if (missing.empty()) return true;
    std::string message = "required reference not set: " + missing;
    if (!consequence.empty()) message += "; " + std::string(consequence);
    LogError(ContentMessage(component, message), &component);
    return false;
}
