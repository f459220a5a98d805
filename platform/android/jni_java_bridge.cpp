/*
 * Carries out lookups, field reads and method calls on a Java VM through JNI. An operation first
 * gets the calling thread's environment from Env, then resolves names to JNI ids, makes the call
 * and checks for an exception before it uses the result. References travel through the handle
 * types as integers, and a reference handed to the caller is first promoted from local to global,
 * so it outlives the local frame it was made in. DoRelease is the other end of that path. The
 * shared state is the VM pointer and one global reference to the activity, both set in the
 * constructors.
 */
#include "platform/android/jni_java_bridge.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/log/log.h"

#ifdef __ANDROID__
#include <SDL.h>

#include "platform/android/sdl_java_bridge.h"
#endif

namespace platform {
namespace {

// DoCall hands the 64-bit and 32-bit argument arrays to JNI through reinterpret_cast, so the
// element sizes must match or the copies would read at the wrong stride.
static_assert(sizeof(jlong) == sizeof(std::int64_t) && sizeof(jint) == sizeof(std::int32_t));

void LogFailure(std::string_view call, std::string_view what) {
    std::string line = "android: ";
    line += call;
    line += ": ";
    line += what;
    LogErr(line);
}

// Frees every local reference made inside its scope.
class LocalFrame {
public:
    // The capacity is the number of local references the VM guarantees room for, not a hard limit.
    // PushLocalFrame answers 0 on success; on failure an OutOfMemoryError is pending, and m_ok
    // keeps the destructor from popping a frame that belongs to someone else.
    LocalFrame(JNIEnv* env, std::size_t capacity)
        : m_env(env), m_ok(env->PushLocalFrame(static_cast<jint>(capacity)) == 0) {}
    ~LocalFrame() {
        // Passing null means no reference is carried out of the frame, so a result must be made
        // global before the scope ends.
        if (m_ok) m_env->PopLocalFrame(nullptr);
    }
    // A copy would pop the same frame twice.
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
    [[nodiscard]] bool ok() const { return m_ok; }

private:
    JNIEnv* m_env;
    bool m_ok;
};

// Handles store a reference as an integer; this and AsRef convert without changing the reference
// count or kind.
jobject AsJobject(std::uintptr_t ref) {
    return reinterpret_cast<jobject>(ref);
}
std::uintptr_t AsRef(jobject o) {
    return reinterpret_cast<std::uintptr_t>(o);
}

}  // namespace

// m_vm has to be set before the body runs because Env reads it. On a thread that is not attached,
// m_activity stays null, and the bridge then works without an activity.
JniJavaBridge::JniJavaBridge(JavaVM* vm, jobject activity) : m_vm(vm) {
    JNIEnv* env = Env("JniJavaBridge");
    if (env != nullptr && activity != nullptr) m_activity = env->NewGlobalRef(activity);
}

// Keeps the VM rather than the environment: a JNIEnv is valid only on its own thread, while the VM
// pointer can be used from any of them.
JniJavaBridge::JniJavaBridge(JNIEnv* env, jobject activity) {
    if (env == nullptr) {
        LogFailure("JniJavaBridge", "no JNI environment");
        return;
    }
    if (env->GetJavaVM(&m_vm) != JNI_OK) {
        // Env takes a null m_vm as "no VM", so later operations fail with a log line instead of
        // using a half-set pointer.
        m_vm = nullptr;
        LogFailure("JniJavaBridge", "GetJavaVM failed");
        return;
    }
    if (activity != nullptr) m_activity = env->NewGlobalRef(activity);
}

JniJavaBridge::~JniJavaBridge() {
    if (m_activity == nullptr) return;
    // Without an environment the global reference cannot be deleted and stays alive in the VM.
    if (JNIEnv* env = Env("~JniJavaBridge")) env->DeleteGlobalRef(m_activity);
}

#ifdef __ANDROID__
std::unique_ptr<JniJavaBridge> JniJavaBridge::FromSdl() {
    auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
    if (env == nullptr) {
        LogFailure("FromSdl", std::string("no JNI environment: ") + SDL_GetError());
        return nullptr;
    }
    // A local reference that is ours to delete.
    auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
    if (activity == nullptr) {
        LogFailure("FromSdl", std::string("no activity: ") + SDL_GetError());
        return nullptr;
    }
    // The constructor makes its own global reference, so the local one can be deleted right after.
    auto bridge = std::make_unique<JniJavaBridge>(env, activity);
    env->DeleteLocalRef(activity);
    return bridge;
}

std::unique_ptr<JavaBridge> MakeSdlJavaBridge() { return JniJavaBridge::FromSdl(); }
#endif

JNIEnv* JniJavaBridge::Env(std::string_view call) {
    if (m_vm == nullptr) {
        LogFailure(call, "no Java VM");
        return nullptr;
    }
    void* env = nullptr;
    // GetEnv reports the state of the current thread and does not attach it, so the environment is
    // asked for anew in each operation.
    if (m_vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK || env == nullptr) {
        LogFailure(call, "thread not attached to the Java VM");
        return nullptr;
    }
    auto* jenv = static_cast<JNIEnv*>(env);
    // JNI calls are undefined with an exception pending; one left by other code is cleared.
    if (jenv->ExceptionCheck()) {
        // The old exception is logged as a warning and the operation goes ahead, so it is not
        // mistaken for a failure of the new call.
        std::string what = TakeException(jenv);
        LogWarn("android: exception left pending before " + std::string(call) + ": " + what);
    }
    return jenv;
}

// Asks the exception for its toString() text. The local references are deleted by hand because
// some callers, such as DoGetStaticIntField, have no LocalFrame.
std::string JniJavaBridge::TakeException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return {};
    jthrowable ex = env->ExceptionOccurred();
    // Must come before the lookups below, which JNI does not allow while an exception is pending.
    // The reference in ex stays valid after the clear.
    env->ExceptionClear();
    std::string text = "unknown exception";
    if (ex == nullptr) return text;
    jclass cls = env->GetObjectClass(ex);
    jmethodID toString =
        cls != nullptr ? env->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString != nullptr) {
        auto s = static_cast<jstring>(env->CallObjectMethod(ex, toString));
        // toString() can itself throw or answer null; the text then stays "unknown exception".
        if (!env->ExceptionCheck() && s != nullptr) {
            if (const char* chars = env->GetStringUTFChars(s, nullptr)) {
                text = chars;
                env->ReleaseStringUTFChars(s, chars);
            }
        }
        env->ExceptionClear();
        if (s != nullptr) env->DeleteLocalRef(s);
    }
    // Covers a failed GetMethodID, which leaves its own exception, so the caller gets back an
    // environment with nothing pending.
    env->ExceptionClear();
    if (cls != nullptr) env->DeleteLocalRef(cls);
    env->DeleteLocalRef(ex);
    return text;
}

