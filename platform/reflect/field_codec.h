#pragma once
// How one stored field's value is read from and written to content JSON. FieldCodec<V> is
// the one customisation point: scalars, vectors, colours, enumerations, lists, records
// (classes with a Reflect block) and weak references are covered here; other modules add
// specialisations beside their own value types.
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "platform/math/color.h"
#include "platform/reflect/type_info.h"
#include "platform/scene/object.h"

namespace platform {

template <class T>
const TypeInfo& TypeOf();
template <class T>
class TypeBuilder;

// A content file that cannot be loaded. The message names the file and the JSON location.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// State of one load: the file, the JSON location being read, and reference resolution.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Resolves {"ref": id}, {"asset": "path"} or null to an object of class `expected`.
    // Throws ContentError for a dangling reference or a wrong class.
    virtual Object* ResolveReference(const nlohmann::json& value, const TypeInfo& expected) = 0;

    // Error naming the file and the current JSON location.
    [[noreturn]] void Fail(const std::string& what) const;
    [[nodiscard]] std::string Location() const;
    [[nodiscard]] const std::string& file() const { return m_file; }
    void SetFile(std::string f) { m_file = std::move(f); }

    // Where the read was when an exception left it (the innermost scope it unwound), or
    // the current location; for errors that do not come from Fail.
    [[nodiscard]] std::string FailureLocation() const { return m_unwoundAt.empty() ? Location() : m_unwoundAt; }

    // Keeps the JSON location current while a nested value is read.
    class Scope {
    public:
        Scope(LoadContext& c, std::string part) : m_ctx(c), m_exceptions(std::uncaught_exceptions()) {
            c.m_path.push_back(std::move(part));
        }
        ~Scope() {
            if (std::uncaught_exceptions() > m_exceptions && m_ctx.m_unwoundAt.empty()) m_ctx.m_unwoundAt = m_ctx.Location();
            m_ctx.m_path.pop_back();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    private:
        LoadContext& m_ctx;
        int m_exceptions;
    };

private:
    std::string m_file;
    std::vector<std::string> m_path;
    std::string m_unwoundAt;
};

// State of one store: how a reference is written.
class StoreContext {
public:
    virtual ~StoreContext() = default;
    virtual nlohmann::json ReferenceTo(const Object* target) = 0;
};

// Builtin value classes (Int32, Single, ...), created once.
const TypeInfo& BuiltinType(std::string_view name);

// Reads all stored fields of `type` (and its bases) from `fields` into `obj`. Unknown names
// and wrongly typed values fail with the location. Used for records and for components.
void ReadStoredFields(const TypeInfo& type, void* obj, const nlohmann::json& fields, LoadContext& ctx);
void WriteStoredFields(const TypeInfo& type, const void* obj, nlohmann::json& out, StoreContext& ctx);

template <class V, class Enable = void>
struct FieldCodec {
    static_assert(sizeof(V) == 0, "no FieldCodec for this field type: add a specialisation beside the type");
};

namespace detail {
inline double ReadNumber(const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_number()) ctx.Fail("expected a number, got " + std::string(j.type_name()));
    return j.get<double>();
}
// A number that must fit a float (every vector, colour and Single field).
inline float ReadFloat(const nlohmann::json& j, LoadContext& ctx) {
    const double d = ReadNumber(j, ctx);
    if (std::abs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        ctx.Fail("the number " + j.dump() + " is beyond the range of a 32-bit float");
    return static_cast<float>(d);
}
template <class Vec, int N>
void ReadVec(Vec& v, const nlohmann::json& j, LoadContext& ctx, const char* what) {
    if (!j.is_array() || j.size() != static_cast<std::size_t>(N))
        ctx.Fail(std::string("expected ") + what + " as an array of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i) {
        LoadContext::Scope s(ctx, std::to_string(i));
        if constexpr (std::is_integral_v<typename Vec::value_type>) FieldCodec<typename Vec::value_type>::Read(v[i], j[i], ctx);
        else v[i] = ReadFloat(j[i], ctx);
    }
}
template <class Vec, int N>
void WriteVec(const Vec& v, nlohmann::json& out) {
    out = nlohmann::json::array();
    for (int i = 0; i < N; ++i) out.push_back(v[i]);
}
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static const TypeInfo& Type() { return BuiltinType("Boolean"); }
    static void Read(bool& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_boolean()) ctx.Fail("expected true or false, got " + std::string(j.type_name()));
        v = j.get<bool>();
    }
    static void Write(const bool& v, nlohmann::json& out, StoreContext&) { out = v; }
};

