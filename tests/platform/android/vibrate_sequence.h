#pragma once
// Drives a JavaBridge through the calls an Android vibrator client makes: set-up (activity,
// vibrator service, API level, and from level 26 VibrationEffect with its DEFAULT_AMPLITUDE),
// then pulses and waveforms with the level and amplitude checks before each. Shared by the
// recording-bridge tests and the embedded-JVM tests so both check the same sequence.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/android/java_bridge.h"

namespace testsupport {

inline constexpr std::int32_t kEffectsSdk = 26;

struct VibratorSession {
    platform::JavaObject activity;
    platform::JavaObject vibrator;
    platform::JavaClass effectClass;  // null below level 26
    std::int32_t defaultAmplitude = 0;
};

// Reads the API level through a temporary class handle, released on return.
inline std::optional<std::int32_t> ReadSdkInt(platform::JavaBridge& b) {
    platform::JavaClass version = b.FindClass("android.os.Build$VERSION");
    return b.GetStaticIntField(version, "SDK_INT");
}

inline VibratorSession OpenVibrator(platform::JavaBridge& b) {
    VibratorSession s;
    s.activity = b.CurrentActivity();
    s.vibrator = b.GetSystemService(s.activity, "vibrator");
    if (ReadSdkInt(b).value_or(0) < kEffectsSdk) return s;
    s.effectClass = b.FindClass("android.os.VibrationEffect");
    s.defaultAmplitude = b.GetStaticIntField(s.effectClass, "DEFAULT_AMPLITUDE").value_or(0);
    return s;
}

inline bool HasAmplitudeControl(platform::JavaBridge& b, const VibratorSession& s) {
    if (ReadSdkInt(b).value_or(0) < kEffectsSdk) return false;
    return b.CallBooleanMethod(s.vibrator, "hasAmplitudeControl", "()Z").value_or(false);
}

// One pulse of `milliseconds` ms: an amplitude effect where supported, else the old call.
inline bool Pulse(platform::JavaBridge& b, const VibratorSession& s, std::int64_t milliseconds,
                  std::int32_t amplitude) {
    if (!HasAmplitudeControl(b, s)) {
        return b.CallVoidMethod(s.vibrator, "vibrate", "(J)V", {milliseconds});
    }
    platform::JavaObject effect =
        b.CallStaticObjectMethod(s.effectClass, "createOneShot", "(JI)Landroid/os/VibrationEffect;",
                                 {milliseconds, amplitude});
    return !effect.IsNull() &&
           b.CallVoidMethod(s.vibrator, "vibrate", "(Landroid/os/VibrationEffect;)V", {effect});
}

// A waveform (timings in ms); below level 26 the old pattern call, amplitudes dropped.
inline bool Waveform(platform::JavaBridge& b, const VibratorSession& s,
                     std::span<const std::int64_t> timings,
                     std::span<const std::int32_t> amplitudes, std::int32_t repeat) {
    if (ReadSdkInt(b).value_or(0) < kEffectsSdk) {
        return b.CallVoidMethod(s.vibrator, "vibrate", "([JI)V", {timings, repeat});
    }
    platform::JavaObject effect = b.CallStaticObjectMethod(s.effectClass, "createWaveform",
                                                           "([J[II)Landroid/os/VibrationEffect;",
                                                           {timings, amplitudes, repeat});
    return !effect.IsNull() &&
           b.CallVoidMethod(s.vibrator, "vibrate", "(Landroid/os/VibrationEffect;)V", {effect});
}

}  // namespace testsupport