// Several callers write "return Failed(env, call), X{}": the comma runs this for its logging and
// clearing, drops the bool and returns the empty value.
bool JniJavaBridge::Failed(JNIEnv* env, std::string_view call) {
    if (!env->ExceptionCheck()) return false;
    LogFailure(call, TakeException(env));
    return true;
}

// Uses up the local reference: afterwards the caller may compare it with null but not pass it to
// JNI. NewGlobalRef answers null when memory runs out, which callers detect as a null handle for a
// non-null local.
JavaObject JniJavaBridge::Keep(JNIEnv* env, jobject local) {
    if (local == nullptr) return {};
    jobject global = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    return MakeObject(AsRef(global));
}

std::string JniJavaBridge::ClassNameOf(const JavaObject& object) {
    JNIEnv* env = Env("getClass");
    if (env == nullptr || object.IsNull()) return "?";
    LocalFrame frame(env, 8);
    if (!frame.ok()) return TakeException(env), "?";
    jclass cls = env->GetObjectClass(AsJobject(RefOf(object)));
    // The class of a class object is java.lang.Class, and that is where getName has to be looked
    // up.
    jclass classClass = cls != nullptr ? env->GetObjectClass(cls) : nullptr;
    jmethodID getName = classClass != nullptr
                            ? env->GetMethodID(classClass, "getName", "()Ljava/lang/String;")
                            : nullptr;
    if (getName == nullptr) return TakeException(env), "?";
    auto name = static_cast<jstring>(env->CallObjectMethod(cls, getName));
    if (env->ExceptionCheck() || name == nullptr) return TakeException(env), "?";
    std::string text = "?";
    if (const char* chars = env->GetStringUTFChars(name, nullptr)) {
        text = chars;
        env->ReleaseStringUTFChars(name, chars);
    }
    // Clears what a failed GetStringUTFChars may have left; the text is then still "?".
    TakeException(env);
    return text;
}

// Does activity.getClass().getClassLoader().loadClass(name) step by step. It takes the dotted
// name, unlike FindClass, and answers null without logging, since DoFindClass reports the failure.
// Its local references are left to the frame opened there.
jclass JniJavaBridge::LoadWithActivityLoader(JNIEnv* env, std::string_view dottedName) {
    if (m_activity == nullptr) return nullptr;
    jclass activityClass = env->GetObjectClass(m_activity);
    jclass classClass = env->FindClass("java/lang/Class");
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    if (env->ExceptionCheck() || activityClass == nullptr || classClass == nullptr ||
        loaderClass == nullptr) {
        return TakeException(env), nullptr;
    }
    jmethodID getLoader =
        env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
    jmethodID loadClass =
        env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    if (getLoader == nullptr || loadClass == nullptr) return TakeException(env), nullptr;
    jobject loader = env->CallObjectMethod(activityClass, getLoader);
    // getClassLoader() may answer null for a class of the bootstrap loader, which counts as a
    // failure here.
    if (env->ExceptionCheck() || loader == nullptr) return TakeException(env), nullptr;
    jstring name = env->NewStringUTF(std::string(dottedName).c_str());
    if (name == nullptr) return TakeException(env), nullptr;
    auto cls = static_cast<jclass>(env->CallObjectMethod(loader, loadClass, name));
    if (env->ExceptionCheck()) return TakeException(env), nullptr;
    return cls;
}