template <class I>
struct FieldCodec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static const TypeInfo& Type() {
        if constexpr (sizeof(I) == 8) return BuiltinType(std::is_signed_v<I> ? "Int64" : "UInt64");
        else if constexpr (std::is_signed_v<I>) return BuiltinType("Int32");
        else return BuiltinType("UInt32");
    }
    static void Read(I& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_number_integer()) ctx.Fail("expected an integer, got " + std::string(j.type_name()));
        const bool fits = j.is_number_unsigned()
                              ? j.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())
                              : j.get<std::int64_t>() >= static_cast<std::int64_t>(std::numeric_limits<I>::min()) &&
                                    (std::is_unsigned_v<I> ||
                                     j.get<std::int64_t>() <= static_cast<std::int64_t>(std::numeric_limits<I>::max()));
        if (!fits)
            ctx.Fail("the integer " + j.dump() + " is outside " + std::to_string(+std::numeric_limits<I>::min()) + ".." +
                     std::to_string(+std::numeric_limits<I>::max()));
        v = j.get<I>();
    }
    static void Write(const I& v, nlohmann::json& out, StoreContext&) { out = v; }
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static const TypeInfo& Type() { return BuiltinType(sizeof(F) == 4 ? "Single" : "Double"); }
    static void Read(F& v, const nlohmann::json& j, LoadContext& ctx) {
        if constexpr (sizeof(F) == sizeof(float)) v = detail::ReadFloat(j, ctx);
        else v = static_cast<F>(detail::ReadNumber(j, ctx));
    }
    static void Write(const F& v, nlohmann::json& out, StoreContext&) { out = v; }
};

template <>
struct FieldCodec<std::string> {
    static const TypeInfo& Type() { return BuiltinType("String"); }
    static void Read(std::string& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_string()) ctx.Fail("expected a text, got " + std::string(j.type_name()));
        v = j.get<std::string>();
    }
    static void Write(const std::string& v, nlohmann::json& out, StoreContext&) { out = v; }
};

template <>
struct FieldCodec<glm::vec2> {
    static const TypeInfo& Type() { return BuiltinType("Vector2"); }
    static void Read(glm::vec2& v, const nlohmann::json& j, LoadContext& c) { detail::ReadVec<glm::vec2, 2>(v, j, c, "a 2D vector"); }
    static void Write(const glm::vec2& v, nlohmann::json& o, StoreContext&) { detail::WriteVec<glm::vec2, 2>(v, o); }
};
template <>
struct FieldCodec<glm::ivec2> {
    static const TypeInfo& Type() { return BuiltinType("Vector2Int"); }
    static void Read(glm::ivec2& v, const nlohmann::json& j, LoadContext& c) { detail::ReadVec<glm::ivec2, 2>(v, j, c, "a 2D integer vector"); }
    static void Write(const glm::ivec2& v, nlohmann::json& o, StoreContext&) { detail::WriteVec<glm::ivec2, 2>(v, o); }
};
template <>
struct FieldCodec<glm::vec3> {
    static const TypeInfo& Type() { return BuiltinType("Vector3"); }
    static void Read(glm::vec3& v, const nlohmann::json& j, LoadContext& c) { detail::ReadVec<glm::vec3, 3>(v, j, c, "a 3D vector"); }
    static void Write(const glm::vec3& v, nlohmann::json& o, StoreContext&) { detail::WriteVec<glm::vec3, 3>(v, o); }
};
template <>
struct FieldCodec<glm::vec4> {
    static const TypeInfo& Type() { return BuiltinType("Vector4"); }
    static void Read(glm::vec4& v, const nlohmann::json& j, LoadContext& c) { detail::ReadVec<glm::vec4, 4>(v, j, c, "a 4D vector"); }
    static void Write(const glm::vec4& v, nlohmann::json& o, StoreContext&) { detail::WriteVec<glm::vec4, 4>(v, o); }
};

