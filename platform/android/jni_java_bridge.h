#pragma once
// JniJavaBridge: JavaBridge over a real Java VM through JNI — the Android runtime on a
// device, an embedded JVM in desktop tests. Handles are JNI global references; every
// local reference a call makes is freed before it returns (the game's main loop never
// returns to Java, so nothing else would free them).
//
// After each JNI step a pending Java exception is taken and cleared, logged as
// "android: <call>: <exception.toString()>", and the call answers its failure value.
// Calls must come from a thread attached to the VM (the game's main thread); a call from
// another thread fails with a log line rather than attaching it.
#include <jni.h>

#include <memory>

#include "platform/android/java_bridge.h"

namespace platform {

class JniJavaBridge final : public JavaBridge {
public:
    // `activity` (local or global reference, may be null) is the current activity; the
    // bridge keeps its own global reference to it.
    JniJavaBridge(JavaVM* vm, jobject activity);
    JniJavaBridge(JNIEnv* env, jobject activity);
    ~JniJavaBridge() override;

#ifdef __ANDROID__
    // The bridge for an SDL2 application: the JNI environment of the calling thread from
    // SDL_AndroidGetJNIEnv() and the activity from SDL_AndroidGetActivity(). Null (logged)
    // when SDL has neither.
    [[nodiscard]] static std::unique_ptr<JniJavaBridge> FromSdl();
#endif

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
    // The calling thread's environment, or null (logged with `call`) when not attached.
    JNIEnv* Env(std::string_view call);
    // Takes and clears a pending exception; logs it with `call` and answers true if there
    // was one.
    bool Failed(JNIEnv* env, std::string_view call);
    // Takes and clears a pending exception and answers its text, or empty when none.
    std::string TakeException(JNIEnv* env);
    // A global reference handle for `local` (deleted here); null handle for null.
    JavaObject Keep(JNIEnv* env, jobject local);
    jclass LoadWithActivityLoader(JNIEnv* env, std::string_view dottedName);

    JavaVM* m_vm = nullptr;
    jobject m_activity = nullptr;  // global reference
};

}  // namespace platform
