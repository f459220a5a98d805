/*
 * Turns a rect and its matrix into screen geometry: Frame picks the form, and Place applies it to
 * each quad.
 */
#include "platform/ui/graphic.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace platform {

void UiPlacement::ScreenBounds(glm::vec2& min, glm::vec2& max) const {
    const glm::vec2 corners[4] = {localMin, localMin + glm::vec2(localSize.x, 0.f),
                                  localMin + glm::vec2(0.f, localSize.y), localMin + localSize};
    // Starts inverted so that the first corner sets both bounds; under rotation any corner can be
    // the extreme one.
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

UiFrame UiPlacement::Frame() const {
    UiFrame f;
    const glm::vec2 ax(toScreen[0]), ay(toScreen[1]);
    if (ax.y == 0.f && ay.x == 0.f && ax.x > 0.f && ay.y > 0.f) {
        ScreenBounds(f.min, f.max);  // upright: keep exact screen pixels
        return f;
    }
    const glm::vec2 s = PixelScale();
    if (s.x <= 0.f || s.y <= 0.f) {  // scaled to nothing along an axis: a zero-area quad
        ScreenBounds(f.min, f.max);
        return f;
    }
    f.origin = glm::vec2(toScreen[3]);
    f.axisX = ax / s.x;
    f.axisY = ay / s.y;
    // The corners gain the scale that the axes were divided by, so min and max count pixels along
    // unit axes: -50 at scale 2 becomes -100.
    f.min = localMin * s;
    f.max = (localMin + localSize) * s;
    return f;
}

void UiFrame::Place(UiQuad& q, glm::vec2 offset) const {
    if (IsUpright()) {
        // Upright points are already screen pixels and take the offset directly; otherwise the
        // origin carries it.
        q.min += offset;
        q.max += offset;
        return;
    }
    q.origin = origin + offset;
    q.axisX = axisX;
    q.axisY = axisY;
}

}  // namespace platform
