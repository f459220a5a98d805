#include "platform/ui/graphic.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace platform {

void UiPlacement::ScreenBounds(glm::vec2& min, glm::vec2& max) const {
    const glm::vec2 corners[4] = {localMin, localMin + glm::vec2(localSize.x, 0.f),
                                  localMin + glm::vec2(0.f, localSize.y), localMin + localSize};
    min = glm::vec2(1e30f);
    max = glm::vec2(-1e30f);
    for (const glm::vec2& c : corners) {
        const glm::vec2 p(toScreen * glm::vec4(c, 0.f, 1.f));
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
}

glm::vec2 UiPlacement::PixelScale() const {
    return {glm::length(glm::vec3(toScreen[0])), glm::length(glm::vec3(toScreen[1]))};
}

}  // namespace platform
