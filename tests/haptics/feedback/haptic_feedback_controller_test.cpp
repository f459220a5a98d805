// HapticFeedbackController against the recording Java bridge: the exact Android call
// sequences per API level, pulse strengths, the throttle, sequences and failures.
#include "haptics/haptic_feedback_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/android/recording_java_bridge.h"
#include "tests/support/world_fixture.h"

using platform::LogLevel;
using platform::RecordingJavaBridge;
using Lines = std::vector<std::string>;

// Reaches the controller's private vibrator wrappers (the ones no public operation calls).
class HapticFeedbackControllerTestAccess {
public:
    // Keeps a reference, so the controller must outlive this object.
    explicit HapticFeedbackControllerTestAccess(HapticFeedbackController& c) : m_c(c) {}
    void OneShotAtDefaultAmplitude(std::int64_t ms) { m_c.CreateOneShot(ms); }
    void Waveform(std::span<const std::int64_t> t, std::int32_t repeat) {
        m_c.CreateWaveform(t, repeat);
    }
    void Waveform(std::span<const std::int64_t> t, std::span<const std::int32_t> a,
                  std::int32_t repeat) {
        m_c.CreateWaveform(t, a, repeat);
    }
    bool HasVibrator() { return m_c.HasVibrator(); }
    void Cancel() { m_c.Cancel(); }
    std::int32_t DefaultAmplitude() const { return m_c.defaultAmplitude; }
    bool HasEffectClass() const { return !m_c.vibrationEffectClass.IsNull(); }

private:
    HapticFeedbackController& m_c;
};

namespace {

const std::string kPlayer = "com.example.Player";
const std::string kFindPlayer = "findClass " + kPlayer;
const std::string kGetActivity = "getStatic " + kPlayer + ".currentActivity Landroid/app/Activity;";
const std::string kGetVibrator =
    "call android.app.Activity.getSystemService(Ljava/lang/String;)Ljava/lang/Object; "
    "(\"vibrator\")";
const std::string kSdk1 = "findClass android.os.Build$VERSION";
const std::string kSdk2 = "getStatic android.os.Build$VERSION.SDK_INT I";
const std::string kHasAmplitude = "call android.os.Vibrator.hasAmplitudeControl()Z";
// VibrationEffect exists from API level 26, so these lines are expected at set-up from that level
// on.
const Lines kOpenEffects = {"findClass android.os.VibrationEffect",
                            "getStatic android.os.VibrationEffect.DEFAULT_AMPLITUDE I"};

std::string OneShot(int ms, int amplitude) {
    return "static android.os.VibrationEffect.createOneShot(JI)Landroid/os/VibrationEffect; (" +
           std::to_string(ms) + ", " + std::to_string(amplitude) + ")";
}
// objectId is the number the bridge gives an object. In these tests the first effect after set-up
// is 3 and later ones count on from there, even though earlier effects have been released.
std::string VibrateEffect(int objectId) {
    return "call android.os.Vibrator.vibrate(Landroid/os/VibrationEffect;)V "
           "(android.os.VibrationEffect#" +
           std::to_string(objectId) + ")";
}
// The plain duration call is expected below level 26, and also above it when the vibrator has no
// amplitude control.
std::string OldVibrate(int ms) {
    return "call android.os.Vibrator.vibrate(J)V (" + std::to_string(ms) + ")";
}

Lines Concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The bridge is shared by the fixture and the controller's static binding. A test sets up the
// bridge, calls Create, and compares the recorded lines, mostly after ClearCalls has dropped those
// of the set-up.
class HapticsTest : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The binding is static and read when the controller is set up, so it must be in place
        // before Create. A test that needs another binding replaces it first.
        bridge = std::make_shared<RecordingJavaBridge>();
        bridge->SetStaticActivityField(kPlayer, "currentActivity", "Landroid/app/Activity;");
        HapticFeedbackController::SetAndroidBinding(
            {bridge, kPlayer, "currentActivity", "Landroid/app/Activity;"});
    }
    void TearDown() override {
        // The binding is reset so that the next test doesn't inherit it. Handles are counted after
        // the world is torn down, because the controller holds some for its whole life; the
        // fixture's own pointer keeps the bridge alive for that check.
        HapticFeedbackController::ResetAndroidBinding();
        WorldFixture::TearDown();
        EXPECT_EQ(bridge->LiveHandles(), 0u);  // the controller gave back every handle
    }

    // The controller as the boot makes it, with these stored values set before onCreated.
    HapticFeedbackController& Create(bool limitHapticsCount = false, int hapticPerSecond = 0,
                                     bool useHaptic = true) {
        // The object is inactive while the fields are written, so set-up sees the given values and
        // not the class defaults.
        SceneObject& object = world->CreateObject("-HapticFeedbackController");
        object.SetActive(false);
        auto& c = object.AddComponent<HapticFeedbackController>();
        c.useHaptic = useHaptic;
        c.limitHapticsCount = limitHapticsCount;
        c.hapticPerSecond = hapticPerSecond;
        object.SetActive(true);
        c.RegisterCreatedInstance();
        return c;
    }
    int Vibrations() const {
        return static_cast<int>(
            std::count_if(bridge->Calls().begin(), bridge->Calls().end(), [](const std::string& l) {
                // The prefix ends at the opening parenthesis, so it matches the effect, duration
                // and pattern forms of vibrate, but not hasVibrator or cancel.
                return l.starts_with("call android.os.Vibrator.vibrate(");
            }));
    }

    std::shared_ptr<RecordingJavaBridge> bridge;
};

