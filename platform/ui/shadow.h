#pragma once
// Shadow: draws a copy of its object's graphics (Image or Label) beneath them, moved by
// `effectDistance` and filled with `effectColor` (its alpha times the graphic's opacity
// when `useGraphicAlpha`).
#include <glm/vec2.hpp>

#include "platform/math/color.h"
#include "platform/scene/game_component.h"

namespace platform {

class Shadow : public GameComponent {
    KESTREL_CLASS(Shadow, GameComponent)
public:
    static void Reflect(TypeBuilder<Shadow>& t) {
        t.field("effectColor", &Shadow::m_effectColor);
        t.field("effectDistance", &Shadow::m_effectDistance);
        t.field("useGraphicAlpha", &Shadow::useGraphicAlpha);
    }

    bool useGraphicAlpha = true;

    [[nodiscard]] const Color& effectColor() const { return m_effectColor; }
    void SetEffectColor(const Color& c) { m_effectColor = c; }
    // Offset of the copy, canvas units (x right, y up).
    [[nodiscard]] glm::vec2 effectDistance() const { return m_effectDistance; }
    void SetEffectDistance(glm::vec2 d) { m_effectDistance = d; }

private:
    Color m_effectColor{0.f, 0.f, 0.f, 0.5f};
    glm::vec2 m_effectDistance{1.f, -1.f};
};

}  // namespace platform
