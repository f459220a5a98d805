#pragma once
// RecordingJavaBridge: a desktop stand-in for the Android runtime behind JavaBridge. It
// knows the few Android members the vibrator code uses (with the API level that introduced
// each), answers what a test configured, and records every call that reaches "Java" as one
// readable line, so tests can compare exact call sequences:
//
//   findClass android.os.Build$VERSION
//   getStatic android.os.Build$VERSION.SDK_INT I
//   currentActivity
//   call android.app.Activity.getSystemService(Ljava/lang/String;)Ljava/lang/Object; ("vibrator")
//   static android.os.VibrationEffect.createOneShot(JI)Landroid/os/VibrationEffect; (50, 60)
//   call android.os.Vibrator.vibrate(Landroid/os/VibrationEffect;)V (android.os.VibrationEffect#3)
//
// Objects are labelled "<class>#<n>": the activity is #1, the vibrator service #2, and each
// object a call returns gets the next number. Unknown classes, fields and methods, and
// members above the configured API level, fail as they would on a device
// (ClassNotFoundException, NoSuchFieldError, NoSuchMethodError): logged, recorded, failure
// value. Calls rejected before reaching Java (signature mismatch, null receiver) are not
// recorded.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/android/java_bridge.h"

namespace platform {

class RecordingJavaBridge final : public JavaBridge {
public:
    // API level at which android.os.VibrationEffect and the amplitude members appear.
    static constexpr std::int32_t kEffectsSdk = 26;

    // `activityClass` is the class of the current activity; empty means there is none.
    explicit RecordingJavaBridge(std::string activityClass = "android.app.Activity");
    ~RecordingJavaBridge() override = default;

    // android.os.Build$VERSION.SDK_INT (default 26). Members newer than the level vanish.
    void SetSdkInt(std::int32_t level);
    // Answer of Vibrator.hasAmplitudeControl() (default true).
    void SetHasAmplitudeControl(bool value) { m_hasAmplitudeControl = value; }
    // Answer of Vibrator.hasVibrator() (default true).
    void SetHasVibrator(bool value) { m_hasVibrator = value; }

    // Declares (or changes) a static int field; its class is declared with it.
    void SetStaticInt(const std::string& cls, const std::string& field, std::int32_t value);
    // Declares a static object field of `signature` whose value is the current activity
    // (as an engine's player class holds it).
    void SetStaticActivityField(const std::string& cls, const std::string& field,
                                const std::string& signature);
    // Declares a method. Int and boolean methods answer `answer` (boolean: non-zero);
    // object methods answer a new object of their declared return class.
    void AddMethod(const std::string& cls, const std::string& method, const std::string& signature,
                   bool isStatic, std::int32_t answer = 0);
    // From now on every call of `cls.method` (any signature) throws `exception`, e.g.
    // "java.lang.SecurityException: Requires VIBRATE permission". An empty text stops it.
    void SetThrows(const std::string& cls, const std::string& method, std::string exception);

    // Every call that reached Java, in order.
    [[nodiscard]] const std::vector<std::string>& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    // Labels of released handles in order: "class android.os.Build$VERSION",
    // "android.os.VibrationEffect#3".
    [[nodiscard]] const std::vector<std::string>& Releases() const { return m_releases; }
    // Handles made by this bridge and not yet released.
    [[nodiscard]] std::size_t LiveHandles() const { return m_handles.size(); }

protected:
    JavaClass DoFindClass(std::string_view dottedName) override;
    std::optional<std::int32_t> DoGetStaticIntField(const JavaClass& cls,
                                                    std::string_view field) override;
    CallResult DoGetStaticObjectField(const JavaClass& cls, std::string_view field,
                                      std::string_view signature) override;
    CallResult DoCall(const MethodCall& call) override;
    JavaObject DoCurrentActivity() override;
    void DoRelease(std::uintptr_t ref) override;
    std::string ClassNameOf(const JavaObject& object) override;

private:
    struct Method {
        bool isStatic = false;
        std::int32_t minSdk = 0;
        std::int32_t answer = 0;
        enum class Special {
            None,
            HasAmplitudeControl,
            HasVibrator,
            SystemService
        } special = Special::None;
    };
    struct Handle {
        bool isClass = false;
        std::string className;  // class handles
        int objectId = 0;       // object handles
    };

    void DeclareClass(const std::string& cls, std::int32_t minSdk);
    bool ClassExists(const std::string& cls) const;
    JavaObject NewHandle(int objectId);
    int NewObject(const std::string& cls);
    std::string Label(int objectId) const;
    std::string ArgText(const JavaArg& arg) const;
    const Handle* Find(const JavaHandle& h) const;
    void Fail(std::string_view call, std::string_view exception);

    std::int32_t m_sdkInt = 26;
    bool m_hasAmplitudeControl = true;
    bool m_hasVibrator = true;
    std::map<std::string, std::int32_t> m_classes;        // name -> first API level
    std::map<std::string, std::int32_t> m_staticInts;     // "cls.field"
    std::map<std::string, std::string> m_activityFields;  // "cls.field" -> signature
    std::map<std::string, Method> m_methods;              // "cls.method(sig)ret"
    std::map<std::string, std::string> m_throws;          // "cls.method" -> exception
    std::map<std::string, int> m_services;                // name -> object id
    std::vector<std::string> m_objectClasses;             // id - 1 -> class
    int m_activityId = 0;
    std::map<std::uintptr_t, Handle> m_handles;
    std::uintptr_t m_nextRef = 1;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_releases;
};

}  // namespace platform