struct ApiCase {
    const char* name;
    int sdk;
    bool amplitudeControl;
    Lines open;   // after the activity, the vibrator and the level
    Lines pulse;  // MakeHapticFeedback(1)
    std::size_t heldHandles;
};

// The three rows cover the three paths of a pulse: an effect with an amplitude, the old call
// because amplitude control is missing, and the old call below level 26. The last row reports
// amplitude control as present, yet expects no query for it, since the level already decides.
const ApiCase kApis[] = {
    {"Api26WithAmplitude",
     26,
     true,
     kOpenEffects,
     {kSdk1, kSdk2, kHasAmplitude, OneShot(50, 60), VibrateEffect(3)},
     4},
    {"Api30WithoutAmplitude",
     30,
     false,
     kOpenEffects,
     {kSdk1, kSdk2, kHasAmplitude, OldVibrate(50)},
     4},
    {"Api25", 25, true, {}, {kSdk1, kSdk2, OldVibrate(50)}, 3},
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const ApiCase& c, std::ostream* os) {
    *os << c.name;
}

class HapticsApiLevels : public HapticsTest, public ::testing::WithParamInterface<ApiCase> {};

TEST_P(HapticsApiLevels, SetUpAndPulseMakeTheExactAndroidCalls) {
    const ApiCase& c = GetParam();
    // The level must be set before Create, because set-up reads it to decide whether to open
    // VibrationEffect.
    bridge->SetSdkInt(c.sdk);
    bridge->SetHasAmplitudeControl(c.amplitudeControl);
    HapticFeedbackController& controller = Create();
    EXPECT_EQ(bridge->Calls(),
              Concat({{kFindPlayer, kGetActivity, kGetVibrator, kSdk1, kSdk2}, c.open}));
    // The player class, the activity, the vibrator and (from 26) VibrationEffect stay held;
    // the Build$VERSION class is let go at once.
    EXPECT_EQ(bridge->LiveHandles(), c.heldHandles);
    // -1 is the value of Android's DEFAULT_AMPLITUDE. Below level 26 that field isn't read and the
    // member stays 0.
    EXPECT_EQ(HapticFeedbackControllerTestAccess(controller).DefaultAmplitude(),
              c.sdk >= 26 ? -1 : 0);

    // With the set-up lines dropped, the log shows that a pulse asks for the level again and
    // doesn't rely on the earlier answer.
    bridge->ClearCalls();
    controller.MakeHapticFeedback(1);
    EXPECT_EQ(bridge->Calls(), c.pulse);
    EXPECT_EQ(bridge->LiveHandles(), c.heldHandles);  // temporaries released
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, HapticsApiLevels, ::testing::ValuesIn(kApis),
                         [](const auto& info) { return std::string(info.param.name); });

