#pragma once
// The UI passes over every canvas of a world: layout, drawing and the pointer.
// Render: the UI is a contributor of the world's render system on its UI layer (after the
// 3D items and the particles, so UI draws on top); canvases register it when enabled and
// each frame (EnsureUiDrawn). By hand: call CollectUi once per frame after the scene
// update, with the size of the surface drawn to:
//     platform::CollectUi(world, device.FramebufferSize(), list);
// Pointer: canvases run ProcessUiPointer from their onFrame once per frame with the
// world's InputSystem; buttons then get their handlers (button.h).
#include <vector>

#include <glm/vec2.hpp>

#include "platform/render/renderer.h"
#include "platform/scene/world.h"

namespace platform {

class Button;
class InputSystem;

// Lays out every canvas for a screen of `screenSize` pixels and appends their quads in
// draw order: canvases by sorting order, each tree parent first, shadows under their
// graphic. Quads point at fonts and pictures: draw the list before they go.
void CollectUi(World& world, glm::ivec2 screenSize, DrawList& list);
// Lays out every canvas (CollectUi does this too).
void LayoutUi(World& world, glm::ivec2 screenSize);
// Registers CollectUi as the UI-layer contributor of the world's render system, once (no
// render system: nothing to do).
void EnsureUiDrawn(World& world);

// The topmost UI object under `point` (screen pixels): an object with a RectLayout and a
// graphic that is a raycast target, or a button. Null when none.
[[nodiscard]] SceneObject* UiRaycast(World& world, glm::ivec2 screenSize, glm::vec2 point);
// The enabled button that a press at `point` reaches (the nearest on the hit object or its
// ancestors), or null.
[[nodiscard]] Button* UiButtonAt(World& world, glm::ivec2 screenSize, glm::vec2 point);

// Sends this frame's primary-pointer down and up to buttons (once per frame and world;
// further calls in the same frame do nothing).
void ProcessUiPointer(World& world, const InputSystem& input);

// Whether the UI took the primary pointer's current press: it went down over an enabled
// button. True from the frame of that press through the frame of its release, even when the
// button goes away in between; false while the pointer is up, and for presses that began
// outside every button (those belong to the game). Runs this frame's pointer pass first, so
// the answer is the same whichever hook asks, before or after the canvases' own pass.
// False without an InputSystem.
[[nodiscard]] bool UiTookPointerPress(World& world);

}  // namespace platform
