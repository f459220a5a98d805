/*
 * Imitates a small set of Java classes with lookup tables and writes down what is asked of them. A
 * request is first turned into a text line in m_calls, then looked up by a key built from class,
 * member and signature, so failed lookups are recorded as well. Objects are plain numbers into
 * m_objectClasses, and handles are separate entries in m_handles that point at an object or a
 * class. The constructor fills the tables in a fixed order, on which both the object numbers and
 * the API levels of the classes depend.
 */
#include "platform/android/recording_java_bridge.h"

#include "platform/log/log.h"

namespace platform {
namespace {

constexpr const char* kVersion = "android.os.Build$VERSION";
constexpr const char* kEffect = "android.os.VibrationEffect";
constexpr const char* kVibrator = "android.os.Vibrator";

// "Landroid/os/VibrationEffect;" -> "android.os.VibrationEffect"; arrays keep their
// descriptor, as Class.getName() does.
std::string ClassOfDescriptor(std::string_view ret) {
    std::string s(ret);
    // Drops the leading L and the trailing semicolon: "La/B;" has 5 characters, so substr(1, 3)
    // leaves "a/B".
    if (s.size() > 2 && s.front() == 'L') s = s.substr(1, s.size() - 2);
    for (char& c : s) {
        if (c == '/') c = '.';
    }
    return s;
}

}  // namespace

RecordingJavaBridge::RecordingJavaBridge(std::string activityClass) {
    m_objectClasses.push_back(activityClass);  // #1, even when there is no activity
    if (!activityClass.empty()) {
        m_activityId = 1;
        DeclareClass(activityClass, 0);
        AddMethod(activityClass, "getSystemService", "(Ljava/lang/String;)Ljava/lang/Object;",
                  false);
        // The key must match the one AddMethod built, character for character; operator[] would
        // otherwise create a second entry and leave the first without its special answer.
        m_methods[activityClass + ".getSystemService(Ljava/lang/String;)Ljava/lang/Object;"]
            .special = Method::Special::SystemService;
    }
    m_services["vibrator"] = NewObject(kVibrator);  // #2

    SetStaticInt(kVersion, "SDK_INT", m_sdkInt);
    // Must come before the SetStaticInt and AddMethod calls for this class. They declare it with
    // level 0, and the first declaration wins.
    DeclareClass(kEffect, kEffectsSdk);
    SetStaticInt(kEffect, "DEFAULT_AMPLITUDE", -1);
    AddMethod(kEffect, "createOneShot", "(JI)Landroid/os/VibrationEffect;", true);
    AddMethod(kEffect, "createWaveform", "([JI)Landroid/os/VibrationEffect;", true);
    AddMethod(kEffect, "createWaveform", "([J[II)Landroid/os/VibrationEffect;", true);

    DeclareClass(kVibrator, 0);
    AddMethod(kVibrator, "vibrate", "(J)V", false);
    AddMethod(kVibrator, "vibrate", "([JI)V", false);
    AddMethod(kVibrator, "hasVibrator", "()Z", false);
    AddMethod(kVibrator, "cancel", "()V", false);
    AddMethod(kVibrator, "vibrate", "(Landroid/os/VibrationEffect;)V", false);
    AddMethod(kVibrator, "hasAmplitudeControl", "()Z", false);
    // AddMethod has no level parameter, so members newer than their class get theirs afterwards.
    m_methods[std::string(kVibrator) + ".vibrate(Landroid/os/VibrationEffect;)V"].minSdk =
        kEffectsSdk;
    Method& amp = m_methods[std::string(kVibrator) + ".hasAmplitudeControl()Z"];
    amp.minSdk = kEffectsSdk;
    amp.special = Method::Special::HasAmplitudeControl;
    m_methods[std::string(kVibrator) + ".hasVibrator()Z"].special = Method::Special::HasVibrator;
}

// The level is kept twice: m_sdkInt decides which members exist, and the static field is what a
// caller reads. Both must change together.
void RecordingJavaBridge::SetSdkInt(std::int32_t level) {
    m_sdkInt = level;
    m_staticInts[std::string(kVersion) + ".SDK_INT"] = level;
}

void RecordingJavaBridge::DeclareClass(const std::string& cls, std::int32_t minSdk) {
    // try_emplace leaves an existing entry alone, so a later declaration with level 0 does not
    // make a newer class visible earlier.
    m_classes.try_emplace(cls, minSdk);
}

bool RecordingJavaBridge::ClassExists(const std::string& cls) const {
    auto it = m_classes.find(cls);
    // With VibrationEffect declared at 26, level 25 answers false and level 26 answers true.
    return it != m_classes.end() && m_sdkInt >= it->second;
}

void RecordingJavaBridge::SetStaticInt(const std::string& cls, const std::string& field,
                                       std::int32_t value) {
    DeclareClass(cls, 0);
    m_staticInts[cls + "." + field] = value;
}

void RecordingJavaBridge::SetStaticActivityField(const std::string& cls, const std::string& field,
                                                 const std::string& signature) {
    DeclareClass(cls, 0);
    // Only the signature is stored, because the value is looked up from m_activityId when the
    // field is read.
    m_activityFields[cls + "." + field] = signature;
}

void RecordingJavaBridge::AddMethod(const std::string& cls, const std::string& method,
                                    const std::string& signature, bool isStatic,
                                    std::int32_t answer) {
    DeclareClass(cls, 0);
    // The signature is part of the key, so overloads are separate entries. Adding an existing
    // method again replaces isStatic and answer but keeps its minSdk and special.
    Method& m = m_methods[cls + "." + method + signature];
    m.isStatic = isStatic;
    m.answer = answer;
}

void RecordingJavaBridge::SetThrows(const std::string& cls, const std::string& method,
                                    std::string exception) {
    if (exception.empty()) {
        // The key has no signature, which is why one entry covers all overloads of the name.
        m_throws.erase(cls + "." + method);
    } else {
        m_throws[cls + "." + method] = std::move(exception);
    }
}

int RecordingJavaBridge::NewObject(const std::string& cls) {
    m_objectClasses.push_back(cls);
    // The id is the size after the push, so ids start at 1 and the first object after construction
    // is 3. Entries are not removed, which keeps ids and labels stable after a release.
    return static_cast<int>(m_objectClasses.size());
}

std::string RecordingJavaBridge::Label(int objectId) const {
    return m_objectClasses[objectId - 1] + "#" + std::to_string(objectId);
}

// Several handles can stand for one object, each with its own release. References count up from 1
// and are not reused, so a second release of the same one is noticed.
JavaObject RecordingJavaBridge::NewHandle(int objectId) {
    std::uintptr_t ref = m_nextRef++;
    m_handles[ref] = Handle{false, {}, objectId};
    return MakeObject(ref);
}

// The pointer leads into the map and stays valid until that handle is released; adding other
// handles does not move it.
const RecordingJavaBridge::Handle* RecordingJavaBridge::Find(const JavaHandle& h) const {
    auto it = m_handles.find(RefOf(h));
    return it == m_handles.end() ? nullptr : &it->second;
}

std::string RecordingJavaBridge::ArgText(const JavaArg& arg) const {
    // Plain values and null objects print themselves; other objects need the handle table for
    // their label.
    if (arg.kind() != JavaArg::Kind::Object || arg.AsObject().IsNull()) return arg.ToString();
    const Handle* h = Find(arg.AsObject());
    if (h == nullptr) return "?";
    return h->isClass ? "class " + h->className : Label(h->objectId);
}

std::string RecordingJavaBridge::ClassNameOf(const JavaObject& object) {
    const Handle* h = Find(object);
    if (h == nullptr) return "?";
    return h->isClass ? "java.lang.Class" : m_objectClasses[h->objectId - 1];
}

void RecordingJavaBridge::Fail(std::string_view call, std::string_view exception) {
    std::string line = "android: ";
    line += call;
    line += ": ";
    line += exception;
    LogErr(line);
}

JavaClass RecordingJavaBridge::DoFindClass(std::string_view dottedName) {
    std::string name(dottedName);
    // Recorded before the lookup, so a class that is not found still appears in the call list.
    m_calls.push_back("findClass " + name);
    if (!ClassExists(name)) {
        Fail("findClass " + name, "java.lang.ClassNotFoundException: " + name);
        return {};
    }
    std::uintptr_t ref = m_nextRef++;
    m_handles[ref] = Handle{true, name, 0};
    return MakeClass(ref, name);
}

std::optional<std::int32_t> RecordingJavaBridge::DoGetStaticIntField(const JavaClass& cls,
                                                                     std::string_view field) {
    std::string key = cls.Name() + "." + std::string(field);
    m_calls.push_back("getStatic " + key + " I");
    auto it = m_staticInts.find(key);
    if (it == m_staticInts.end()) {
        Fail(key, "java.lang.NoSuchFieldError: " + std::string(field));
        return std::nullopt;
    }
    return it->second;
}

JavaBridge::CallResult RecordingJavaBridge::DoGetStaticObjectField(const JavaClass& cls,
                                                                   std::string_view field,
                                                                   std::string_view signature) {
    std::string key = cls.Name() + "." + std::string(field);
    m_calls.push_back("getStatic " + key + " " + std::string(signature));
    auto it = m_activityFields.find(key);
    // The signature must match exactly, as in a JNI field lookup; a field declared with another
    // type is reported as missing.
    if (it == m_activityFields.end() || it->second != signature) {
        Fail(key, "java.lang.NoSuchFieldError: " + std::string(field));
        return {};
    }
    CallResult r;
    r.ok = true;
    // Without an activity the read still succeeds with a null object, like a Java field that holds
    // null.
    if (m_activityId != 0) r.object = NewHandle(m_activityId);
    return r;
}

JavaBridge::CallResult RecordingJavaBridge::DoCall(const MethodCall& call) {
    std::string cls;
    if (call.cls != nullptr) {
        cls = call.cls->Name();
    } else {
        const Handle* h = Find(*call.target);
        cls = h == nullptr ? "?"
                           : (h->isClass ? "java.lang.Class" : m_objectClasses[h->objectId - 1]);
    }
    // For example "android.os.Vibrator.vibrate(J)V", the same form as the keys of m_methods.
    std::string desc = cls + "." + std::string(call.method) + std::string(call.signature);

    std::string line = (call.cls != nullptr ? "static " : "call ") + desc;
    if (!call.args.empty()) {
        line += " (";
        for (std::size_t i = 0; i < call.args.size(); ++i) {
            if (i) line += ", ";
            line += ArgText(call.args[i]);
        }
        line += ")";
    }
    m_calls.push_back(std::move(line));

    auto it = m_methods.find(desc);
    bool isStatic = call.cls != nullptr;
    // A static call to an instance method, or the reverse, fails like an unknown name. So does a
    // method above the level: hasAmplitudeControl has minSdk 26 and is missing at 25.
    if (it == m_methods.end() || it->second.isStatic != isStatic || m_sdkInt < it->second.minSdk) {
        Fail(desc, "java.lang.NoSuchMethodError: " + std::string(call.method) +
                       std::string(call.signature));
        return {};
    }
    // Checked after the lookup, so a missing method reports NoSuchMethodError even when an
    // exception is configured for its name.
    if (auto t = m_throws.find(cls + "." + std::string(call.method)); t != m_throws.end()) {
        Fail(desc, t->second);
        return {};
    }

    const Method& m = it->second;
    CallResult r;
    r.ok = true;
    switch (m.special) {
        case Method::Special::HasAmplitudeControl:
            r.boolValue = m_hasAmplitudeControl;
            break;
        case Method::Special::HasVibrator:
            r.boolValue = m_hasVibrator;
            break;
        case Method::Special::SystemService: {
            // Relies on the declared signature, whose single parameter is a string. An unknown
            // service name gives a successful call with a null object.
            auto s = m_services.find(std::string(call.args[0].AsString()));
            if (s != m_services.end()) r.object = NewHandle(s->second);
            // Returns early because the object branch below would replace the result with a newly
            // numbered object.
            return r;
        }
        case Method::Special::None:
            // Fills both forms of the answer, leaving the choice to the caller: 0 reads as 0 or
            // false, 5 as 5 or true.
            r.intValue = m.answer;
            r.boolValue = m.answer != 0;
            break;
    }
    if (call.returnType == 'L') {
        std::string_view sig = call.signature;
        // The return type starts after the closing parenthesis: in
        // "(JI)Landroid/os/VibrationEffect;" that is at index 3, so the descriptor is taken from
        // index 4.
        r.object = NewHandle(NewObject(ClassOfDescriptor(sig.substr(sig.find(')') + 1))));
    }
    return r;
}

JavaObject RecordingJavaBridge::DoCurrentActivity() {
    m_calls.push_back("currentActivity");
    if (m_activityId == 0) return {};
    // Each request makes a new handle to the same object, so the label stays "#1" while the count
    // of live handles grows.
    return NewHandle(m_activityId);
}

void RecordingJavaBridge::DoRelease(std::uintptr_t ref) {
    auto it = m_handles.find(ref);
    if (it == m_handles.end()) {
        LogErr("android: release: unknown handle " + std::to_string(ref));
        return;
    }
    const Handle& h = it->second;
    // The label is built before the erase, since h refers to the entry that is about to go.
    m_releases.push_back(h.isClass ? "class " + h.className : Label(h.objectId));
    m_handles.erase(it);
}

}  // namespace platform
