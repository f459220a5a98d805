#pragma once
// Running an action later without writing a FrameTask each time: routine builders answer a
// routine that is not running yet; starters start it on a component (it ends with it).
#include <functional>

#include "framework/core/engine.h"

class FrameTaskExtensions {
public:
    // Waits until `until` holds (checked at once, then once per frame), then runs `after`.
    static FrameTask WaitUntilEnumerator(std::function<bool()> until, std::function<void()> after);
    // Waits for `frameCount` frame ends, then runs `after` (at once for 0 or less).
    static FrameTask WaitForFramesEnumerator(int frameCount, std::function<void()> after);
};

class GameComponentExtensions {
public:
    static void WaitUntil(GameComponent& component, std::function<bool()> until, std::function<void()> after);
    static void WaitForFrames(GameComponent& component, std::function<void()> after, int frameCount);
    // `after` runs at the end of this frame, after its hooks and rendering.
    static void WaitForFrame(GameComponent& component, std::function<void()> after);
};