struct StrengthCase {
    int strength, milliseconds, amplitude;
};
inline void PrintTo(const StrengthCase& c, std::ostream* os) { *os << "strength " << c.strength; }

class HapticsStrength : public HapticsTest, public ::testing::WithParamInterface<StrengthCase> {};

TEST_P(HapticsStrength, PicksDurationAndAmplitude) {
    const StrengthCase& c = GetParam();
    HapticFeedbackController& controller = Create();
    bridge->ClearCalls();
    controller.MakeHapticFeedback(c.strength);
    // Five lines: two for the level, one for amplitude control, one to create the effect and one
    // to play it. The assertion stops the test before index 3 could run past the end.
    ASSERT_EQ(bridge->Calls().size(), 5u);
    EXPECT_EQ(bridge->Calls()[3], OneShot(c.milliseconds, c.amplitude));

    // Without amplitude control only the duration reaches the vibrator.
    bridge->SetHasAmplitudeControl(false);
    bridge->ClearCalls();
    controller.MakeHapticFeedback(c.strength);
    // The change applies to a controller that already exists, because amplitude control is asked
    // again at each pulse.
    EXPECT_EQ(bridge->Calls().back(), OldVibrate(c.milliseconds));
}

// Strengths outside 0 to 2 act like the nearest end: -3 gives 25 ms at 50 like 0, and 7 gives 75
// ms at 75 like 2.
INSTANTIATE_TEST_SUITE_P(Strengths, HapticsStrength,
                         ::testing::Values(StrengthCase{-3, 25, 50}, StrengthCase{0, 25, 50},
                                           StrengthCase{1, 50, 60}, StrengthCase{2, 75, 75},
                                           StrengthCase{7, 75, 75}),
                         [](const auto& info) {
                             // Test names can't contain a minus sign, so -3 becomes
                             // "StrengthMinus3".
                             const int s = info.param.strength;
                             return "Strength" + (s < 0 ? "Minus" + std::to_string(-s) : std::to_string(s));
                         });

TEST_F(HapticsTest, WithTheDefaultsEveryRequestVibrates) {
    HapticFeedbackController& controller = Create();
    // Both requests fall in the same frame. With the limit switched off, the rate of 0 per second
    // has no effect.
    controller.MakeHapticFeedback(0);
    controller.MakeHapticFeedback(0);
    EXPECT_EQ(Vibrations(), 2);
}

// Frame times here are exact binary fractions, so the throttle's float timer lands on 0
// exactly where the arithmetic says.
TEST_F(HapticsTest, ThrottleAllowsOneVibrationPerIntervalOfScaledTime) {
    // Four per second gives an interval of 1 / 4 = 0.25 s.
    HapticFeedbackController& controller = Create(true, 4);
    EXPECT_EQ(HapticFeedbackController::hapticDelay, 0.25f);
    controller.MakeHapticFeedback(0);
    EXPECT_EQ(Vibrations(), 1);
    // Half of the 0.25 s has passed, so the second request is refused.
    RunFrames(1, 0.125);
    controller.MakeHapticFeedback(0);
    EXPECT_EQ(Vibrations(), 1);

    // At half speed the remaining 0.125 s of scaled time take two frames of 0.125 s.
    world->clock().SetTimeScale(0.5f);
    // This frame adds 0.125 * 0.5 = 0.0625 s of scaled time, which leaves 0.0625 s. The next such
    // frame brings the timer to 0 and the request passes.
    RunFrames(1, 0.125);
    controller.MakeHapticFeedback(0);
    EXPECT_EQ(Vibrations(), 1);
    RunFrames(1, 0.125);
    controller.MakeHapticFeedback(0);
    EXPECT_EQ(Vibrations(), 2);
}

