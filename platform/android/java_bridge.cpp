/*
 * Checks Java lookups and calls before they reach a backend, and manages the references that come
 * back. The method operations, static and instance, funnel into Call, which tests the receiver,
 * the arguments and the signature, hands the request to DoCall, and leaves the wrapper to pick its
 * value out of the CallResult. Class and static field lookups make their own checks and go
 * straight to the backend. A failed check logs one line and gives an empty result. Handles point
 * back to their bridge, so they have to be released while it still exists.
 */
#include "platform/android/java_bridge.h"

#include <cstring>
#include <utility>

#include "platform/log/log.h"

namespace platform {
namespace {

// Indexed by the numeric value of JavaArg::Kind, so the order here must follow that enum.
constexpr const char* kKindNames[] = {"long", "int", "long[]", "int[]", "object", "string"};

const char* KindName(JavaArg::Kind k) {
    return kKindNames[static_cast<int>(k)];
}

// Length of the one type descriptor at the start of `s` ("J", "[I", "Ljava/lang/String;"),
// or 0 when it is not a valid descriptor.
std::size_t TypeLength(std::string_view s) {
    // Array brackets are skipped first, then one element type must follow: "[[I" gives 3, and
    // "[Ljava/lang/String;" finds the semicolon at index 18 and gives 19. Text after the
    // descriptor is ignored, so a caller that wants exactly one type compares the result with the
    // full size.
    std::size_t i = 0;
    while (i < s.size() && s[i] == '[') ++i;
    if (i >= s.size()) return 0;
    char c = s[i];
    if (c == 'L') {
        std::size_t semi = s.find(';', i);
        // The second test rejects "L;", a class type without a name.
        if (semi == std::string_view::npos || semi == i + 1) return 0;
        return semi + 1;
    }
    if (std::strchr("ZBCSIJFD", c) != nullptr) return i + 1;
    return 0;
}

// Primitive and primitive array kinds match exactly one descriptor, with no widening: an int
// argument fails against "J". Parameter types without a kind of their own, such as "Z" or "F",
// match nothing and are refused.
bool Accepts(std::string_view type, const JavaArg& arg) {
    switch (arg.kind()) {
        case JavaArg::Kind::Long:
            return type == "J";
        case JavaArg::Kind::Int:
            return type == "I";
        case JavaArg::Kind::LongArray:
            return type == "[J";
        case JavaArg::Kind::IntArray:
            return type == "[I";
        case JavaArg::Kind::String:
            return type == "Ljava/lang/String;" || type == "Ljava/lang/Object;" ||
                   type == "Ljava/lang/CharSequence;";
        case JavaArg::Kind::Object:
            // Looks only at whether the parameter is a reference type; the object's actual class
            // is not compared. Indexing is fine because the caller passes a descriptor of at least
            // one character.
            return type[0] == 'L' || type[0] == '[';
    }
    return false;
}

// Checks `signature` against the arguments and the expected return kind; answers what is
// wrong, or an empty string.
std::string CheckSignature(std::string_view sig, std::span<const JavaArg> args, char wantReturn) {
    if (sig.size() < 3 || sig[0] != '(') return "malformed signature";
    // Here i walks the signature while n counts parameters. For "(JI)V" with {50L, 60}, "J" is
    // matched to the first argument and "I" to the second, the loop stops at the parenthesis with
    // n = 2, and "V" is left as the return type.
    std::size_t i = 1;
    std::size_t n = 0;
    while (i < sig.size() && sig[i] != ')') {
        std::size_t len = TypeLength(sig.substr(i));
        if (len == 0) return "malformed signature";
        std::string_view type = sig.substr(i, len);
        i += len;
        // Surplus parameters are still parsed so that the message has the true total: "(JII)V"
        // with two arguments reports 3 taken, 2 given.
        if (n >= args.size()) {
            ++n;  // counted for the message below
            continue;
        }
        if (!Accepts(type, args[n])) {
            return "argument " + std::to_string(n + 1) + " is a " + KindName(args[n].kind()) +
                   ", the signature wants " + std::string(type);
        }
        // A NUL would cut the text short wherever it is passed on as a C string.
        if (args[n].kind() == JavaArg::Kind::String &&
            args[n].AsString().find('\0') != std::string_view::npos) {
            return "argument " + std::to_string(n + 1) + " contains a NUL character";
        }
        ++n;
    }
    // The loop also ends when the text runs out, which means the closing parenthesis never came.
    if (i >= sig.size()) return "malformed signature";
    ++i;  // ')'
    if (n != args.size()) {
        return "signature takes " + std::to_string(n) + " arguments, " +
               std::to_string(args.size()) + " given";
    }
    std::string_view ret = sig.substr(i);
    char got;
    // Handled apart because "V" is valid only as a return type and TypeLength does not know it.
    if (ret == "V") {
        got = 'V';
    } else {
        if (TypeLength(ret) != ret.size()) return "malformed signature";
        // Classes and arrays are folded into 'L', the one code that the object operations ask for.
        got = (ret[0] == 'L' || ret[0] == '[') ? 'L' : ret[0];
    }
    if (got != wantReturn) {
        const char* want = wantReturn == 'V'   ? "void"
                           : wantReturn == 'I' ? "int"
                           : wantReturn == 'Z' ? "boolean"
                                               : "an object";
        return "signature returns " + std::string(ret) + ", the call expects " + want;
    }
    return {};
}

void LogFailure(std::string_view call, std::string_view what) {
    std::string line = "android: ";
    line += call;
    line += ": ";
    line += what;
    LogErr(line);
}

}  // namespace

// --- JavaHandle ---

JavaHandle::JavaHandle(JavaHandle&& other) noexcept
    : m_bridge(std::exchange(other.m_bridge, nullptr)), m_ref(std::exchange(other.m_ref, 0)) {}

JavaHandle& JavaHandle::operator=(JavaHandle&& other) noexcept {
    // Without this test a self-move would release the reference and leave the handle null.
    if (this != &other) {
        // The old reference goes back to its own bridge before m_bridge is overwritten.
        Release();
        m_bridge = std::exchange(other.m_bridge, nullptr);
        m_ref = std::exchange(other.m_ref, 0);
    }
    return *this;
}

void JavaHandle::Release() {
    if (m_ref != 0 && m_bridge != nullptr) m_bridge->DoRelease(m_ref);
    // Clearing both fields makes a second Release, or the destructor after it, do nothing.
    m_bridge = nullptr;
    m_ref = 0;
}

// --- JavaArg ---

std::string JavaArg::ToString() const {
    // Takes either span type; an empty array gives "[]".
    auto join = [](auto values) {
        std::string s = "[";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) s += ", ";
            s += std::to_string(values[i]);
        }
        return s + "]";
    };
    switch (kind()) {
        case Kind::Long:
            return std::to_string(AsLong());
        case Kind::Int:
            return std::to_string(AsInt());
        case Kind::LongArray:
            return join(AsLongArray());
        case Kind::IntArray:
            return join(AsIntArray());
        case Kind::Object:
            return AsObject().IsNull() ? "null" : "object";
        case Kind::String:
            return "\"" + std::string(AsString()) + "\"";
    }
    return {};
}

