#pragma once
// Game helpers: delayed actions on scaled time.
#include <functional>

#include "framework/core/engine.h"

class Extensions {
public:
    // Waits `seconds` of scaled game time, then runs `after` (if any).
    static FrameTask WaitForSecondEnum(float seconds, std::function<void()> after);
    // Starts WaitForSecondEnum(seconds, after) on `component`.
    static void WaitForSeconds(GameComponent& component, std::function<void()> after, float seconds);
};
