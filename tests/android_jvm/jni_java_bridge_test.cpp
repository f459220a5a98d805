// JniJavaBridge against an embedded JVM whose classpath holds stand-ins for the Android
// classes the vibrator code uses. The stand-ins log every call they receive into
// shuriken.stub.CallLog, which these tests read back with plain JNI.
#include "platform/android/jni_java_bridge.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "haptics/haptic_feedback_controller.h"
#include "platform/log/log.h"
#include "platform/scene/world.h"
#include "tests/platform/android/vibrate_sequence.h"

namespace {

using platform::JavaArg;
using platform::JavaObject;
using platform::JniJavaBridge;
using platform::LogCapture;
using platform::LogLevel;
using Lines = std::vector<std::string>;

// The process's one JVM, created on first use (not during test discovery). -Xcheck:jni
// makes the VM abort on JNI misuse such as a call with an exception pending.
JNIEnv* Jvm() {
    // A failed creation is kept as well: later calls return the same null without trying again. A
    // JNIEnv belongs to the thread that created it, so the tests must all run on the thread that
    // called this first.
    static JNIEnv* env = [] {
        // The options hold raw pointers into these two strings, so both must live until
        // JNI_CreateJavaVM returns.
        std::string classPath = std::string("-Djava.class.path=") + SC_ANDROID_STUBS_JAR;
        std::string checkJni = "-Xcheck:jni";
        JavaVMOption options[2];
        options[0].optionString = classPath.data();
        options[0].extraInfo = nullptr;
        options[1].optionString = checkJni.data();
        options[1].extraInfo = nullptr;
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        // An option the VM does not know then makes creation fail, instead of being dropped and
        // leaving the tests to run without the JNI checks.
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* vm = nullptr;
        void* e = nullptr;
        // The cast gives both returns the same type, which the lambda's deduced return type needs.
        if (JNI_CreateJavaVM(&vm, &e, &args) != JNI_OK) return static_cast<JNIEnv*>(nullptr);
        return static_cast<JNIEnv*>(e);
    }();
    return env;
}

// Plain-JNI helpers for the test's own set-up. Each step is checked so that -Xcheck:jni
// warnings can only come from the bridge.
void Check(JNIEnv* env, const char* what) {
    // ADD_FAILURE marks the test as failed but does not stop it, so the helpers below carry on
    // after a failed step.
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe();  // prints and clears
    ADD_FAILURE() << "Java exception in test set-up: " << what;
}

// Returns a local reference that the caller must delete. Plain JNI takes names with slashes, while
// the bridge is given them with dots.
jclass Class(JNIEnv* env, const char* name) {
    jclass c = env->FindClass(name);
    Check(env, name);
    return c;
}

// The signature (IZZ)V means an int and two booleans, returning nothing. The variadic call cannot
// check its arguments, so their order and casts have to match that string.
void ConfigureDevice(JNIEnv* env, int sdk, bool amplitudeControl, bool hasVibrator) {
    jclass device = Class(env, "shuriken/stub/Device");
    jmethodID configure = env->GetStaticMethodID(device, "configure", "(IZZ)V");
    Check(env, "Device.configure");
    env->CallStaticVoidMethod(device, configure, static_cast<jint>(sdk),
                              static_cast<jboolean>(amplitudeControl),
                              static_cast<jboolean>(hasVibrator));
    Check(env, "Device.configure");
    env->DeleteLocalRef(device);
}

// A null message stores null in the static field, which ends the failure set by an earlier call.
void SetVibratorFailure(JNIEnv* env, const char* message) {
    jclass vibrator = Class(env, "android/os/Vibrator");
    jfieldID failure = env->GetStaticFieldID(vibrator, "failure", "Ljava/lang/String;");
    Check(env, "Vibrator.failure");
    jstring text = message ? env->NewStringUTF(message) : nullptr;
    Check(env, "NewStringUTF");
    env->SetStaticObjectField(vibrator, failure, text);
    if (text) env->DeleteLocalRef(text);
    env->DeleteLocalRef(vibrator);
}

Lines StubCalls(JNIEnv* env) {
    jclass log = Class(env, "shuriken/stub/CallLog");
    jmethodID dump = env->GetStaticMethodID(log, "dump", "()Ljava/lang/String;");
    Check(env, "CallLog.dump");
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(log, dump));
    Check(env, "CallLog.dump");
    // One entry per line of the dump. A trailing newline adds no empty entry, and an empty dump
    // gives an empty list, since getline then fails at its first read.
    Lines lines;
    if (text == nullptr) return lines;
    const char* chars = env->GetStringUTFChars(text, nullptr);
    Check(env, "GetStringUTFChars");
    std::istringstream in(chars ? chars : "");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The lines are copies by now, so the characters can be handed back; this must come before the
    // reference to their string is deleted.
    if (chars) env->ReleaseStringUTFChars(text, chars);
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(log);
    return lines;
}