JavaClass JniJavaBridge::DoFindClass(std::string_view dottedName) {
    std::string call = "findClass " + std::string(dottedName);
    JNIEnv* env = Env(call);
    if (env == nullptr) return {};
    LocalFrame frame(env, 16);
    if (!frame.ok()) return Failed(env, call), JavaClass{};

    std::string internal(dottedName);
    // FindClass wants slashes: "android.os.Build$VERSION" becomes "android/os/Build$VERSION". The
    // dollar sign of a nested class stays.
    for (char& c : internal) {
        if (c == '.') c = '/';
    }
    jclass cls = env->FindClass(internal.c_str());
    if (cls == nullptr || env->ExceptionCheck()) {
        // FindClass on a thread started from native code sees only the system loader;
        // the application's classes are reachable through the activity's loader.
        std::string first = TakeException(env);
        // The first exception was taken above because this makes JNI calls of its own. If both
        // attempts fail, the text of the first is the one logged.
        cls = LoadWithActivityLoader(env, dottedName);
        if (cls == nullptr) {
            LogFailure(call, first.empty() ? "class not found" : first);
            return {};
        }
    }
    // The class reference is local to the frame and would die on return.
    jobject global = env->NewGlobalRef(cls);
    if (global == nullptr) return Failed(env, call), JavaClass{};
    return MakeClass(AsRef(global), std::string(dottedName));
}

std::optional<std::int32_t> JniJavaBridge::DoGetStaticIntField(const JavaClass& cls,
                                                               std::string_view field) {
    std::string call = cls.Name() + "." + std::string(field);
    JNIEnv* env = Env(call);
    if (env == nullptr) return std::nullopt;
    auto c = static_cast<jclass>(AsJobject(RefOf(cls)));
    // The std::string copy supplies the terminating zero that a string_view does not promise. The
    // lookup can also run the class's static initializer, so its exceptions surface here too.
    jfieldID id = env->GetStaticFieldID(c, std::string(field).c_str(), "I");
    if (Failed(env, call) || id == nullptr) return std::nullopt;
    jint value = env->GetStaticIntField(c, id);
    if (Failed(env, call)) return std::nullopt;
    return value;
}

JavaBridge::CallResult JniJavaBridge::DoGetStaticObjectField(const JavaClass& cls,
                                                             std::string_view field,
                                                             std::string_view signature) {
    std::string call = cls.Name() + "." + std::string(field);
    JNIEnv* env = Env(call);
    if (env == nullptr) return {};
    auto c = static_cast<jclass>(AsJobject(RefOf(cls)));
    jfieldID id =
        env->GetStaticFieldID(c, std::string(field).c_str(), std::string(signature).c_str());
    if (Failed(env, call) || id == nullptr) return {};
    jobject value = env->GetStaticObjectField(c, id);
    if (Failed(env, call)) return {};
    CallResult r;
    r.object = Keep(env, value);
    // A field that holds Java null is a success with a null object. Only a non-null value whose
    // global reference could not be made counts as a failure.
    r.ok = value == nullptr || !r.object.IsNull();
    // Failed logs a pending exception itself; the second message is for a failure that left none,
    // so one line comes out either way.
    if (!r.ok && !Failed(env, call)) LogFailure(call, "NewGlobalRef failed");
    return r;
}

