#pragma once
// RectLayout: the layout rectangle of a UI object, beside its Transform. The rectangle is
// placed against its parent's rectangle (or the canvas) by anchors, pivot, anchored
// position and size delta, all in canvas units (pixels on an unscaled canvas):
//   anchor box   = parent rect min + anchorMin/anchorMax × parent size
//   size         = anchor box size + sizeDelta
//   pivot point  = anchor box min + anchor box size × pivot + anchoredPosition
// The layout pass (run by CollectUi and the pointer pass) writes the pivot point into the
// Transform's local x and y, so the Transform's rotation and scale apply to the rectangle
// and its children. Moving the Transform directly is honoured: the next pass folds the
// move into anchoredPosition instead of undoing it.
#include <glm/vec2.hpp>

#include "platform/scene/game_component.h"

namespace platform {

class RectLayout : public GameComponent {
    KESTREL_CLASS(RectLayout, GameComponent)
public:
    static void Reflect(TypeBuilder<RectLayout>& t) {
        t.field("anchorMin", &RectLayout::anchorMin);
        t.field("anchorMax", &RectLayout::anchorMax);
        t.field("pivot", &RectLayout::pivot);
        t.field("anchoredPosition", &RectLayout::m_anchoredPosition);
        t.field("sizeDelta", &RectLayout::sizeDelta);
    }

    glm::vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent rect
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};        // fraction of this rect
    glm::vec2 sizeDelta{100.f, 100.f};  // canvas units added to the anchor box size

    // Pivot offset from the anchor reference point, canvas units (includes moves of the
    // Transform since the last layout pass).
    [[nodiscard]] glm::vec2 anchoredPosition() const;
    void SetAnchoredPosition(glm::vec2 p);

    // Size in canvas units, from the parent size of the last layout pass (sizeDelta alone
    // before the first pass). SetSize keeps the anchors and changes sizeDelta.
    [[nodiscard]] glm::vec2 size() const {
        return (anchorMax - anchorMin) * m_parentSize + sizeDelta;
    }
    void SetSize(glm::vec2 size) { sizeDelta = size - (anchorMax - anchorMin) * m_parentSize; }
    // This rect in its own local space: min corner and size.
    [[nodiscard]] glm::vec2 localMin() const { return -pivot * size(); }

    // Anchor box min and size in the parent's local space for a parent rect of
    // `parentSize` with pivot `parentPivot` (pure layout math, used by the pass).
    void AnchorBox(glm::vec2 parentSize, glm::vec2 parentPivot, glm::vec2& boxMin,
                   glm::vec2& boxSize) const;
    // Layout pass step: places this rect in a parent rect and writes the Transform.
    void Layout(glm::vec2 parentSize, glm::vec2 parentPivot);

private:
    glm::vec2 m_anchoredPosition{0.f};
    glm::vec2 m_parentSize{0.f};
    glm::vec2 m_written{0.f};  // local x, y the last pass wrote
    bool m_laidOut = false;
};

}  // namespace platform
