#pragma once
// Finding interface objects of a running game and where they are on screen, for tests that
// press them with a scripted pointer.
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "platform/scene/world.h"

namespace testsupport {

// The object at `path` ("Canvas/Intro/Upgrades/Knife Slot") of the loaded scene `scene`, or
// null when the scene or any object on the way is missing.
[[nodiscard]] platform::SceneObject* FindInScene(const platform::World& world, std::string_view scene,
                                                 std::string_view path);

// Centre of an object's rect in screen pixels (origin bottom left) on a screen of `screen`.
// Lays the interface out first: a headless run draws nothing, so only presses lay it out.
[[nodiscard]] glm::vec2 ScreenCentre(platform::World& world, const platform::SceneObject& object,
                                     glm::ivec2 screen = {720, 1280});

// An object's rect in screen pixels (origin bottom left): min and max corner, laid out as
// ScreenCentre does. Unrotated rects only (the corners' bounds otherwise).
struct ScreenBox {
    glm::vec2 min{0.f}, max{0.f};
    [[nodiscard]] float width() const { return max.x - min.x; }
};
[[nodiscard]] ScreenBox ScreenRect(platform::World& world, const platform::SceneObject& object,
                                   glm::ivec2 screen = {720, 1280});

}  // namespace testsupport
