/*
 * Drives the Android vibrator over a Java bridge, with a rate limit on the simple feedback calls.
 * Creation takes a bridge from the installed binding or the platform default and caches the
 * activity, the vibrator service and, on newer SDK levels, the effect class; the vibration calls
 * rely on those handles. MakeHapticFeedback turns a strength into a duration and amplitude, then
 * CreateOneShot picks either a VibrationEffect or the older vibrate call. Without a bridge,
 * feedback does nothing, while calls that go straight to the vibrator throw HapticsError.
 */
#include "haptics/haptic_feedback_controller.h"

#include <limits>
#include <optional>

#include "platform/android/sdl_java_bridge.h"

namespace {

constexpr const char* kVersionClass = "android.os.Build$VERSION";
constexpr const char* kEffectClass = "android.os.VibrationEffect";
constexpr const char* kEffectType = "Landroid/os/VibrationEffect;";

struct BindingState {
    // Tells an installed binding from none, so a binding installed with a null bridge still
    // replaces the platform default.
    bool set = false;
    HapticFeedbackController::AndroidBinding binding;
};

BindingState& State() {
    static BindingState state;
    return state;
}

HapticFeedbackController::AndroidBinding PlatformDefaultBinding() {
    HapticFeedbackController::AndroidBinding binding;
#ifdef __ANDROID__
    // One bridge for the process: the SDL activity and the main thread's JNI environment.
    static std::shared_ptr<platform::JavaBridge> bridge = platform::MakeSdlJavaBridge();
    binding.bridge = bridge;
#endif
    return binding;
}

[[noreturn]] void Fail(std::string_view what) {
    throw HapticsError("haptics: " + std::string(what) + " failed");
}

// Unwraps a bridge answer. Only a missing value fails: a contained false or 0 is a valid result
// and is returned.
template <class V>
V Require(std::optional<V> value, std::string_view what) {
    if (!value) Fail(what);
    return *value;
}

void Require(bool ok, std::string_view what) {
    if (!ok) Fail(what);
}

}  // namespace

// Takes effect for controllers created afterwards; one already created keeps the bridge it took in
// onCreated().
void HapticFeedbackController::SetAndroidBinding(AndroidBinding binding) {
    State() = BindingState{true, std::move(binding)};
}

void HapticFeedbackController::ResetAndroidBinding() {
    State() = BindingState{};
}

platform::JavaBridge& HapticFeedbackController::Bridge() {
    if (!m_bridge) Fail("the Java bridge (there is none)");
    return *m_bridge;
}

void HapticFeedbackController::onCreated() {
    // Seconds between pulses: 4 per second gives 0.25. A rate of 0 gives infinity, and since
    // subtracting frame time leaves infinity unchanged, the limiter then lets a single pulse
    // through.
    hapticDelay = hapticPerSecond != 0 ? 1.f / static_cast<float>(hapticPerSecond)
                                       : std::numeric_limits<float>::infinity();
    hapticTimer = 0.f;

    const AndroidBinding binding = State().set ? State().binding : PlatformDefaultBinding();
    m_bridge = binding.bridge;
    // Leaves the Java handles unset, which is why MakeHapticFeedback() tests the bridge before
    // using them.
    if (!m_bridge) return;
    platform::JavaBridge& b = *m_bridge;

    playerClass = b.FindClass(binding.playerClass);
    currentActivity =
        b.GetStaticObjectField(playerClass, binding.activityField, binding.activitySignature);
    Require(!currentActivity.IsNull(), "reading the current activity from " + binding.playerClass +
                                           "." + binding.activityField);
    vibrator = b.GetSystemService(currentActivity, "vibrator");
    Require(!vibrator.IsNull(), "getting the vibrator service");

    // Below this level the effect class and default amplitude stay unset; each path to
    // CreateVibrationEffect() checks the level first.
    if (getSDKInt() < kEffectsSdk) return;
    vibrationEffectClass = b.FindClass(kEffectClass);
    defaultAmplitude = Require(b.GetStaticIntField(vibrationEffectClass, "DEFAULT_AMPLITUDE"),
                               "reading VibrationEffect.DEFAULT_AMPLITUDE");
}

void HapticFeedbackController::onFrame() {
    // The countdown stands still while either flag is off, so a remaining delay resumes when both
    // are on again.
    if (limitHapticsCount && useHaptic) hapticTimer -= world().clock().deltaTime();
}

void HapticFeedbackController::MakeHapticFeedback(int strength) {
    if (limitHapticsCount && hapticTimer > 0.f) return;
    if (!useHaptic) return;
    // Restarted before the bridge test, so the limiter runs the same way with no Android behind
    // it.
    hapticTimer = hapticDelay;

    // Values for strength 2 and above; the branches below replace them for weaker pulses.
    std::int64_t milliseconds = 75;
    std::int32_t amplitude = 75;
    if (strength <= 0) {
        milliseconds = 25;
        amplitude = 50;
    } else if (strength == 1) {
        milliseconds = 50;
        amplitude = 60;
    }
    if (!m_bridge) return;  // no Android to drive
    CreateOneShot(milliseconds, amplitude);
}

