/*
 * Keeps a rect's anchored position and its Transform in step. Layout stores the pivot point it
 * wrote in m_written, and any later difference from that counts as a direct move.
 */
#include "platform/ui/rect_layout.h"

namespace platform {

glm::vec2 RectLayout::anchoredPosition() const {
    if (!m_laidOut) return m_anchoredPosition;
    const glm::vec3& lp = transform().localPosition();
    // Stored 5, written 10 and a Transform now at 25 give 20.
    return m_anchoredPosition + (glm::vec2(lp.x, lp.y) - m_written);
}

void RectLayout::SetAnchoredPosition(glm::vec2 p) {
    if (m_laidOut) {
        const glm::vec2 delta = p - anchoredPosition();
        const glm::vec3 lp = transform().localPosition();
        const glm::vec2 moved = glm::vec2(lp.x, lp.y) + delta;
        transform().SetLocalPosition({moved.x, moved.y, lp.z});
        // Recorded as written, or the next read would add the same move a second time.
        m_written = moved;
    }
    m_anchoredPosition = p;
}

void RectLayout::AnchorBox(glm::vec2 parentSize, glm::vec2 parentPivot, glm::vec2& boxMin,
                           glm::vec2& boxSize) const {
    const glm::vec2 parentMin = -parentPivot * parentSize;
    // A parent 200 wide with pivot 0.5 starts at -100, so anchorMin 0.25 lands at -50.
    boxMin = parentMin + anchorMin * parentSize;
    boxSize = (anchorMax - anchorMin) * parentSize;
}

void RectLayout::Layout(glm::vec2 parentSize, glm::vec2 parentPivot) {
    m_anchoredPosition = anchoredPosition();  // adopt direct moves of the Transform
    m_parentSize = parentSize;
    glm::vec2 boxMin, boxSize;
    AnchorBox(parentSize, parentPivot, boxMin, boxSize);
    const glm::vec2 p = boxMin + boxSize * pivot + m_anchoredPosition;
    const glm::vec3& lp = transform().localPosition();
    if (lp.x != p.x || lp.y != p.y) transform().SetLocalPosition({p.x, p.y, lp.z});
    m_written = p;
    m_laidOut = true;
}

}  // namespace platform
