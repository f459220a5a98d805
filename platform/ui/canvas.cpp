/*
 * Works out how many screen pixels one canvas unit covers. On enabling and on each frame it asks
 * for the UI to be drawn, and the frame step then runs the pointer pass if the world has an input
 * system.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input_system.h"
#include "platform/scene/world.h"
#include "platform/ui/ui_system.h"

namespace platform {

float Canvas::ScaleFactor(glm::ivec2 screenSize) const {
    if (referenceResolution.x <= 0.f || referenceResolution.y <= 0.f || screenSize.x <= 0 ||
        screenSize.y <= 0)
        return 1.f;
    const float sw = static_cast<float>(screenSize.x) / referenceResolution.x;
    const float sh = static_cast<float>(screenSize.y) / referenceResolution.y;
    switch (screenMatchMode) {
        case CanvasScaleMode::Expand: return std::min(sw, sh);
        case CanvasScaleMode::Shrink: return std::max(sw, sh);
        case CanvasScaleMode::MatchWidthOrHeight: break;
    }
    const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    // Blending logarithms makes opposite ratios cancel: sw 2, sh 0.5 and m 0.5 give exp2(1 - 2 *
    // 0.5) = 1, not 1.25.
    const float lw = std::log2(sw);
    const float lh = std::log2(sh);
    return std::exp2(lw + (lh - lw) * m);
}

void Canvas::onEnabled() { EnsureUiDrawn(world()); }

void Canvas::onFrame() {
    World& w = world();
    EnsureUiDrawn(w);
    if (const InputSystem* input = w.FindSystem<InputSystem>()) ProcessUiPointer(w, *input);
}

}  // namespace platform