TEST_F(HapticsTest, ThrottleAtZeroPerSecondAllowsOnlyTheFirstVibration) {
    HapticFeedbackController& controller = Create(true, 0);
    controller.MakeHapticFeedback(1);
    // Ten seconds pass and the throttle is still closed. With the limit on, a rate of 0 therefore
    // doesn't mean unlimited.
    RunFrames(100, 0.1);
    controller.MakeHapticFeedback(1);
    controller.MakeHapticFeedback(2);
    EXPECT_EQ(Vibrations(), 1);
}

TEST_F(HapticsTest, SwitchedOffNothingReachesAndroidAndTheTimerStays) {
    HapticFeedbackController& controller = Create(true, 4, false);
    bridge->ClearCalls();
    controller.MakeHapticFeedback(1);
    controller.MakeHapticSequence(1.f, 10, 1);
    // The 1.5 s run past the one-second sequence, so a pulse that was merely late would still show
    // up in the log.
    RunFrames(30, 0.05);
    EXPECT_TRUE(bridge->Calls().empty());
    EXPECT_EQ(HapticFeedbackController::hapticTimer, 0.f);
}

TEST_F(HapticsTest, SequencePulsesOnRealTimeEvenWhenTheGameIsPaused) {
    HapticFeedbackController& controller = Create();
    world->clock().SetTimeScale(0.f);
    controller.MakeHapticSequence(1.f, 4, 2);  // pulses at 0, 0.25, 0.5 and 0.75 s
    EXPECT_EQ(Vibrations(), 1);                // the first inside the call
    // Two frames reach 0.25 s and the second pulse. The next frame stands at 0.375 s, between
    // pulses, and the one after reaches 0.5 s.
    RunFrames(2, 0.125);
    EXPECT_EQ(Vibrations(), 2);
    RunFrames(1, 0.125);
    EXPECT_EQ(Vibrations(), 2);
    RunFrames(1, 0.125);
    EXPECT_EQ(Vibrations(), 3);
    // Another 1.25 s pass the last pulse at 0.75 s by far, so a count of 4 also shows that the
    // sequence has ended.
    RunFrames(10, 0.125);
    EXPECT_EQ(Vibrations(), 4);
}

TEST_F(HapticsTest, SequenceOfOneSecondAtTenPerSecondAsksTenTimes) {
    HapticFeedbackController& controller = Create();
    controller.MakeHapticSequence(1.f, 10, 0);
    // Three seconds for a one-second sequence: 0.1 s isn't exact in binary, so a pulse may slip by
    // a frame and there is ample time for it.
    RunFrames(90, 1.0 / 30.0);
    EXPECT_EQ(Vibrations(), 10);
}

TEST_F(HapticsTest, SequencePulsesAreThrottledToo) {
    HapticFeedbackController& controller = Create(true, 4);
    // Asks come twice as often as the 0.25 s interval allows, so every second one is dropped:
    // 0.125, 0.375, 0.625 and 0.875 s.
    controller.MakeHapticSequence(1.f, 8, 0);  // eight asks, 0.125 s apart
    RunFrames(16, 0.125);
    EXPECT_EQ(Vibrations(), 4);  // at 0, 0.25, 0.5 and 0.75 s
}

