#pragma once
// FPSUnlock: lets the game run at the display's own rate. When created it sets the target
// frame rate to the refresh rate of the current display and the vertical-sync count to
// `vsyncCount`; nothing resets them afterwards.
#include "framework/core/engine.h"

class FPSUnlock : public GameComponent {
    KESTREL_CLASS(FPSUnlock, GameComponent)
public:
    static void Reflect(TypeBuilder<FPSUnlock>& t) {
        t.field("developmentTargetFps", &FPSUnlock::developmentTargetFps);
        t.field("vsyncCount", &FPSUnlock::vsyncCount);
    }

    // Declared for development builds; not read.
    int developmentTargetFps = 0;
    // Display refreshes per rendered frame to wait for, 0 to 2 (0: no vertical sync).
    int vsyncCount = 0;

    void onCreated() override;
    // Keeps `vsyncCount` in 0..2.
    void onValuesEdited() override;
};