JavaBridge::CallResult JniJavaBridge::DoCall(const MethodCall& call) {
    JNIEnv* env = Env(call.method);
    if (env == nullptr) return {};
    auto fail = [&]() -> CallResult {
        // Take the exception first: describing the call makes JNI calls of its own.
        std::string what = TakeException(env);
        LogFailure(Describe(call), what.empty() ? "JNI call failed" : what);
        return {};
    };

    // Reserves one slot per argument, since arrays and strings each create a local reference, plus
    // 16 for the rest: three arguments ask for 19.
    LocalFrame frame(env, 16 + call.args.size());
    if (!frame.ok()) return fail();

    const bool isStatic = call.cls != nullptr;
    jobject target = isStatic ? nullptr : AsJobject(RefOf(*call.target));
    // An instance method is looked up from the receiver's runtime class, which also finds
    // inherited methods.
    jclass cls =
        isStatic ? static_cast<jclass>(AsJobject(RefOf(*call.cls))) : env->GetObjectClass(target);
    if (cls == nullptr) return fail();

    const std::string method(call.method);
    const std::string signature(call.signature);
    jmethodID id = isStatic ? env->GetStaticMethodID(cls, method.c_str(), signature.c_str())
                            : env->GetMethodID(cls, method.c_str(), signature.c_str());
    if (id == nullptr || env->ExceptionCheck()) return fail();

    // A jvalue is an untagged union: the member written below has to fit the parameter type in the
    // signature, because the VM reads it by that type.
    std::vector<jvalue> values(call.args.size());
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        const JavaArg& a = call.args[i];
        switch (a.kind()) {
            case JavaArg::Kind::Long:
                values[i].j = a.AsLong();
                break;
            case JavaArg::Kind::Int:
                values[i].i = a.AsInt();
                break;
            case JavaArg::Kind::LongArray: {
                auto data = a.AsLongArray();
                // jsize is a signed 32-bit count, so a longer array would be cut by the cast. No
                // exception is pending here, hence the direct log line and return.
                if (data.size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) {
                    LogFailure(Describe(call), "array too long");
                    return {};
                }
                auto n = static_cast<jsize>(data.size());
                jlongArray arr = env->NewLongArray(n);
                if (arr == nullptr) return fail();
                // Copies the elements into the Java array; changes the Java method makes to it do
                // not come back to the caller's data.
                env->SetLongArrayRegion(arr, 0, n, reinterpret_cast<const jlong*>(data.data()));
                if (env->ExceptionCheck()) return fail();
                values[i].l = arr;
                break;
            }
            case JavaArg::Kind::IntArray: {
                auto data = a.AsIntArray();
                if (data.size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) {
                    LogFailure(Describe(call), "array too long");
                    return {};
                }
                auto n = static_cast<jsize>(data.size());
                jintArray arr = env->NewIntArray(n);
                if (arr == nullptr) return fail();
                env->SetIntArrayRegion(arr, 0, n, reinterpret_cast<const jint*>(data.data()));
                if (env->ExceptionCheck()) return fail();
                values[i].l = arr;
                break;
            }
            case JavaArg::Kind::Object:
                // Passes the reference the handle already holds; the handle keeps ownership.
                values[i].l = AsJobject(RefOf(a.AsObject()));
                break;
            case JavaArg::Kind::String: {
                jstring s = env->NewStringUTF(std::string(a.AsString()).c_str());
                if (s == nullptr) return fail();
                values[i].l = s;
                break;
            }
        }
    }

    const jvalue* args = values.empty() ? nullptr : values.data();
    CallResult r;
    switch (call.returnType) {
        case 'V':
            if (isStatic) {
                env->CallStaticVoidMethodA(cls, id, args);
            } else {
                env->CallVoidMethodA(target, id, args);
            }
            break;
        case 'I':
            r.intValue = isStatic ? env->CallStaticIntMethodA(cls, id, args)
                                  : env->CallIntMethodA(target, id, args);
            break;
        case 'Z':
            r.boolValue = (isStatic ? env->CallStaticBooleanMethodA(cls, id, args)
                                    : env->CallBooleanMethodA(target, id, args)) == JNI_TRUE;
            break;
        default: {
            jobject local = isStatic ? env->CallStaticObjectMethodA(cls, id, args)
                                     : env->CallObjectMethodA(target, id, args);
            // Has to precede Keep, which calls NewGlobalRef and may not run with an exception
            // pending.
            if (env->ExceptionCheck()) return fail();
            r.object = Keep(env, local);
            if (local != nullptr && r.object.IsNull()) return fail();
            break;
        }
    }
    // Void, int and boolean calls have no return value that signals failure. A 0 or false produced
    // by a throwing method is dropped here with the rest of r.
    if (env->ExceptionCheck()) return fail();
    r.ok = true;
    return r;
}

JavaObject JniJavaBridge::DoCurrentActivity() {
    if (m_activity == nullptr) return {};
    JNIEnv* env = Env("currentActivity");
    if (env == nullptr) return {};
    // Each answer is a new global reference, so releasing the handle leaves the bridge's own
    // m_activity intact.
    jobject global = env->NewGlobalRef(m_activity);
    if (global == nullptr) return Failed(env, "currentActivity"), JavaObject{};
    return MakeObject(AsRef(global));
}

void JniJavaBridge::DoRelease(std::uintptr_t ref) {
    JNIEnv* env = Env("release");
    if (env == nullptr) return;  // logged; the reference stays alive
    env->DeleteGlobalRef(AsJobject(ref));
}

}  // namespace platform
