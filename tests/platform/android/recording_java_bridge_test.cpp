/*
 * Checks that RecordingJavaBridge writes calls down as exact text lines, gives configured answers
 * and releases its handles. The vibrator helpers open a session on a bridge and send pulses and
 * waveforms through it; the tests then compare the recorded calls, the releases and the error log
 * with what they expect. A session has to be opened before its handles are used, and records or
 * logs from set-up are cleared or left out before counting. Calls that fail inside "Java" are
 * recorded, while calls that do not fit their signature are stopped earlier and leave only a log
 * line.
 */
#include "platform/android/recording_java_bridge.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "tests/platform/android/vibrate_sequence.h"

namespace {

using platform::JavaArg;
using platform::JavaObject;
using platform::LogCapture;
using platform::LogLevel;
using platform::RecordingJavaBridge;
using Lines = std::vector<std::string>;

// ReadSdkInt produces this pair. The helpers read the level again before each pulse and waveform
// instead of keeping it, so the pair opens those sequences too.
const std::string kSdk1 = "findClass android.os.Build$VERSION";
const std::string kSdk2 = "getStatic android.os.Build$VERSION.SDK_INT I";
const std::string kGetVibrator =
    "call android.app.Activity.getSystemService(Ljava/lang/String;)Ljava/lang/Object; "
    "(\"vibrator\")";
const std::string kHasAmplitude = "call android.os.Vibrator.hasAmplitudeControl()Z";

// Joins the lists in the order given. An empty list adds nothing, which is how the level 25 row
// goes without effect set-up lines.
Lines Concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// One device set-up with the lines expected from each phase. The record is cleared between phases,
// so a list holds only the calls of its own phase.
struct PathCase {
    const char* name;
    int sdk;
    bool amplitudeControl;
    Lines open;      // after the common "currentActivity, getSystemService, SDK_INT"
    Lines pulse;     // Pulse(50 ms, amplitude 60)
    Lines waveform;  // Waveform([0, 20, 40], [0, 80, 160], repeat -1)
};

const Lines kOpen26 = {"findClass android.os.VibrationEffect",
                       "getStatic android.os.VibrationEffect.DEFAULT_AMPLITUDE I"};
// Both rows from level 26 up expect this same line, because Waveform checks only the API level and
// does not ask for amplitude control.
const std::string kEffectWaveform =
    "static android.os.VibrationEffect.createWaveform([J[II)Landroid/os/VibrationEffect; "
    "([0, 20, 40], [0, 80, 160], -1)";

// The number after # counts objects in the order they are handed out; class handles take none. The
// activity is 1 and the vibrator 2, so with amplitude control the pulse effect is 3 and the
// waveform effect 4. Without it the pulse makes no effect, and the waveform effect becomes 3. At
// level 25 the amplitude flag has no influence, since HasAmplitudeControl returns before asking
// for it.
const PathCase kPaths[] = {
    {"Api26WithAmplitude",
     26,
     true,
     kOpen26,
     {kSdk1, kSdk2, kHasAmplitude,
      "static android.os.VibrationEffect.createOneShot(JI)Landroid/os/VibrationEffect; (50, 60)",
      "call android.os.Vibrator.vibrate(Landroid/os/VibrationEffect;)V "
      "(android.os.VibrationEffect#3)"},
     {kSdk1, kSdk2, kEffectWaveform,
      "call android.os.Vibrator.vibrate(Landroid/os/VibrationEffect;)V "
      "(android.os.VibrationEffect#4)"}},
    {"Api30WithoutAmplitude",
     30,
     false,
     kOpen26,
     {kSdk1, kSdk2, kHasAmplitude, "call android.os.Vibrator.vibrate(J)V (50)"},
     {kSdk1, kSdk2, kEffectWaveform,
      "call android.os.Vibrator.vibrate(Landroid/os/VibrationEffect;)V "
      "(android.os.VibrationEffect#3)"}},
    {"Api25",
     25,
     true,
     {},
     {kSdk1, kSdk2, "call android.os.Vibrator.vibrate(J)V (50)"},
     {kSdk1, kSdk2, "call android.os.Vibrator.vibrate([JI)V ([0, 20, 40], -1)"}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PathCase. Failures then show the case name instead of raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class VibratorPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(VibratorPaths, RecordsTheExactCallSequenceAndReleasesEveryHandle) {
    const PathCase& c = GetParam();
    LogCapture log;
    RecordingJavaBridge bridge;
    bridge.SetSdkInt(c.sdk);
    bridge.SetHasAmplitudeControl(c.amplitudeControl);
    {
        // The inner block ends the session's life while the bridge still exists, so its handles
        // have gone back by the time LiveHandles is read.
        auto session = testsupport::OpenVibrator(bridge);
        EXPECT_EQ(bridge.Calls(),
                  Concat({{"currentActivity", kGetVibrator, kSdk1, kSdk2}, c.open}));
        // Android defines DEFAULT_AMPLITUDE as -1. Below level 26 the field is not read and the
        // session keeps its initial 0.
        EXPECT_EQ(session.defaultAmplitude, c.sdk >= 26 ? -1 : 0);

        bridge.ClearCalls();
        EXPECT_TRUE(testsupport::Pulse(bridge, session, 50, 60));
        EXPECT_EQ(bridge.Calls(), c.pulse);

        bridge.ClearCalls();
        const std::int64_t timings[] = {0, 20, 40};
        const std::int32_t amplitudes[] = {0, 80, 160};
        EXPECT_TRUE(testsupport::Waveform(bridge, session, timings, amplitudes, -1));
        EXPECT_EQ(bridge.Calls(), c.waveform);
    }
    // Covers the temporaries as well: the version class from each level read and the effect
    // objects made by Pulse and Waveform.
    EXPECT_EQ(bridge.LiveHandles(), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

INSTANTIATE_TEST_SUITE_P(RecordingJavaBridge, VibratorPaths, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// The log is declared first, so it is built before the bridge and destroyed after it, and captures
// for the bridge's whole life.
class RecordingJavaBridgeTest : public ::testing::Test {
protected:
    LogCapture log;
    RecordingJavaBridge bridge;
};

TEST_F(RecordingJavaBridgeTest, ConfiguredAnswersAreReturned) {
    auto session = testsupport::OpenVibrator(bridge);
    bridge.SetHasVibrator(false);
    // The call answers an optional, so comparing with false also proves that it succeeded; a
    // failed call would give nullopt.
    EXPECT_EQ(bridge.CallBooleanMethod(session.vibrator, "hasVibrator", "()Z"), false);
    bridge.SetHasVibrator(true);
    EXPECT_EQ(bridge.CallBooleanMethod(session.vibrator, "hasVibrator", "()Z"), true);
    bridge.SetHasAmplitudeControl(false);
    EXPECT_EQ(bridge.CallBooleanMethod(session.vibrator, "hasAmplitudeControl", "()Z"), false);
    // A new level applies to a bridge already in use, because ReadSdkInt looks the field up again.
    bridge.SetSdkInt(33);
    EXPECT_EQ(testsupport::ReadSdkInt(bridge), 33);
    bridge.SetStaticInt("com.example.Tuning", "LEVEL", 7);
    // Setting a static int also makes its class known, so FindClass can find it without further
    // set-up.
    EXPECT_EQ(bridge.GetStaticIntField(bridge.FindClass("com.example.Tuning"), "LEVEL"), 7);
    bridge.AddMethod("android.os.Vibrator", "getId", "()I", false, 42);
    EXPECT_EQ(bridge.CallIntMethod(session.vibrator, "getId", "()I"), 42);
    EXPECT_TRUE(bridge.CallVoidMethod(session.vibrator, "cancel", "()V"));
    EXPECT_EQ(bridge.Calls().back(), "call android.os.Vibrator.cancel()V");
}

TEST_F(RecordingJavaBridgeTest, MembersNewerThanTheApiLevelFailLikeOnADevice) {
    // Must come before OpenVibrator, which picks its path from the level it reads.
    bridge.SetSdkInt(25);
    auto session = testsupport::OpenVibrator(bridge);
    log.Clear();

    EXPECT_TRUE(bridge.FindClass("android.os.VibrationEffect").IsNull());
    EXPECT_EQ(bridge.CallBooleanMethod(session.vibrator, "hasAmplitudeControl", "()Z"),
              std::nullopt);
    // A null object fits the VibrationEffect parameter, so this passes the signature check and
    // fails only because the overload is newer than level 25.
    EXPECT_FALSE(bridge.CallVoidMethod(session.vibrator, "vibrate",
                                       "(Landroid/os/VibrationEffect;)V", {JavaObject{}}));
    EXPECT_EQ(log.CountContaining("android: findClass android.os.VibrationEffect: "
                                  "java.lang.ClassNotFoundException: android.os.VibrationEffect"),
              1);
    EXPECT_EQ(log.CountContaining("android: android.os.Vibrator.hasAmplitudeControl()Z: "
                                  "java.lang.NoSuchMethodError"),
              1);
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
    // They reached "Java", so they are recorded.
    EXPECT_EQ(bridge.Calls().back(),
              "call android.os.Vibrator.vibrate(Landroid/os/VibrationEffect;)V (null)");
}

TEST_F(RecordingJavaBridgeTest, UnknownMembersAndThrownExceptionsAnswerFailureAndAreLogged) {
    auto session = testsupport::OpenVibrator(bridge);
    auto version = bridge.FindClass("android.os.Build$VERSION");
    // Starts the count afresh. The five errors expected at the end are two missing fields, two
    // methods not found and one thrown exception; the calls that succeed add none.
    log.Clear();

    EXPECT_EQ(bridge.GetStaticIntField(version, "SDK"), std::nullopt);
    EXPECT_TRUE(bridge.GetStaticObjectField(version, "CODENAME", "Ljava/lang/String;").IsNull());
    EXPECT_FALSE(bridge.CallVoidMethod(session.vibrator, "buzz", "()V"));
    // An instance method called as static is not found either.
    EXPECT_TRUE(bridge
                    .CallStaticObjectMethod(version, "getSystemService",
                                            "(Ljava/lang/String;)Ljava/lang/Object;", {"x"})
                    .IsNull());

    // The exception is set by class and method name, without a signature. Other methods of the
    // class are not affected, as the cancel call below shows.
    bridge.SetThrows("android.os.Vibrator", "vibrate",
                     "java.lang.SecurityException: Requires VIBRATE permission");
    EXPECT_FALSE(bridge.CallVoidMethod(session.vibrator, "vibrate", "(J)V", {50L}));
    EXPECT_EQ(log.CountContaining("android: android.os.Vibrator.vibrate(J)V: "
                                  "java.lang.SecurityException: Requires VIBRATE permission"),
              1);
    EXPECT_TRUE(bridge.CallVoidMethod(session.vibrator, "cancel", "()V"));
    bridge.SetThrows("android.os.Vibrator", "vibrate", "");
    // The L suffix makes the argument a Java long. A plain 50 would be an int and would be
    // rejected for (J)V.
    EXPECT_TRUE(bridge.CallVoidMethod(session.vibrator, "vibrate", "(J)V", {50L}));
    EXPECT_EQ(log.Count(LogLevel::Error), 5);
}

// Calls whose arguments do not fit the signature never reach Java: with JNI they would be
// undefined behaviour.
struct RejectedCase {
    const char* name;
    // Answers true when the call got through. The lambdas turn the different results (bool, object
    // handle, optional) into that one answer, so the test can expect false for all rows.
    std::function<bool(RecordingJavaBridge&, const testsupport::VibratorSession&)> call;
    const char* logged;
};

const RejectedCase kRejected[] = {
    {"IntForLong",
     [](auto& b, auto& s) { return b.CallVoidMethod(s.vibrator, "vibrate", "(J)V", {50}); },
     "android: android.os.Vibrator.vibrate(J)V: argument 1 is a int, the signature wants J"},
    {"TooFewArguments",
     [](auto& b, auto& s) {
         // The signature lists a duration and an amplitude, but only the duration is passed.
         return b.CallStaticObjectMethod(s.effectClass, "createOneShot",
                                         "(JI)Landroid/os/VibrationEffect;", {50L})
                    .IsNull() == false;
     },
     "createOneShot(JI)Landroid/os/VibrationEffect;: signature takes 2 arguments, 1 given"},
    {"TooManyArguments",
     [](auto& b, auto& s) { return b.CallVoidMethod(s.vibrator, "cancel", "()V", {1}); },
     "signature takes 0 arguments, 1 given"},
    {"WrongReturnKind",
     [](auto& b, auto& s) { return b.CallIntMethod(s.vibrator, "hasVibrator", "()Z").has_value(); },
     "signature returns Z, the call expects int"},
    {"MalformedSignature",
     [](auto& b, auto& s) { return b.CallVoidMethod(s.vibrator, "vibrate", "J)V", {50L}); },
     "malformed signature"},
    {"UnterminatedClassType",
     [](auto& b, auto& s) {
         // The class type lacks its closing semicolon, so the signature cannot be parsed and the
         // argument is not compared with it.
         return b.CallVoidMethod(s.vibrator, "vibrate", "(Landroid/os/VibrationEffect)V",
                                 {s.activity});
     },
     "malformed signature"},
    {"NullReceiver", [](auto& b, auto&) { return b.CallVoidMethod(JavaObject{}, "cancel", "()V"); },
     "android: cancel()V: called on a null object"},
    {"NullClass",
     [](auto& b, auto&) {
         return b.GetStaticIntField(platform::JavaClass{}, "SDK_INT").has_value();
     },
     "null class"},
    {"SlashedClassName",
     [](auto& b, auto&) { return !b.FindClass("android/os/Vibrator").IsNull(); },
     "android: findClass android/os/Vibrator: not a dotted class name"},
    {"StringWithNul",
     [](auto& b, auto& s) {
         // The explicit length 9 counts "vib", the NUL and "rator" (3 + 1 + 5). Without it the
         // view would end at the NUL and pass just "vib".
         return !b.GetSystemService(s.activity, std::string_view("vib\0rator", 9)).IsNull();
     },
     "argument 1 contains a NUL character"},
};

void PrintTo(const RejectedCase& c, std::ostream* os) {
    *os << c.name;
}

class RejectedCalls : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedCalls, FailWithALogLineAndAreNotRecorded) {
    RecordingJavaBridge bridge;
    auto session = testsupport::OpenVibrator(bridge);
    // Created after the session is open, so the single error expected below can only come from the
    // rejected call.
    LogCapture log;
    // Opening the session has already recorded calls, so the test compares sizes instead of
    // expecting an empty record.
    const std::size_t before = bridge.Calls().size();

    EXPECT_FALSE(GetParam().call(bridge, session));
    EXPECT_EQ(bridge.Calls().size(), before);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(log.CountContaining(GetParam().logged), 1) << log.entries().front().message;
}

INSTANTIATE_TEST_SUITE_P(RecordingJavaBridge, RejectedCalls, ::testing::ValuesIn(kRejected),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordingJavaBridgeTest, HandlesAreReleasedOnceWhenDroppedReassignedOrReleased) {
    {
        auto version = bridge.FindClass("android.os.Build$VERSION");
        auto moved = std::move(version);
        // Moving hands the handle over and leaves the source null. With one owner left, the end of
        // the block releases it once, and the move itself releases nothing.
        EXPECT_TRUE(version.IsNull());
        EXPECT_EQ(moved.Name(), "android.os.Build$VERSION");
        EXPECT_TRUE(bridge.Releases().empty());
    }
    EXPECT_EQ(bridge.Releases(), Lines{"class android.os.Build$VERSION"});

    JavaObject activity = bridge.CurrentActivity();
    activity = bridge.CurrentActivity();  // the first handle goes back
    EXPECT_EQ(bridge.Releases().back(), "android.app.Activity#1");
    activity.Release();
    activity.Release();
    // The three are the class, the first activity and the second activity. The repeated Release
    // finds a null handle and adds nothing.
    EXPECT_EQ(bridge.Releases().size(), 3u);
    EXPECT_EQ(bridge.LiveHandles(), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(RecordingJavaBridgeTest, HandlesOfAnotherBridgeAreRejected) {
    RecordingJavaBridge other;
    // Declared after its bridge, so this handle is destroyed first and goes back to a bridge that
    // still exists.
    auto foreign = other.CurrentActivity();
    auto vibrator = bridge.GetSystemService(bridge.CurrentActivity(), "vibrator");
    bridge.ClearCalls();

    // The foreign handle is tried as the receiver here and as an argument in the next call. Both
    // are stopped before recording, which is why the record stays empty.
    EXPECT_TRUE(bridge.GetSystemService(foreign, "vibrator").IsNull());
    EXPECT_FALSE(
        bridge.CallVoidMethod(vibrator, "vibrate", "(Landroid/os/VibrationEffect;)V", {foreign}));
    EXPECT_TRUE(bridge.Calls().empty());
    EXPECT_EQ(log.CountContaining("of another bridge"), 2);
}

// The parameter part comes from the C++ argument types and the return type is appended as given. A
// 64-bit value gives J, an int gives I, spans of them give [J and [I, text gives String, and a
// null object gives plain Object.
TEST(JavaSignature, FollowsTheArgumentKinds) {
    const std::int64_t timings[] = {0, 20};
    const std::int32_t amplitudes[] = {0, 80};
    const char* effect = "Landroid/os/VibrationEffect;";
    EXPECT_EQ(platform::JavaSignature({50L, 60}, effect), "(JI)Landroid/os/VibrationEffect;");
    EXPECT_EQ(platform::JavaSignature({timings, amplitudes, -1}, effect),
              "([J[II)Landroid/os/VibrationEffect;");
    EXPECT_EQ(platform::JavaSignature({"vibrator", JavaObject{}}, "V"),
              "(Ljava/lang/String;Ljava/lang/Object;)V");
    EXPECT_EQ(platform::JavaSignature({}, "Z"), "()Z");
}

TEST(RecordingJavaBridgeActivity, StaticActivityFieldAndMissingActivityOrService) {
    LogCapture log;
    RecordingJavaBridge bridge("org.example.GameActivity");
    bridge.SetStaticActivityField("org.example.Player", "currentActivity",
                                  "Lorg/example/GameActivity;");
    auto player = bridge.FindClass("org.example.Player");
    auto activity =
        bridge.GetStaticObjectField(player, "currentActivity", "Lorg/example/GameActivity;");
    // Stops the test here on failure, because the service lookups below need a real activity as
    // their receiver.
    ASSERT_FALSE(activity.IsNull());
    EXPECT_FALSE(bridge.GetSystemService(activity, "vibrator").IsNull());
    // An unknown service is Java null: not an error.
    EXPECT_TRUE(bridge.GetSystemService(activity, "telepathy").IsNull());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);

    RecordingJavaBridge headless("");
    EXPECT_TRUE(headless.CurrentActivity().IsNull());
    auto session = testsupport::OpenVibrator(headless);
    EXPECT_TRUE(session.vibrator.IsNull());
    // Reading the level needs no activity, so the helpers carry on with null handles. The three
    // errors are getSystemService on the null activity, then hasAmplitudeControl and vibrate(J)V
    // on the null vibrator; the failed amplitude query counts as false and leads Pulse to the old
    // call.
    EXPECT_FALSE(testsupport::Pulse(headless, session, 25, 50));
    EXPECT_EQ(log.CountContaining("called on a null object"), 3);
}

}  // namespace