void ClearStubCalls(JNIEnv* env) {
    jclass log = Class(env, "shuriken/stub/CallLog");
    jmethodID clear = env->GetStaticMethodID(log, "clear", "()V");
    Check(env, "CallLog.clear");
    env->CallStaticVoidMethod(log, clear);
    Check(env, "CallLog.clear");
    env->DeleteLocalRef(log);
}

// JNI looks constructors up under the name <init> with return type V. The caller owns the local
// reference returned.
jobject NewActivity(JNIEnv* env) {
    jclass cls = Class(env, "android/app/Activity");
    jmethodID init = env->GetMethodID(cls, "<init>", "()V");
    Check(env, "Activity.<init>");
    jobject activity = env->NewObject(cls, init);
    Check(env, "new Activity");
    env->DeleteLocalRef(cls);
    return activity;
}

// The static field keeps the activity reachable in Java, so the caller may delete its own local
// reference afterwards.
void SetPlayerActivity(JNIEnv* env, jobject activity) {
    jclass player = Class(env, "shuriken/stub/Player");
    jfieldID field = env->GetStaticFieldID(player, "currentActivity", "Landroid/app/Activity;");
    Check(env, "Player.currentActivity");
    env->SetStaticObjectField(player, field, activity);
    env->DeleteLocalRef(player);
}

// Collects what the JVM prints on stdout (where -Xcheck:jni reports misuse) while alive,
// then echoes it so nothing is lost.
class StdoutCapture {
public:
    StdoutCapture() {
        // Empties the buffer first, so text printed before the capture goes to the real stdout and
        // not into the file.
        std::fflush(stdout);
        m_file = std::tmpfile();
        m_saved = dup(1);
        // Redirects the descriptor itself, so output that does not pass through this program's
        // stdio buffer is caught too. If either the file or the saved descriptor could not be
        // made, stdout stays as it was.
        if (m_file != nullptr && m_saved >= 0) dup2(fileno(m_file), 1);
    }
    ~StdoutCapture() { Finish(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    // Works once: the first call restores stdout and reads the file, and later ones, such as the
    // destructor's after TearDown, find m_saved at -1 and return the stored text.
    std::string Finish() {
        if (m_saved < 0) return m_text;
        // Without this flush, text still in the buffer would miss the file and come out on the
        // restored stdout.
        std::fflush(stdout);
        dup2(m_saved, 1);
        close(m_saved);
        m_saved = -1;
        if (m_file != nullptr) {
            // The file and the redirected stdout share one offset, which stands at the end of what
            // was written, so reading has to go back to the start.
            std::rewind(m_file);
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, m_file)) > 0;)
                m_text.append(buf, n);
            std::fclose(m_file);
            m_file = nullptr;
        }
        // Must follow the dup2 that restores descriptor 1, or the echo would not reach the real
        // stdout.
        std::fwrite(m_text.data(), 1, m_text.size(), stdout);
        return m_text;
    }

private:
    std::FILE* m_file = nullptr;
    int m_saved = -1;
    std::string m_text;
};

