#pragma once
// PulseScaleUI: gently breathes its object's scale between its authored size and `scale`
// times it, over `period` seconds there and back, on real time, while the object is active
// (a "tap to start" prompt).
#include "framework/core/engine.h"
#include "platform/tween/tween_engine.h"

class PulseScaleUI : public GameComponent {
    KESTREL_CLASS(PulseScaleUI, GameComponent)
public:
    static void Reflect(TypeBuilder<PulseScaleUI>& t) {
        t.field("scale", &PulseScaleUI::scale);
        t.field("period", &PulseScaleUI::period);
    }

    float scale = 1.08f;
    float period = 0.6f;  // seconds, one way

    void onEnabled() override;
    void onDisabled() override;

private:
    platform::TweenHandle m_pulse;
    glm::vec3 m_rest{1.f};
    bool m_restKnown = false;
};
