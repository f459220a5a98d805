#include "game/ui/pulse_scale_ui.h"

#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween_system.h"

void PulseScaleUI::onEnabled() {
    Transform& t = transform();
    // The authored size, taken once: a pulse cut short elsewhere must not become the rest.
    if (!m_restKnown) m_rest = t.localScale();
    m_restKnown = true;
    t.SetLocalScale(m_rest);
    m_pulse = platform::DOScale(platform::Tweens(world()), t, m_rest * scale, period)
                  .SetEase(platform::Ease::InOutSine)
                  .SetLoops(-1, platform::LoopType::Yoyo)
                  .SetUpdate(true);
}

void PulseScaleUI::onDisabled() {
    m_pulse.Kill();
    transform().SetLocalScale(m_rest);
}
