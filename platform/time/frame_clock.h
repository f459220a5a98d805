#pragma once
// The frame clock: real and scaled frame time, the global time scale, the fixed physics
// step, and the frame-rate settings. Scaled delta = real delta x time scale, with the real
// delta clamped to maximumDeltaTime first. Fixed steps accumulate scaled time.
#include <cstdint>

namespace platform {

class FrameClock {
public:
    // Starts a frame of `realDelta` seconds. Called by the world once per frame.
    void BeginFrame(double realDelta);

    // Seconds of the current frame, scaled / unscaled.
    [[nodiscard]] float deltaTime() const { return m_delta; }
    [[nodiscard]] float unscaledDeltaTime() const { return m_unscaledDelta; }
    // Seconds since start, scaled / unscaled (advanced at each frame start).
    [[nodiscard]] double time() const { return m_time; }
    [[nodiscard]] double unscaledTime() const { return m_unscaledTime; }
    // Real time since start: the same as unscaledTime in this frame-stepped clock.
    [[nodiscard]] double realtimeSinceStartup() const { return m_unscaledTime; }
    // Frames begun since start; the first frame is 1.
    [[nodiscard]] std::int64_t frameCount() const { return m_frameCount; }

    [[nodiscard]] float timeScale() const { return m_timeScale; }
    // Negative values are treated as 0.
    void SetTimeScale(float scale) { m_timeScale = scale < 0.f ? 0.f : scale; }

    // Seconds of scaled time per physics step. Values below 1e-4 are raised to 1e-4.
    [[nodiscard]] float fixedDeltaTime() const { return m_fixedDelta; }
    void SetFixedDeltaTime(float seconds) { m_fixedDelta = seconds < 1e-4f ? 1e-4f : seconds; }
    // Longest real frame time taken into account, in seconds.
    [[nodiscard]] float maximumDeltaTime() const { return m_maxDelta; }
    void SetMaximumDeltaTime(float seconds) { m_maxDelta = seconds; }
    // Upper bound of fixed steps taken in one frame; the rest of the backlog is dropped.
    [[nodiscard]] int maximumFixedStepsPerFrame() const { return m_maxSteps; }
    void SetMaximumFixedStepsPerFrame(int n) { m_maxSteps = n < 1 ? 1 : n; }

    // Takes one fixed step from the accumulator if a whole step is due.
    bool TakeFixedStep();
    // Time of the fixed step being run (only meaningful inside fixed steps).
    [[nodiscard]] double fixedTime() const { return m_fixedTime; }

    // -1: as fast as possible (or the display rate with vsync).
    [[nodiscard]] int targetFrameRate() const { return m_targetFrameRate; }
    void SetTargetFrameRate(int fps) { m_targetFrameRate = fps; }
    // 0: no vsync; 1: every refresh; 2: every second refresh.
    [[nodiscard]] int vSyncCount() const { return m_vSyncCount; }
    void SetVSyncCount(int n) { m_vSyncCount = n < 0 ? 0 : n; }
    // Refresh rate of the display in Hz (60 when unknown or headless).
    [[nodiscard]] int displayRefreshRate() const { return m_refreshRate; }
    void SetDisplayRefreshRate(int hz) { m_refreshRate = hz > 0 ? hz : 60; }

private:
    float m_delta = 0.f, m_unscaledDelta = 0.f;
    double m_time = 0.0, m_unscaledTime = 0.0, m_fixedTime = 0.0;
    double m_accumulator = 0.0;
    std::int64_t m_frameCount = 0;
    float m_timeScale = 1.f;
    float m_fixedDelta = 0.02f;
    float m_maxDelta = 1.f / 3.f;
    int m_maxSteps = 8;
    int m_stepsThisFrame = 0;
    int m_targetFrameRate = -1;
    int m_vSyncCount = 1;
    int m_refreshRate = 60;
};

}  // namespace platform
