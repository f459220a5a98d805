/*
 * Locates interface objects by path and converts their rects to screen pixels. A test usually
 * finds an object with FindInScene, then passes it to ScreenCentre or ScreenRect to learn where to
 * press. Both of these lay out the whole interface first, so they change the world they are given.
 */
#include "tests/support/ui_query.h"

#include <glm/common.hpp>
#include <glm/mat4x4.hpp>

#include "platform/ui/rect_layout.h"
#include "platform/ui/ui_system.h"

namespace testsupport {

platform::SceneObject* FindInScene(const platform::World& world, std::string_view scene, std::string_view path) {
    const platform::Scene* s = world.FindScene(scene);
    if (!s) return nullptr;
    std::size_t slash = path.find('/');
    platform::SceneObject* o = s->FindRoot(path.substr(0, slash));
    while (o && slash != std::string_view::npos) {
        const std::size_t start = slash + 1;
        slash = path.find('/', start);
        // For "Canvas/Intro" the first slash is at 6, so the root is "Canvas"; the next search
        // finds none, and the rest from 7, "Intro", is the last name.
        const std::string_view name = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        platform::SceneObject* next = nullptr;
        // The loop does not stop at a match, so among siblings of the same name the last one is
        // taken.
        for (const auto& c : o->children())
            if (c->name() == name) next = c.get();
        o = next;
    }
    return o;
}

glm::vec2 ScreenCentre(platform::World& world, const platform::SceneObject& object, glm::ivec2 screen) {
    platform::LayoutUi(world, screen);
    const auto* rect = object.GetComponent<platform::RectLayout>();
    // Without a rect, the object's own position stands for its centre.
    if (!rect) return glm::vec2(object.transform().position());
    const glm::vec2 local = rect->localMin() + rect->size() * 0.5f;
    return glm::vec2(object.transform().localToWorldMatrix() * glm::vec4(local, 0.f, 1.f));
}

ScreenBox ScreenRect(platform::World& world, const platform::SceneObject& object, glm::ivec2 screen) {
    platform::LayoutUi(world, screen);
    const auto* rect = object.GetComponent<platform::RectLayout>();
    const glm::mat4 toScreen = object.transform().localToWorldMatrix();
    // Column 3 of the matrix is its translation, so an object without a rect gives a box of zero
    // size at its position.
    if (!rect) return {glm::vec2(toScreen[3]), glm::vec2(toScreen[3])};
    const glm::vec2 a(toScreen * glm::vec4(rect->localMin(), 0.f, 1.f));
    const glm::vec2 b(toScreen * glm::vec4(rect->localMin() + rect->size(), 0.f, 1.f));
    // A negative scale swaps the corners, so min and max are sorted out again per axis.
    return {glm::min(a, b), glm::max(a, b)};
}

}  // namespace testsupport