TEST_F(HapticsTest, UnusedWrappersFollowTheApiLevel) {
    HapticFeedbackController& controller = Create();
    HapticFeedbackControllerTestAccess access(controller);
    const std::int64_t timings[] = {0, 20, 40};
    const std::int32_t amplitudes[] = {0, 80, 160};
    bridge->ClearCalls();
    // This form logs the level and amplitude queries twice before it creates its effect, with the
    // default amplitude -1. Below level 26 one level query and the old call are enough.
    access.OneShotAtDefaultAmplitude(40);
    // Waveforms ask for the level but not for amplitude control. As repeat index, -1 plays the
    // pattern once and 0 repeats it from its first entry.
    access.Waveform(timings, amplitudes, -1);
    access.Waveform(timings, 0);
    EXPECT_TRUE(access.HasVibrator());
    access.Cancel();
    EXPECT_EQ(
        bridge->Calls(),
        (Lines{
            kSdk1, kSdk2, kHasAmplitude, kSdk1, kSdk2, kHasAmplitude, OneShot(40, -1),
            VibrateEffect(3), kSdk1, kSdk2,
            "static android.os.VibrationEffect.createWaveform([J[II)Landroid/os/VibrationEffect; "
            "([0, 20, 40], [0, 80, 160], -1)",
            VibrateEffect(4), kSdk1, kSdk2,
            "static android.os.VibrationEffect.createWaveform([JI)Landroid/os/VibrationEffect; "
            "([0, 20, 40], 0)",
            VibrateEffect(5), "call android.os.Vibrator.hasVibrator()Z",
            "call android.os.Vibrator.cancel()V"}));

    // Below level 26 both waveforms become the old pattern call, amplitudes dropped.
    bridge->SetSdkInt(25);
    // The controller isn't created again: each call reads the level anew, so the lower level takes
    // effect at once.
    bridge->ClearCalls();
    access.Waveform(timings, amplitudes, -1);
    access.OneShotAtDefaultAmplitude(40);
    EXPECT_EQ(bridge->Calls(),
              (Lines{kSdk1, kSdk2, "call android.os.Vibrator.vibrate([JI)V ([0, 20, 40], -1)",
                     kSdk1, kSdk2, OldVibrate(40)}));
}

TEST_F(HapticsTest, AndroidFailureReachesTheCaller) {
    HapticFeedbackController& controller = Create();
    bridge->SetThrows("android.os.Vibrator", "vibrate",
                      "java.lang.SecurityException: Requires VIBRATE permission");
    // The failure is both logged with the Java text and thrown as HapticsError, so a caller must
    // be ready to catch it.
    EXPECT_THROW(controller.MakeHapticFeedback(1), HapticsError);
    EXPECT_EQ(log.CountContaining("java.lang.SecurityException: Requires VIBRATE permission"), 1);
    bridge->SetThrows("android.os.Vibrator", "vibrate", "");
    // One failure doesn't disable the controller. The effect here is number 4 because the failed
    // pulse had already created number 3.
    controller.MakeHapticFeedback(1);
    EXPECT_EQ(bridge->Calls().back(), VibrateEffect(4));
}

TEST_F(HapticsTest, MissingPlayerClassFailsTheSetUpWithAClearError) {
    // This replaces the binding from SetUp and must come before Create. The bridge is the same,
    // but it knows no activity field for this class.
    HapticFeedbackController::SetAndroidBinding(
        {bridge, "com.example.Missing", "currentActivity", "Landroid/app/Activity;"});
    // Create itself doesn't throw: the failed set-up is logged, the controller still exists, and
    // the error reaches the caller with the first request.
    HapticFeedbackController& controller = Create();
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "haptics: reading the current activity from com.example.Missing"),
              1);
    EXPECT_THROW(controller.MakeHapticFeedback(0), HapticsError);
}

TEST_F(HapticsTest, WithoutAndroidRequestsKeepTheThrottleAndCallNothing) {
    // This undoes the binding from SetUp before the controller is made, so set-up finds no Android
    // to talk to.
    HapticFeedbackController::ResetAndroidBinding();
    HapticFeedbackController& controller = Create(true, 2);
    controller.MakeHapticFeedback(1);
    // The accepted request starts the interval of 1 / 2 = 0.5 s although nothing can vibrate, so
    // the throttle works the same with and without Android.
    EXPECT_FLOAT_EQ(HapticFeedbackController::hapticTimer, 0.5f);
    controller.MakeHapticSequence(1.f, 4, 0);
    // One second of frames covers all four asks of the sequence, the last of them at 0.75 s.
    RunFrames(10, 0.1);
    EXPECT_TRUE(bridge->Calls().empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
