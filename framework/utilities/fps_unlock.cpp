/*
 * Sets the frame pacing once, at creation; a later edit of `vsyncCount` is clamped but not sent to
 * the clock.
 */
#include "framework/utilities/fps_unlock.h"

#include <algorithm>

void FPSUnlock::onCreated() {
    platform::FrameClock& clock = world().clock();
    clock.SetTargetFrameRate(clock.displayRefreshRate());
    clock.SetVSyncCount(std::clamp(vsyncCount, 0, 2));
}

void FPSUnlock::onValuesEdited() { vsyncCount = std::clamp(vsyncCount, 0, 2); }