// A fresh stand-in device and activity per test; the activity is also what the stub
// player class holds in its static field.
class JniBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(26, true); }

    // A failed ASSERT only leaves this function, so it may end with no bridge and no capture. The
    // capture starts last, which keeps output from the set-up out of the text TearDown searches.
    void Reset(int sdk, bool amplitudeControl) {
        env = Jvm();
        ASSERT_NE(env, nullptr) << "could not create the JVM with " << SC_ANDROID_STUBS_JAR;
        bridge.reset();
        ConfigureDevice(env, sdk, amplitudeControl, true);
        jobject activity = NewActivity(env);
        ASSERT_NE(activity, nullptr);
        SetPlayerActivity(env, activity);
        bridge = std::make_unique<JniJavaBridge>(env, activity);
        // The bridge outlives this local reference, so it has to hold the activity by a reference
        // of its own.
        env->DeleteLocalRef(activity);
        jvmOutput.emplace();
    }

    // Every test also checks that the bridge never misused JNI.
    void TearDown() override {
        // Empty when Reset stopped at a failed assertion; there is no output to judge then.
        if (!jvmOutput) return;
        std::string printed = jvmOutput->Finish();
        EXPECT_EQ(printed.find("WARNING in native method"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("JNI local refs"), std::string::npos) << printed;
    }

    // Members are destroyed in reverse order: stdout is restored first, then the bridge goes while
    // the log capture is still there to receive its messages.
    JNIEnv* env = nullptr;
    LogCapture log;
    std::unique_ptr<JniJavaBridge> bridge;
    std::optional<StdoutCapture> jvmOutput;
};

// One device and the exact stub log expected from it, so an extra, missing or reordered Java call
// fails the comparison.
struct DeviceCase {
    const char* name;
    int sdk;
    bool amplitudeControl;
    int defaultAmplitude;  // as read at set-up; 0 when not read
    Lines pulse;           // Pulse(50 ms, amplitude 60), after set-up
    Lines waveform;        // Waveform([0, 20, 40], [0, 80, 160], -1)
};

// GoogleTest finds this by argument-dependent lookup and shows the name, not the raw bytes of the
// struct, in its messages.
void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.name;
}

// The three rows cover three paths: an effect with amplitude, a plain duration when amplitude
// control is absent, and the calls without effects below 26. Without amplitude control the
// waveform still carries its amplitudes; at 25 it is the timings alone, even though
// amplitudeControl is true.
const DeviceCase kDevices[] = {
    {"Api26WithAmplitude",
     26,
     true,
     -1,
     {"Vibrator.hasAmplitudeControl()", "VibrationEffect.createOneShot(50, 60)",
      "Vibrator.vibrate(oneShot(50, 60))"},
     {"VibrationEffect.createWaveform([0, 20, 40], [0, 80, 160], -1)",
      "Vibrator.vibrate(waveform([0, 20, 40], [0, 80, 160], -1))"}},
    {"Api28WithoutAmplitude",
     28,
     false,
     -1,
     {"Vibrator.hasAmplitudeControl()", "Vibrator.vibrate(50)"},
     {"VibrationEffect.createWaveform([0, 20, 40], [0, 80, 160], -1)",
      "Vibrator.vibrate(waveform([0, 20, 40], [0, 80, 160], -1))"}},
    {"Api25", 25, true, 0, {"Vibrator.vibrate(50)"}, {"Vibrator.vibrate([0, 20, 40], -1)"}},
};

class JniDevices : public JniBridgeTest, public ::testing::WithParamInterface<DeviceCase> {
protected:
    // Replaces the base SetUp, so the device is configured once, from the parameter.
    void SetUp() override { Reset(GetParam().sdk, GetParam().amplitudeControl); }
};