// Builds a signature whose parameter types CheckSignature accepts for the same arguments. The
// return type is appended unchecked; a wrong one is only noticed when the call is made.
std::string JavaSignature(JavaArgs args, std::string_view returnType) {
    std::string s = "(";
    for (const JavaArg& a : args.span()) {
        switch (a.kind()) {
            case JavaArg::Kind::Long:
                s += 'J';
                break;
            case JavaArg::Kind::Int:
                s += 'I';
                break;
            case JavaArg::Kind::LongArray:
                s += "[J";
                break;
            case JavaArg::Kind::IntArray:
                s += "[I";
                break;
            case JavaArg::Kind::Object:
                s += "Ljava/lang/Object;";
                break;
            case JavaArg::Kind::String:
                s += "Ljava/lang/String;";
                break;
        }
    }
    s += ')';
    s += returnType;
    return s;
}

// --- JavaBridge ---

JavaClass JavaBridge::FindClass(std::string_view name) {
    // Slashes, semicolons and brackets belong to JNI descriptors, so "android/os/Build" is refused
    // where "android.os.Build" passes.
    if (name.empty() || name.find_first_of("/;[", 0) != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        LogFailure("findClass " + std::string(name), "not a dotted class name");
        return {};
    }
    return DoFindClass(name);
}

std::optional<std::int32_t> JavaBridge::GetStaticIntField(const JavaClass& cls,
                                                          std::string_view field) {
    std::string call = cls.Name() + "." + std::string(field);
    // The null test comes before the ownership test because a default handle has no bridge and
    // would otherwise be reported as belonging to another one. The comma operator logs first, then
    // yields the empty result.
    if (cls.IsNull()) return LogFailure(call, "null class"), std::nullopt;
    if (!Owns(cls)) return LogFailure(call, "class of another bridge"), std::nullopt;
    if (field.empty()) return LogFailure(call, "empty field name"), std::nullopt;
    return DoGetStaticIntField(cls, field);
}

JavaObject JavaBridge::GetStaticObjectField(const JavaClass& cls, std::string_view field,
                                            std::string_view signature) {
    std::string call = cls.Name() + "." + std::string(field);
    if (cls.IsNull()) return LogFailure(call, "null class"), JavaObject{};
    if (!Owns(cls)) return LogFailure(call, "class of another bridge"), JavaObject{};
    if (field.empty()) return LogFailure(call, "empty field name"), JavaObject{};
    // The descriptor must span the whole text and be a class or array: "I" is a valid type but
    // fails here, as does anything after the semicolon.
    if (signature.empty() || TypeLength(signature) != signature.size() ||
        (signature[0] != 'L' && signature[0] != '[')) {
        return LogFailure(call, "not an object type: " + std::string(signature)), JavaObject{};
    }
    CallResult r = DoGetStaticObjectField(cls, field, signature);
    // The ok flag is dropped, so a failed read and a field holding Java null look the same to the
    // caller. The move is required since handles cannot be copied.
    return std::move(r.object);
}

