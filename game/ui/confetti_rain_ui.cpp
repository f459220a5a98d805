/*
 * Works out each piece's place from its own random constants and the time since the showing began,
 * so no position accumulates from frame to frame and the frame rate does not change a path.
 * onEnabled rewinds the generator and the time, makes the pieces if there are none, then draws the
 * constants; onFrame only advances the time and calls Place.
 */
#include "game/ui/confetti_rain_ui.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

float ConfettiRainUI::Next() {
    // xorshift32: a private sequence, so confetti never draws from the game's random source.
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    // Keeps the top 24 bits, which a float holds exactly, so the largest result is 16777215 /
    // 16777216 and 1 is not reached.
    return static_cast<float>(m_state >> 8) / 16777216.f;
}

void ConfettiRainUI::onEnabled() {
    // Xorshift never leaves a state of 0, so a seed of 0 is replaced by 1.
    m_state = seed ? seed : 1u;
    m_time = 0.f;
    if (m_pieces.empty()) {
        const int count = std::clamp(pieceCount, 0, 500);
        m_pieces.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            SceneObject& o = world().CreateObject("Confetti", &transform());
            auto& rect = o.AddComponent<platform::RectLayout>();
            rect.anchorMin = rect.anchorMax = {0.f, 1.f};
            rect.sizeDelta = pieceSize;
            auto& image = o.AddComponent<platform::Image>();
            image.raycastTarget = false;
            image.cornerRadius = 2.f;
            image.SetColor(colors.empty() ? Color::White() : colors[static_cast<std::size_t>(i) % colors.size()]);
            m_pieces[static_cast<std::size_t>(i)].rect = &rect;
        }
    }
    const float lo = std::min(fallSpeedMinMax.x, fallSpeedMinMax.y);
    const float hi = std::max(fallSpeedMinMax.x, fallSpeedMinMax.y);
    for (Piece& p : m_pieces) {
        // Braces evaluate left to right, so x takes the first draw and y the second; reordering
        // the draws changes the pattern a seed gives.
        p.start = {Next(), -0.6f * Next()};  // some begin above the top edge
        p.speed = lo + (hi - lo) * Next();
        p.phase = 6.2831853f * Next();
        p.swayRate = 1.5f + 2.f * Next();
        p.spin = (Next() - 0.5f) * 6.f;
        p.tumbleRate = 3.f + 5.f * Next();
        Place(p, 0.f);
    }
}

void ConfettiRainUI::onFrame() {
    m_time += world().clock().unscaledDeltaTime();
    for (Piece& p : m_pieces) Place(p, m_time);
}

void ConfettiRainUI::Place(Piece& p, float seconds) const {
    platform::RectLayout* rect = p.rect.get();
    const auto* own = GetComponent<platform::RectLayout>();
    if (!rect || !own) return;
    const glm::vec2 area = own->size();
    // Falls from its start through the rect and a piece's height below it, then again.
    const float span = area.y + 2.f * pieceSize.y;
    // With an area 1000 high and pieces 22 high the span is 1044; a start of -0.3 gives 300 fallen
    // at time 0, so y is 22 - 300 = -278.
    const float fallen = std::fmod(p.start.y * area.y * -1.f + p.speed * seconds, span);
    const float x = p.start.x * area.x + swayAmplitude * std::sin(p.phase + p.swayRate * seconds);
    rect->SetAnchoredPosition({x, pieceSize.y - fallen});
    // Tumbling shows as the piece's width flickering; spinning as its turn.
    const float tumble = std::abs(std::cos(p.phase + p.tumbleRate * seconds));
    rect->sizeDelta = {pieceSize.x * (0.25f + 0.75f * tumble), pieceSize.y};
    rect->transform().SetLocalRotation(glm::angleAxis(p.phase + p.spin * seconds, glm::vec3(0.f, 0.f, 1.f)));
}
