/*
 * Emits one quad covering the rect, with the active picture and the tint or own colour.
 */
#include "platform/ui/image.h"

#include <algorithm>

namespace platform {

void Image::Populate(const UiPlacement& at, glm::vec2 offset, const Color* tint,
                     std::vector<UiQuad>& out) const {
    UiQuad q;
    const UiFrame f = at.Frame();
    q.min = f.min;
    q.max = f.max;
    f.Place(q, offset);
    q.color = tint ? *tint : m_color;
    q.texture = activeSprite();
    const glm::vec2 s = at.PixelScale();
    // One radius serves both axes, so the smaller scale applies: 10 at (2, 3) gives 20.
    q.cornerRadius = std::max(cornerRadius, 0.f) * std::min(s.x, s.y);
    out.push_back(q);
}

}  // namespace platform
