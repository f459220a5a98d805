#pragma once
// JavaBridge: the small slice of Java reflection the game needs on Android (the vibrator):
// find a class, read static int/object fields, call static and instance methods by name and
// JNI signature with long, int, long[], int[], object and string arguments, and reach the
// current activity and its system services.
//
// Two backends implement it: JniJavaBridge (a real Java VM: the Android runtime, or an
// embedded JVM in CI) and RecordingJavaBridge (desktop: records each call as a line).
// Every operation checks its arguments against the signature before any Java call, so a
// mismatch is a logged failure instead of undefined behaviour in the VM. Failures (Java
// exceptions included) are logged as "android: <call>: <what>" and answer a failure value:
// an empty optional, false, or a null handle. Nothing here throws. Main thread only.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

class JavaBridge;

// Owner of one reference held by a bridge (a JNI global reference, or a fake's record).
// Move-only; the reference goes back to the bridge on destruction or Release(). A handle
// must not outlive the bridge that made it.
class JavaHandle {
public:
    JavaHandle() = default;
    JavaHandle(JavaHandle&& other) noexcept;
    JavaHandle& operator=(JavaHandle&& other) noexcept;
    JavaHandle(const JavaHandle&) = delete;
    JavaHandle& operator=(const JavaHandle&) = delete;
    ~JavaHandle() { Release(); }

    // True for a default handle, a failed lookup, or a Java null.
    [[nodiscard]] bool IsNull() const { return m_ref == 0; }
    explicit operator bool() const { return !IsNull(); }
    // Gives the reference back now; the handle becomes null. Safe on a null handle.
    void Release();

    // The bridge that owns the reference (null for a null handle).
    [[nodiscard]] const JavaBridge* Bridge() const { return m_bridge; }

protected:
    JavaHandle(JavaBridge* bridge, std::uintptr_t ref) : m_bridge(bridge), m_ref(ref) {}

private:
    friend class JavaBridge;
    JavaBridge* m_bridge = nullptr;
    std::uintptr_t m_ref = 0;  // backend-defined; 0 means null
};

// A Java class, found by its dotted binary name ("android.os.Build$VERSION").
class JavaClass final : public JavaHandle {
public:
    JavaClass() = default;
    // The name given to FindClass; empty for a null handle.
    [[nodiscard]] const std::string& Name() const { return m_name; }

private:
    friend class JavaBridge;
    JavaClass(JavaBridge* bridge, std::uintptr_t ref, std::string name)
        : JavaHandle(bridge, ref), m_name(std::move(name)) {}
    std::string m_name;
};

// A Java object (an activity, a service, an effect).
class JavaObject final : public JavaHandle {
public:
    JavaObject() = default;

private:
    friend class JavaBridge;
    using JavaHandle::JavaHandle;
};

// One argument of a Java call. A view: arrays, strings and objects must outlive the call.
// Integer literals pick the Java type by C++ type: `int` is a Java int (I), `long`,
// `long long` and `std::int64_t` a Java long (J); JavaArg::Long / JavaArg::Int say it
// explicitly. A mismatch with the signature is caught before the call.
class JavaArg {
public:
    enum class Kind { Long, Int, LongArray, IntArray, Object, String };

    // Spelled as int / long / long long so that `50L` means a Java long on 32-bit ABIs too.
    JavaArg(int v) : m_value(std::in_place_index<1>, v) {}
    JavaArg(long v) : m_value(std::in_place_index<0>, v) {}
    JavaArg(long long v) : m_value(std::in_place_index<0>, v) {}
    JavaArg(std::span<const std::int64_t> v) : m_value(v) {}
    JavaArg(std::span<const std::int32_t> v) : m_value(v) {}
    JavaArg(const std::vector<std::int64_t>& v) : m_value(std::span<const std::int64_t>(v)) {}
    JavaArg(const std::vector<std::int32_t>& v) : m_value(std::span<const std::int32_t>(v)) {}
    template <std::size_t N>
    JavaArg(const std::int64_t (&v)[N]) : m_value(std::span<const std::int64_t>(v)) {}
    template <std::size_t N>
    JavaArg(const std::int32_t (&v)[N]) : m_value(std::span<const std::int32_t>(v)) {}
    // A null handle passes Java null.
    JavaArg(const JavaObject& v) : m_value(&v) {}
    // A java.lang.String; must not contain NUL characters.
    JavaArg(std::string_view v) : m_value(v) {}
    JavaArg(const char* v) : m_value(std::string_view(v != nullptr ? v : "")) {}
    JavaArg(std::nullptr_t) = delete;  // pass JavaObject{} for Java null

