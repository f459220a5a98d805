/*
 * Counts frames and real time until half a second has gathered, then shows their quotient and
 * starts both again; 31 frames in 0.51 s read as 61 FPS.
 */
#include "game/ui/fps_display.h"

#include <cmath>
#include <string>

#include "game/ui/developer_panels.h"
#include "platform/ui/label.h"

void FPSDisplay::onStarted() {
    if (!DeveloperPanels::Kept()) world().Destroy(&sceneObject());
}

void FPSDisplay::onFrame() {
    m_elapsed += world().clock().unscaledDeltaTime();
    ++m_frames;
    if (m_elapsed < 0.5f) return;
    if (auto* label = GetComponent<platform::Label>())
        label->SetText(std::to_string(static_cast<int>(std::lround(m_frames / m_elapsed))) + " FPS");
    m_elapsed = 0.f;
    m_frames = 0;
}