TEST_P(JniDevices, VibratorSequenceReachesTheJavaClasses) {
    const DeviceCase& c = GetParam();
    auto session = testsupport::OpenVibrator(*bridge);
    ASSERT_FALSE(session.vibrator.IsNull());
    // The effect class must be found from 26 on and be null before: for the Api25 row 25 < 26
    // holds, so null is expected.
    EXPECT_EQ(session.effectClass.IsNull(), c.sdk < 26);
    EXPECT_EQ(session.defaultAmplitude, c.defaultAmplitude);
    EXPECT_EQ(StubCalls(env), Lines{"Activity.getSystemService(vibrator)"});

    ClearStubCalls(env);
    EXPECT_TRUE(testsupport::Pulse(*bridge, session, 50, 60));
    EXPECT_EQ(StubCalls(env), c.pulse);

    ClearStubCalls(env);
    // Both arrays run in step: 20 ms at amplitude 80, then 40 ms at 160. The -1 passed below means
    // no repeat.
    const std::int64_t timings[] = {0, 20, 40};
    const std::int32_t amplitudes[] = {0, 80, 160};
    EXPECT_TRUE(testsupport::Waveform(*bridge, session, timings, amplitudes, -1));
    EXPECT_EQ(StubCalls(env), c.waveform);

    ClearStubCalls(env);
    EXPECT_EQ(bridge->CallBooleanMethod(session.vibrator, "hasVibrator", "()Z"), true);
    EXPECT_TRUE(bridge->CallVoidMethod(session.vibrator, "cancel", "()V"));
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(StubCalls(env), (Lines{"Vibrator.hasVibrator()", "Vibrator.cancel()"}));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// The row's name becomes part of the test name, so it must be unique and made of plain letters and
// digits.
INSTANTIATE_TEST_SUITE_P(JniJavaBridge, JniDevices, ::testing::ValuesIn(kDevices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JniBridgeTest, AnswersComeFromJava) {
    // The activity as an engine's player class keeps it, and the one given at construction.
    auto player = bridge->FindClass("shuriken.stub.Player");
    auto fromField =
        bridge->GetStaticObjectField(player, "currentActivity", "Landroid/app/Activity;");
    ASSERT_FALSE(fromField.IsNull());
    auto vibrator = bridge->GetSystemService(fromField, "vibrator");
    EXPECT_FALSE(vibrator.IsNull());
    // An unknown service is an ordinary null and not an error, as the zero error count at the end
    // confirms. This call also uses the activity given at construction, where the one above used
    // the field's.
    EXPECT_TRUE(bridge->GetSystemService(bridge->CurrentActivity(), "telepathy").IsNull());
    EXPECT_EQ(StubCalls(env), (Lines{"Activity.getSystemService(vibrator)",
                                     "Activity.getSystemService(telepathy)"}));

    // The device changes after the vibrator was fetched, and the same object must now answer
    // false, so the answers have to come from Java at the time of the call.
    ConfigureDevice(env, 31, false, false);
    EXPECT_EQ(testsupport::ReadSdkInt(*bridge), 31);
    EXPECT_EQ(bridge->CallBooleanMethod(vibrator, "hasAmplitudeControl", "()Z"), false);
    EXPECT_EQ(bridge->CallBooleanMethod(vibrator, "hasVibrator", "()Z"), false);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(JniBridgeTest, JavaExceptionsAreLoggedClearedAndAnswerFailure) {
    auto session = testsupport::OpenVibrator(*bridge);

    // Amplitude 0 is refused by the device's effect factory.
    auto effect = bridge->CallStaticObjectMethod(session.effectClass, "createOneShot",
                                                 "(JI)Landroid/os/VibrationEffect;", {50L, 0});
    // The exception turns into a null object and one log line that names the class, method,
    // signature and Java message.
    EXPECT_TRUE(effect.IsNull());
    EXPECT_EQ(log.CountContaining(
                  "android: android.os.VibrationEffect.createOneShot(JI)Landroid/os/"
                  "VibrationEffect;: java.lang.IllegalArgumentException: amplitude must either"),
              1);

    SetVibratorFailure(env, "Requires VIBRATE permission");
    EXPECT_FALSE(bridge->CallVoidMethod(session.vibrator, "vibrate", "(J)V", {50L}));
    EXPECT_EQ(log.CountContaining("android: android.os.Vibrator.vibrate(J)V: "
                                  "java.lang.SecurityException: Requires VIBRATE permission"),
              1);
    // The failure is static in the Java class, so left in place it would also hit the calls below
    // and later tests.
    SetVibratorFailure(env, nullptr);

    // Cleared: the next calls work (with -Xcheck:jni a pending exception would abort).
    EXPECT_TRUE(testsupport::Pulse(*bridge, session, 25, 50));
    EXPECT_EQ(StubCalls(env).back(), "Vibrator.vibrate(oneShot(25, 50))");
    // One error for the refused amplitude and one for the missing permission; the successful pulse
    // adds none.
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST_F(JniBridgeTest, MissingClassesFieldsAndMethodsAreLoggedFailures) {
    auto session = testsupport::OpenVibrator(*bridge);
    auto version = bridge->FindClass("android.os.Build$VERSION");
    ASSERT_FALSE(version.IsNull());
    // Drops the calls made while opening the vibrator, so that the empty log checked below speaks
    // for the failed lookups alone.
    ClearStubCalls(env);

    EXPECT_TRUE(bridge->FindClass("android.os.NoSuchThing").IsNull());
    EXPECT_EQ(bridge->GetStaticIntField(version, "SDK"), std::nullopt);
    EXPECT_EQ(bridge->GetStaticIntField(session.effectClass, "DEFAULT_AMPLITUDE_X"), std::nullopt);
    // Fields are looked up by name and type together, so a known name asked for with another type
    // is a failure too.
    EXPECT_TRUE(bridge->GetStaticObjectField(version, "SDK_INT", "Ljava/lang/String;").IsNull());
    // A method that exists with another signature, and an instance method called as static.
    EXPECT_FALSE(bridge->CallVoidMethod(session.vibrator, "vibrate", "(I)V", {50}));
    EXPECT_TRUE(
        bridge->CallStaticObjectMethod(session.effectClass, "toString", "()Ljava/lang/String;")
            .IsNull());

    // The expected text stops at the package, so the test does not depend on which java.lang
    // exception the lookup raises.
    EXPECT_EQ(log.CountContaining("android: findClass android.os.NoSuchThing: java.lang."), 1);
    EXPECT_EQ(log.CountContaining("android: android.os.Build$VERSION.SDK: "
                                  "java.lang.NoSuchFieldError"),
              1);
    EXPECT_EQ(log.CountContaining("android: android.os.Vibrator.vibrate(I)V: "
                                  "java.lang.NoSuchMethodError"),
              1);
    // Six failed requests, one error each: a class, two int fields, an object field, a void method
    // and a static method.
    EXPECT_EQ(log.Count(LogLevel::Error), 6);
    EXPECT_TRUE(StubCalls(env).empty());

    // A call that works after six failures shows that none of them left an exception pending.
    EXPECT_TRUE(bridge->CallVoidMethod(session.vibrator, "cancel", "()V"));
}

TEST_F(JniBridgeTest, ArgumentsThatDoNotFitTheSignatureNeverReachJava) {
    auto session = testsupport::OpenVibrator(*bridge);
    ClearStubCalls(env);
    // An int where the method takes a long would make the VM read garbage.
    EXPECT_FALSE(bridge->CallVoidMethod(session.vibrator, "vibrate", "(J)V", {50}));
    // Here a single long stands where the signature asks for an array of longs; the next call has
    // no target object at all.
    EXPECT_FALSE(bridge->CallVoidMethod(session.vibrator, "vibrate", "([JI)V", {50L, -1}));
    EXPECT_FALSE(bridge->CallVoidMethod(JavaObject{}, "cancel", "()V"));
    EXPECT_TRUE(StubCalls(env).empty());
    // One error for each of the three refused calls.
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
}

TEST_F(JniBridgeTest, ManyCallsLeaveNoLocalReferencesBehind) {
    // The game's loop never returns to Java, so each call must free its own local
    // references; -Xcheck:jni reports a thread whose local references outgrow their
    // capacity (TearDown fails on that report).
    auto session = testsupport::OpenVibrator(*bridge);
    const std::int64_t timings[] = {0, 20, 40};
    const std::int32_t amplitudes[] = {0, 80, 160};
    // JNI promises room for only 16 local references, so even one left behind per round would far
    // outgrow that in 500 rounds.
    for (int i = 0; i < 500; ++i) {
        // ASSERT rather than EXPECT, so a broken bridge stops at the first round instead of
        // reporting the same failure hundreds of times.
        ASSERT_TRUE(testsupport::Pulse(*bridge, session, 10, 20));
        ASSERT_TRUE(testsupport::Waveform(*bridge, session, timings, amplitudes, -1));
        ASSERT_FALSE(bridge->GetSystemService(session.activity, "vibrator").IsNull());
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// The haptics controller over the JNI bridge: its signatures resolve against the Java
// classes, it finds the activity through the player class, and each level takes its path.
TEST_F(JniBridgeTest, HapticFeedbackControllerDrivesTheJavaVibrator) {
    struct Level {
        int sdk;
        bool amplitudeControl;
        Lines pulse;  // MakeHapticFeedback(1)
    };
    const Level levels[] = {
        {26, true, {"Vibrator.hasAmplitudeControl()", "VibrationEffect.createOneShot(50, 60)",
                    "Vibrator.vibrate(oneShot(50, 60))"}},
        {28, false, {"Vibrator.hasAmplitudeControl()", "Vibrator.vibrate(50)"}},
        {25, true, {"Vibrator.vibrate(50)"}},
    };
    for (const Level& level : levels) {
        // The rows share the same source lines, so the trace tells which sdk level a failure
        // belongs to.
        SCOPED_TRACE(level.sdk);
        ConfigureDevice(env, level.sdk, level.amplitudeControl, true);
        jobject activity = NewActivity(env);
        SetPlayerActivity(env, activity);
        env->DeleteLocalRef(activity);

        // A new world per level gives a new controller, which looks the device up again.
        platform::World world;
        // This bridge is given no activity, so the controller can reach one only through the
        // player field named here. The binding must be set before AddComponent, because the
        // vibrator has already been requested when that call returns.
        HapticFeedbackController::SetAndroidBinding({std::make_shared<JniJavaBridge>(env, nullptr),
                                                     "shuriken.stub.Player", "currentActivity",
                                                     "Landroid/app/Activity;"});
        auto& controller =
            world.CreateObject("-HapticFeedbackController").AddComponent<HapticFeedbackController>();
        EXPECT_EQ(StubCalls(env), Lines{"Activity.getSystemService(vibrator)"});
        ClearStubCalls(env);
        controller.MakeHapticFeedback(1);
        EXPECT_EQ(StubCalls(env), level.pulse);
        // The binding is static, so it would otherwise carry over into later tests.
        HapticFeedbackController::ResetAndroidBinding();
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// Stands outside the fixture because that one always supplies an activity; it also builds the
// bridge from the JavaVM instead of a JNIEnv.
TEST(JniJavaBridgeWithoutActivity, CurrentActivityIsNullAndCallsStillWork) {
    JNIEnv* env = Jvm();
    ASSERT_NE(env, nullptr);
    LogCapture log;
    JavaVM* vm = nullptr;
    ASSERT_EQ(env->GetJavaVM(&vm), JNI_OK);
    JniJavaBridge bridge(vm, nullptr);
    EXPECT_TRUE(bridge.CurrentActivity().IsNull());
    // Checks only that a number comes back, since its value depends on which device an earlier
    // test configured.
    EXPECT_EQ(testsupport::ReadSdkInt(bridge).has_value(), true);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