    [[nodiscard]] static JavaArg Long(std::int64_t v) { return JavaArg(static_cast<long long>(v)); }
    [[nodiscard]] static JavaArg Int(std::int32_t v) { return JavaArg(static_cast<int>(v)); }

    [[nodiscard]] Kind kind() const { return static_cast<Kind>(m_value.index()); }
    [[nodiscard]] std::int64_t AsLong() const { return std::get<0>(m_value); }
    [[nodiscard]] std::int32_t AsInt() const { return std::get<1>(m_value); }
    [[nodiscard]] std::span<const std::int64_t> AsLongArray() const { return std::get<2>(m_value); }
    [[nodiscard]] std::span<const std::int32_t> AsIntArray() const { return std::get<3>(m_value); }
    [[nodiscard]] const JavaObject& AsObject() const { return *std::get<4>(m_value); }
    [[nodiscard]] std::string_view AsString() const { return std::get<5>(m_value); }

    // Readable form for logs and recordings: 20, [0, 20], "vibrator", null.
    [[nodiscard]] std::string ToString() const;

private:
    // Alternative order matches Kind.
    std::variant<std::int64_t, std::int32_t, std::span<const std::int64_t>,
                 std::span<const std::int32_t>, const JavaObject*, std::string_view>
        m_value;
};

// The arguments of one call: `{20L, 128}` at the call site, or a span kept elsewhere.
class JavaArgs {
public:
    JavaArgs() = default;
    JavaArgs(std::initializer_list<JavaArg> args) : m_args(args.begin(), args.size()) {}
    JavaArgs(std::span<const JavaArg> args) : m_args(args) {}
    JavaArgs(const std::vector<JavaArg>& args) : m_args(args) {}
    [[nodiscard]] std::span<const JavaArg> span() const { return m_args; }

private:
    std::span<const JavaArg> m_args;
};

// The JNI method signature for `args` returning `returnType` (a descriptor such as
// "Landroid/os/VibrationEffect;" or "V"): {50L, 60} gives "(JI)<returnType>". Strings map
// to Ljava/lang/String;, objects to Ljava/lang/Object; (spell the signature out when a
// method takes a more specific class).
[[nodiscard]] std::string JavaSignature(JavaArgs args, std::string_view returnType);

class JavaBridge {
public:
    virtual ~JavaBridge() = default;
    JavaBridge() = default;
    JavaBridge(const JavaBridge&) = delete;
    JavaBridge& operator=(const JavaBridge&) = delete;

    // The class with dotted binary name `name` ("android.os.VibrationEffect"); null if absent.
    [[nodiscard]] JavaClass FindClass(std::string_view name);

    // Static int field ("SDK_INT" of android.os.Build$VERSION); empty on failure.
    [[nodiscard]] std::optional<std::int32_t> GetStaticIntField(const JavaClass& cls,
                                                                std::string_view field);
    // Static object field with type `signature` ("Landroid/app/Activity;"); null on failure.
    [[nodiscard]] JavaObject GetStaticObjectField(const JavaClass& cls, std::string_view field,
                                                  std::string_view signature);