void HapticFeedbackController::MakeHapticSequence(float duration, int HapticsPerSecond,
                                                  int strength) {
    StartTask(HapticSequence(duration, HapticsPerSecond, strength));
}

FrameTask HapticFeedbackController::HapticSequence(float duration, int HapticsPerSecond,
                                                   int strength) {
    const float delay = 1.f / static_cast<float>(HapticsPerSecond);
    // May be fractional, and the loop rounds it up: 0.25 s at 10 per second gives 2.5, so pulses
    // run for j = 0, 1 and 2. A rate of 0 with a finite duration gives 0 and no pulse.
    const float count = duration * static_cast<float>(HapticsPerSecond);
    for (int j = 0; static_cast<float>(j) < count; ++j) {
        // Still subject to the limiter, so a sequence faster than hapticPerSecond loses some of
        // its pulses while the limit is on.
        MakeHapticFeedback(strength);
        co_await platform::WaitRealSeconds{delay};
    }
}

std::int32_t HapticFeedbackController::getSDKInt() {
    platform::JavaBridge& b = Bridge();
    // The class handle is released on every path, a failed read included.
    const platform::JavaClass version = b.FindClass(kVersionClass);
    return Require(b.GetStaticIntField(version, "SDK_INT"), "reading Build.VERSION.SDK_INT");
}

bool HapticFeedbackController::HasAmplituideControl() {
    // Answers before the Java call, because hasAmplitudeControl() does not exist on older levels.
    if (getSDKInt() < kEffectsSdk) return false;
    return Require(Bridge().CallBooleanMethod(vibrator, "hasAmplitudeControl", "()Z"),
                   "Vibrator.hasAmplitudeControl()");
}

bool HapticFeedbackController::HasVibrator() {
    return Require(Bridge().CallBooleanMethod(vibrator, "hasVibrator", "()Z"),
                   "Vibrator.hasVibrator()");
}

void HapticFeedbackController::Cancel() {
    Require(Bridge().CallVoidMethod(vibrator, "cancel", "()V"), "Vibrator.cancel()");
}

void HapticFeedbackController::CreateOneShot(std::int64_t milliseconds, std::int32_t amplitude) {
    // Also covers newer devices with a fixed strength: the amplitude is dropped and only the
    // duration counts.
    if (!HasAmplituideControl()) {
        OldVibrate(milliseconds);
        return;
    }
    CreateVibrationEffect("createOneShot", {platform::JavaArg::Long(milliseconds),
                                            platform::JavaArg::Int(amplitude)});
}

void HapticFeedbackController::CreateOneShot(std::int64_t milliseconds) {
    if (HasAmplituideControl()) {
        CreateOneShot(milliseconds, defaultAmplitude);
    } else {
        OldVibrate(milliseconds);
    }
}

void HapticFeedbackController::CreateWaveform(std::span<const std::int64_t> timings,
                                              std::int32_t repeat) {
    if (getSDKInt() < kEffectsSdk) {
        OldVibrate(timings, repeat);
        return;
    }
    CreateVibrationEffect("createWaveform", {timings, platform::JavaArg::Int(repeat)});
}

void HapticFeedbackController::CreateWaveform(std::span<const std::int64_t> timings,
                                              std::span<const std::int32_t> amplitudes,
                                              std::int32_t repeat) {
    // The older call has no amplitudes, so only the timings and the repeat index are passed on.
    if (getSDKInt() < kEffectsSdk) {
        OldVibrate(timings, repeat);
        return;
    }
    CreateVibrationEffect("createWaveform", {timings, amplitudes, platform::JavaArg::Int(repeat)});
}

void HapticFeedbackController::CreateVibrationEffect(std::string_view function,
                                                     platform::JavaArgs args) {
    platform::JavaBridge& b = Bridge();
    // The signature is derived from the arguments, which lets one helper serve createOneShot and
    // both createWaveform forms.
    const platform::JavaObject effect = b.CallStaticObjectMethod(
        vibrationEffectClass, function, platform::JavaSignature(args, kEffectType), args);
    if (effect.IsNull()) Fail("VibrationEffect." + std::string(function));
    Require(b.CallVoidMethod(vibrator, "vibrate", "(Landroid/os/VibrationEffect;)V", {effect}),
            "Vibrator.vibrate(VibrationEffect)");
}

void HapticFeedbackController::OldVibrate(std::int64_t milliseconds) {
    Require(Bridge().CallVoidMethod(vibrator, "vibrate", "(J)V",
                                    {platform::JavaArg::Long(milliseconds)}),
            "Vibrator.vibrate(long)");
}

void HapticFeedbackController::OldVibrate(std::span<const std::int64_t> pattern,
                                          std::int32_t repeat) {
    Require(Bridge().CallVoidMethod(vibrator, "vibrate", "([JI)V",
                                    {pattern, platform::JavaArg::Int(repeat)}),
            "Vibrator.vibrate(long[], int)");
}
