#pragma once
// FPSDisplay: a frame-rate readout for developers. It removes its object when it starts,
// unless the developer panels are kept (--dev); then it writes the frame rate, averaged
// over half a second of real time, into the label on its object ("60 FPS").
#include "framework/core/engine.h"

class FPSDisplay : public GameComponent {
    KESTREL_CLASS(FPSDisplay, GameComponent)
public:
    static void Reflect(TypeBuilder<FPSDisplay>&) {}

    void onStarted() override;
    void onFrame() override;

private:
    float m_elapsed = 0.f;
    int m_frames = 0;
};