std::string JavaBridge::Describe(const MethodCall& call) {
    std::string s;
    if (call.cls != nullptr) {
        s = call.cls->Name() + ".";
    } else if (call.target != nullptr && !call.target->IsNull()) {
        // Only a non-null target is passed to the backend for its class name; for a null one the
        // text starts at the method name.
        s = ClassNameOf(*call.target) + ".";
    }
    s += call.method;
    s += call.signature;
    return s;
}

// Exactly one of cls and target is expected: cls selects a static call, otherwise target is
// dereferenced and must not be a null pointer, though the handle it points to may be null.
JavaBridge::CallResult JavaBridge::Call(const JavaClass* cls, const JavaObject* target,
                                        std::string_view method, std::string_view signature,
                                        JavaArgs args, char returnType) {
    // Holds only views and pointers into the caller's arguments, so it is valid just for the
    // duration of this call.
    MethodCall call{cls, target, method, signature, args.span(), returnType};
    const JavaHandle& on = cls != nullptr ? static_cast<const JavaHandle&>(*cls) : *target;
    if (on.IsNull()) {
        LogFailure(Describe(call), cls != nullptr ? "null class" : "called on a null object");
        return {};
    }
    if (!Owns(on)) {
        LogFailure(Describe(call), "handle of another bridge");
        return {};
    }
    if (method.empty()) {
        LogFailure(Describe(call), "empty method name");
        return {};
    }
    for (const JavaArg& a : call.args) {
        // A null object argument stands for Java null and has no owner, so it skips the ownership
        // test.
        if (a.kind() == JavaArg::Kind::Object && !a.AsObject().IsNull() && !Owns(a.AsObject())) {
            LogFailure(Describe(call), "argument of another bridge");
            return {};
        }
    }
    // Has to precede DoCall, since backends are promised arguments that already match the
    // signature.
    if (std::string what = CheckSignature(signature, call.args, returnType); !what.empty()) {
        LogFailure(Describe(call), what);
        return {};
    }
    return DoCall(call);
}

bool JavaBridge::CallStaticVoidMethod(const JavaClass& cls, std::string_view method,
                                      std::string_view signature, JavaArgs args) {
    return Call(&cls, nullptr, method, signature, args, 'V').ok;
}

std::optional<std::int32_t> JavaBridge::CallStaticIntMethod(const JavaClass& cls,
                                                            std::string_view method,
                                                            std::string_view signature,
                                                            JavaArgs args) {
    CallResult r = Call(&cls, nullptr, method, signature, args, 'I');
    // The ok flag keeps a failed call apart from a method that returned 0.
    if (!r.ok) return std::nullopt;
    return r.intValue;
}

// The optional has three outcomes: testing it directly only tells whether the call succeeded, and
// the Java result has to be read from the value inside.
std::optional<bool> JavaBridge::CallStaticBooleanMethod(const JavaClass& cls,
                                                        std::string_view method,
                                                        std::string_view signature, JavaArgs args) {
    CallResult r = Call(&cls, nullptr, method, signature, args, 'Z');
    if (!r.ok) return std::nullopt;
    return r.boolValue;
}

JavaObject JavaBridge::CallStaticObjectMethod(const JavaClass& cls, std::string_view method,
                                              std::string_view signature, JavaArgs args) {
    // The handle is moved out before the temporary CallResult is destroyed, which would otherwise
    // release the reference.
    return std::move(Call(&cls, nullptr, method, signature, args, 'L').object);
}

bool JavaBridge::CallVoidMethod(const JavaObject& target, std::string_view method,
                                std::string_view signature, JavaArgs args) {
    return Call(nullptr, &target, method, signature, args, 'V').ok;
}

std::optional<std::int32_t> JavaBridge::CallIntMethod(const JavaObject& target,
                                                      std::string_view method,
                                                      std::string_view signature, JavaArgs args) {
    CallResult r = Call(nullptr, &target, method, signature, args, 'I');
    if (!r.ok) return std::nullopt;
    return r.intValue;
}

std::optional<bool> JavaBridge::CallBooleanMethod(const JavaObject& target, std::string_view method,
                                                  std::string_view signature, JavaArgs args) {
    CallResult r = Call(nullptr, &target, method, signature, args, 'Z');
    if (!r.ok) return std::nullopt;
    return r.boolValue;
}

JavaObject JavaBridge::CallObjectMethod(const JavaObject& target, std::string_view method,
                                        std::string_view signature, JavaArgs args) {
    return std::move(Call(nullptr, &target, method, signature, args, 'L').object);
}

JavaObject JavaBridge::CurrentActivity() {
    return DoCurrentActivity();
}

// A null context needs no test here: Call logs it and the result is a null handle. The service
// comes back typed as a plain Object.
JavaObject JavaBridge::GetSystemService(const JavaObject& context, std::string_view name) {
    return CallObjectMethod(context, "getSystemService", "(Ljava/lang/String;)Ljava/lang/Object;",
                            {name});
}

}  // namespace platform
