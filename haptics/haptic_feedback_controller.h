#pragma once
// HapticFeedbackController: the persistent service that makes the phone vibrate briefly
// (a light pulse on a slice, a stronger one on a wall hit). It drives the Android vibrator
// service through a JavaBridge: from API level 26 one-shot and waveform VibrationEffects
// with an amplitude, below that the old duration-only vibrate calls. Requests can be
// throttled to a rate per second (scaled time); a frame task can play a series of pulses.
//
// Android failures are not swallowed: a bridge call that fails (the bridge logs it as
// "android: <call>: <what>") raises HapticsError to the caller of the operation. Without
// an Android binding (desktop builds) the switch and the throttle work as usual and
// nothing is called. Main thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "framework/core/persistent_behaviour.h"
#include "platform/android/java_bridge.h"

// A vibrator call through the Java bridge failed.
class HapticsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HapticFeedbackController : public PersistentBehaviour<HapticFeedbackController> {
    KESTREL_CLASS(HapticFeedbackController, PersistentBehaviour<HapticFeedbackController>)
public:
    static void Reflect(TypeBuilder<HapticFeedbackController>& t) {
        t.field("useHaptic", &HapticFeedbackController::useHaptic);
        t.field("limitHapticsCount", &HapticFeedbackController::limitHapticsCount);
        t.field("hapticPerSecond", &HapticFeedbackController::hapticPerSecond);
        t.method("MakeHapticFeedback", &HapticFeedbackController::MakeHapticFeedback);
        t.method("MakeHapticSequence", &HapticFeedbackController::MakeHapticSequence);
    }

    // API level from which VibrationEffect and amplitude control exist.
    static constexpr std::int32_t kEffectsSdk = 26;

    // How controllers reach Android: the bridge, and the engine's player class with the
    // static field that holds the current activity (SDL's activity on Android).
    struct AndroidBinding {
        std::shared_ptr<platform::JavaBridge> bridge;  // null: no Android, nothing is called
        std::string playerClass = "org.libsdl.app.SDLActivity";
        std::string activityField = "mSingleton";
        std::string activitySignature = "Lorg/libsdl/app/SDLActivity;";
    };
    // The binding controllers take in onCreated from now on (tests, embedders).
    static void SetAndroidBinding(AndroidBinding binding);
    // Back to the platform's default: on Android the JNI bridge of the SDL activity,
    // elsewhere no bridge.
    static void ResetAndroidBinding();

    // Master switch; when false no request vibrates.
    bool useHaptic = true;
    // Whether requests are throttled to hapticPerSecond.
    bool limitHapticsCount = false;
    // Throttle rate: at most one vibration per 1 / hapticPerSecond seconds of scaled time.
    int hapticPerSecond = 0;
    // 1 / hapticPerSecond in seconds, set in onCreated (+infinity for a rate of 0). Shared
    // by every instance, as is the timer.
    inline static float hapticDelay = 0.f;
    // Seconds of scaled time left before the next vibration may happen while throttling.
    inline static float hapticTimer = 0.f;

    // One pulse, unless switched off or throttled: strength ≤ 0 gives 25 ms at amplitude 50,
    // 1 gives 50 ms at 60, ≥ 2 gives 75 ms at 75 (the amplitude is dropped below level 26
    // or without amplitude control).
    void MakeHapticFeedback(int strength);
    // Starts a frame task of duration × HapticsPerSecond pulses, 1 / HapticsPerSecond
    // seconds of real time apart, each subject to the switch and the throttle. Returns at once.
    void MakeHapticSequence(float duration, int HapticsPerSecond, int strength);

    // Computes the throttle delay and obtains the activity, the vibrator service and, from
    // level 26, the VibrationEffect class and its DEFAULT_AMPLITUDE.
    void onCreated() override;
    // Counts the throttle timer down by the scaled frame time while throttling is on.
    void onFrame() override;

private:
    friend class HapticFeedbackControllerTestAccess;

    FrameTask HapticSequence(float duration, int HapticsPerSecond, int strength);

    // Thin wrappers over the vibrator calls; each raises HapticsError when its call fails.
    std::int32_t getSDKInt();
    bool HasAmplituideControl();
    bool HasVibrator();
    void Cancel();
    void CreateOneShot(std::int64_t milliseconds, std::int32_t amplitude);
    void CreateOneShot(std::int64_t milliseconds);
    void CreateWaveform(std::span<const std::int64_t> timings, std::int32_t repeat);
    void CreateWaveform(std::span<const std::int64_t> timings,
                        std::span<const std::int32_t> amplitudes, std::int32_t repeat);
    // Calls the static factory `function` of VibrationEffect with `args` and vibrates the
    // effect it returns.
    void CreateVibrationEffect(std::string_view function, platform::JavaArgs args);
    void OldVibrate(std::int64_t milliseconds);
    void OldVibrate(std::span<const std::int64_t> pattern, std::int32_t repeat);

    platform::JavaBridge& Bridge();

    // Declared before the handles: they go back to the bridge before it can go.
    std::shared_ptr<platform::JavaBridge> m_bridge;
    // Java handles, held for the whole run; null without Android.
    platform::JavaClass playerClass;
    platform::JavaObject vibrator;
    platform::JavaObject currentActivity;
    // Only from level 26.
    platform::JavaClass vibrationEffectClass;
    std::int32_t defaultAmplitude = 0;
};