    // Static method calls: `signature` is the JNI method signature ("(JI)Landroid/os/
    // VibrationEffect;"); its return type must match the operation (V, I, Z, an object).
    // Void calls answer true when the call completed.
    bool CallStaticVoidMethod(const JavaClass& cls, std::string_view method,
                              std::string_view signature, JavaArgs args = {});
    [[nodiscard]] std::optional<std::int32_t> CallStaticIntMethod(const JavaClass& cls,
                                                                  std::string_view method,
                                                                  std::string_view signature,
                                                                  JavaArgs args = {});
    [[nodiscard]] std::optional<bool> CallStaticBooleanMethod(const JavaClass& cls,
                                                              std::string_view method,
                                                              std::string_view signature,
                                                              JavaArgs args = {});
    // Null handle on failure and when the method returned Java null.
    [[nodiscard]] JavaObject CallStaticObjectMethod(const JavaClass& cls, std::string_view method,
                                                    std::string_view signature, JavaArgs args = {});

    // Instance method calls on `target` (virtual dispatch, as in Java). A null target fails.
    bool CallVoidMethod(const JavaObject& target, std::string_view method,
                        std::string_view signature, JavaArgs args = {});
    [[nodiscard]] std::optional<std::int32_t> CallIntMethod(const JavaObject& target,
                                                            std::string_view method,
                                                            std::string_view signature,
                                                            JavaArgs args = {});
    [[nodiscard]] std::optional<bool> CallBooleanMethod(const JavaObject& target,
                                                        std::string_view method,
                                                        std::string_view signature,
                                                        JavaArgs args = {});
    [[nodiscard]] JavaObject CallObjectMethod(const JavaObject& target, std::string_view method,
                                              std::string_view signature, JavaArgs args = {});

    // The application's current activity; null when there is none. Each call gives a new
    // handle to the same activity.
    [[nodiscard]] JavaObject CurrentActivity();
    // `context.getSystemService(name)` ("vibrator"); null when failed or absent.
    [[nodiscard]] JavaObject GetSystemService(const JavaObject& context, std::string_view name);

protected:
    // What a backend receives for one method call, already checked against its signature.
    struct MethodCall {
        const JavaClass* cls = nullptr;      // static call: the class; otherwise null
        const JavaObject* target = nullptr;  // instance call: the receiver; otherwise null
        std::string_view method;
        std::string_view signature;
        std::span<const JavaArg> args;
        char returnType = 'V';  // 'V', 'I', 'Z' or 'L' (any object or array)
    };
    struct CallResult {
        bool ok = false;
        std::int32_t intValue = 0;  // 'I'
        bool boolValue = false;     // 'Z'
        JavaObject object;          // 'L'
    };

    // Backend operations. Handles passed in are non-null and belong to this bridge.
    virtual JavaClass DoFindClass(std::string_view dottedName) = 0;
    virtual std::optional<std::int32_t> DoGetStaticIntField(const JavaClass& cls,
                                                            std::string_view field) = 0;
    // `ok` is false on failure; a Java null is ok with a null object.
    virtual CallResult DoGetStaticObjectField(const JavaClass& cls, std::string_view field,
                                              std::string_view signature) = 0;
    virtual CallResult DoCall(const MethodCall& call) = 0;
    virtual JavaObject DoCurrentActivity() = 0;
    virtual void DoRelease(std::uintptr_t ref) = 0;
    // Class name of `object` for log lines; "?" when unknown.
    virtual std::string ClassNameOf(const JavaObject& object) = 0;

    // For backends: make handles and read their references.
    JavaClass MakeClass(std::uintptr_t ref, std::string name) {
        return JavaClass(this, ref, std::move(name));
    }
    JavaObject MakeObject(std::uintptr_t ref) { return JavaObject(this, ref); }
    static std::uintptr_t RefOf(const JavaHandle& h) { return h.m_ref; }

    // "<class>.<method><signature>" as used in log lines and recordings.
    std::string Describe(const MethodCall& call);

private:
    friend class JavaHandle;
    CallResult Call(const JavaClass* cls, const JavaObject* target, std::string_view method,
                    std::string_view signature, JavaArgs args, char returnType);
    bool Owns(const JavaHandle& h) const { return h.m_bridge == this; }
};

}  // namespace platform
