#pragma once
// ConfettiRainUI: paper confetti falling over its rect while its object is active: small
// coloured pieces that drift down at their own speeds, sway, turn and tumble, and start
// again at the top once they have fallen out. Real time (the game's time scale does not
// slow it); each showing starts from the same pattern, drawn from `seed`. The pieces are
// made once, as children of its object, and never take pointer presses.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "framework/core/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_layout.h"

class ConfettiRainUI : public GameComponent {
    KESTREL_CLASS(ConfettiRainUI, GameComponent)
public:
    static void Reflect(TypeBuilder<ConfettiRainUI>& t) {
        t.field("pieceCount", &ConfettiRainUI::pieceCount);
        t.field("colors", &ConfettiRainUI::colors);
        t.field("pieceSize", &ConfettiRainUI::pieceSize);
        t.field("fallSpeedMinMax", &ConfettiRainUI::fallSpeedMinMax);
        t.field("swayAmplitude", &ConfettiRainUI::swayAmplitude);
        t.field("seed", &ConfettiRainUI::seed);
    }

    int pieceCount = 60;
    // Colours of the pieces, used in turn; white when empty.
    std::vector<Color> colors;
    // Width and height of one piece, layout units.
    glm::vec2 pieceSize{14.f, 22.f};
    // Layout units per second, smallest and largest.
    glm::vec2 fallSpeedMinMax{160.f, 320.f};
    // Sideways swing of a piece, layout units.
    float swayAmplitude = 30.f;
    std::uint32_t seed = 7;

    // Makes the pieces (first time) and scatters them over the upper part of the rect.
    void onEnabled() override;
    void onFrame() override;

private:
    struct Piece {
        Ref<platform::RectLayout> rect;
        glm::vec2 start{0.f};  // fractions of the rect: x across, y from the top
        float speed = 0.f, phase = 0.f, swayRate = 0.f, spin = 0.f, tumbleRate = 0.f;
    };
    float Next();  // uniform in [0, 1)
    void Place(Piece& p, float seconds) const;

    std::vector<Piece> m_pieces;
    std::uint32_t m_state = 0;
    float m_time = 0.f;
};