// Quaternions are authored as Euler angles in degrees [x, y, z] (applied Z, then X, then Y)
// or as [x, y, z, w].
glm::quat QuatFromEulerDegrees(const glm::vec3& degrees);
glm::vec3 EulerDegreesFromQuat(const glm::quat& q);
template <>
struct FieldCodec<glm::quat> {
    static const TypeInfo& Type() { return BuiltinType("Quaternion"); }
    static void Read(glm::quat& q, const nlohmann::json& j, LoadContext& c) {
        if (j.is_array() && j.size() == 4) {
            glm::vec4 v;
            detail::ReadVec<glm::vec4, 4>(v, j, c, "a quaternion");
            q = glm::quat(v.w, v.x, v.y, v.z);
        } else {
            glm::vec3 e;
            detail::ReadVec<glm::vec3, 3>(e, j, c, "Euler angles in degrees");
            q = QuatFromEulerDegrees(e);
        }
    }
    static void Write(const glm::quat& q, nlohmann::json& o, StoreContext&) {
        detail::WriteVec<glm::vec3, 3>(EulerDegreesFromQuat(q), o);
    }
};

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
    static const TypeInfo& Type() { return BuiltinType("Color"); }
    static void Read(Color& v, const nlohmann::json& j, LoadContext& c);
    static void Write(const Color& v, nlohmann::json& o, StoreContext&) { o = {v.r, v.g, v.b, v.a}; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const TypeInfo& Type() { return TypeOf<E>(); }
    static void Read(E& v, const nlohmann::json& j, LoadContext& ctx) {
        const TypeInfo& t = TypeOf<E>();
        if (j.is_number_integer()) {
            int i = 0;
            FieldCodec<int>::Read(i, j, ctx);
            v = static_cast<E>(i);
            return;
        }
        if (j.is_string()) {
            for (const auto& [name, value] : t.enumValues())
                if (name == j.get<std::string>()) {
                    v = static_cast<E>(value);
                    return;
                }
            ctx.Fail("\"" + j.get<std::string>() + "\" is not a value of " + t.name());
        }
        ctx.Fail("expected a value name of " + t.name());
    }
    static void Write(const E& v, nlohmann::json& out, StoreContext&) {
        for (const auto& [name, value] : TypeOf<E>().enumValues())
            if (value == static_cast<int>(v)) {
                out = name;
                return;
            }
        out = static_cast<int>(v);
    }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static const TypeInfo& Type() { return BuiltinType("List"); }
    static void Read(std::vector<V>& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_array()) ctx.Fail("expected a list, got " + std::string(j.type_name()));
        std::vector<V> out(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            LoadContext::Scope s(ctx, std::to_string(i));
            FieldCodec<V>::Read(out[i], j[i], ctx);
        }
        v = std::move(out);
    }
    static void Write(const std::vector<V>& v, nlohmann::json& out, StoreContext& ctx) {
        out = nlohmann::json::array();
        for (const V& e : v) {
            nlohmann::json item;
            FieldCodec<V>::Write(e, item, ctx);
            out.push_back(std::move(item));
        }
    }
};

template <class T>
struct FieldCodec<Ref<T>> {
    static const TypeInfo& Type() { return TypeOf<T>(); }
    static void Read(Ref<T>& v, const nlohmann::json& j, LoadContext& ctx) {
        Object* o = ctx.ResolveReference(j, TypeOf<T>());
        T* p = o ? dynamic_cast<T*>(o) : nullptr;
        if (o && !p) ctx.Fail("the referenced object is not a " + TypeOf<T>().name());
        v = p;
    }
    static void Write(const Ref<T>& v, nlohmann::json& out, StoreContext& ctx) { out = ctx.ReferenceTo(v.AsObject()); }
};

// Records: plain classes with a Reflect block, read field by field. A record may define
// onBeforeStore() / onAfterRestore(), called around the store and after the load.
template <class R>
struct FieldCodec<R, std::enable_if_t<std::is_class_v<R> && requires(TypeBuilder<R>& b) { R::Reflect(b); } &&
                                      !std::is_base_of_v<Object, R>>> {
    static const TypeInfo& Type() { return TypeOf<R>(); }
    static void Read(R& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_object()) ctx.Fail("expected an object of " + TypeOf<R>().name());
        R tmp{};
        if constexpr (std::is_copy_assignable_v<R>) tmp = v;
        ReadStoredFields(TypeOf<R>(), &tmp, j, ctx);
        if constexpr (requires { tmp.onAfterRestore(); }) tmp.onAfterRestore();
        v = std::move(tmp);
    }
    static void Write(const R& v, nlohmann::json& out, StoreContext& ctx) {
        if constexpr (requires(R& r) { r.onBeforeStore(); }) const_cast<R&>(v).onBeforeStore();
        out = nlohmann::json::object();
        WriteStoredFields(TypeOf<R>(), &v, out, ctx);
    }
};

}  // namespace platform
