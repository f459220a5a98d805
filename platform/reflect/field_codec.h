#pragma once
// How one stored field's value is read from and written to content JSON. FieldCodec<V> is
// the one customisation point: scalars, vectors, colours, enumerations, lists, records
// (classes with a Reflect block) and weak references are covered here; other modules add
// specialisations beside their own value types.
//
// Only the JSON library's forward declarations are included: this header reaches every
// component. Codecs touch a value through the small access functions below (defined in
// field_codec.cpp); a codec that needs more declares Read/Write here and defines them in its
// own source file, which includes <nlohmann/json.hpp>.
#include <cstdint>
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
#include <nlohmann/json_fwd.hpp>

#include "platform/math/color.h"
#include "platform/reflect/type_info.h"
#include "platform/object/object.h"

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
    [[nodiscard]] std::string FailureLocation() const {
        return m_unwoundAt.empty() ? Location() : m_unwoundAt;
    }

    // Keeps the JSON location current while a nested value is read.
    class Scope {
    public:
        Scope(LoadContext& c, std::string part)
            : m_ctx(c), m_exceptions(std::uncaught_exceptions()) {
            c.m_path.push_back(std::move(part));
        }
        ~Scope() {
            if (std::uncaught_exceptions() > m_exceptions && m_ctx.m_unwoundAt.empty())
                m_ctx.m_unwoundAt = m_ctx.Location();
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
    // Writes ReferenceTo(target) into `out`.
    void WriteReference(const Object* target, nlohmann::json& out);
};

// Builtin value classes (Int32, Single, ...), created once.
const TypeInfo& BuiltinType(std::string_view name);

// Reads all stored fields of `type` (and its bases) from `fields` into `obj`. Unknown names
// and wrongly typed values fail with the location. Used for records and for components.
void ReadStoredFields(const TypeInfo& type, void* obj, const nlohmann::json& fields,
                      LoadContext& ctx);
void WriteStoredFields(const TypeInfo& type, const void* obj, nlohmann::json& out,
                       StoreContext& ctx);

template <class V, class Enable = void>
struct FieldCodec {
    static_assert(sizeof(V) == 0,
                  "no FieldCodec for this field type: add a specialisation beside the type");
};

namespace jsonio {
// The access functions of codecs written in headers. Readers fail through `ctx` with the
// location when the value has another kind.
[[nodiscard]] bool IsNull(const nlohmann::json& j);
[[nodiscard]] bool IsInteger(const nlohmann::json& j);
[[nodiscard]] bool IsString(const nlohmann::json& j);
[[nodiscard]] bool IsArray(const nlohmann::json& j);
[[nodiscard]] bool IsObject(const nlohmann::json& j);
// "number", "string", ... for error messages.
[[nodiscard]] const char* TypeName(const nlohmann::json& j);
[[nodiscard]] bool ReadBool(const nlohmann::json& j, LoadContext& ctx);
[[nodiscard]] double ReadNumber(const nlohmann::json& j, LoadContext& ctx);
// A number that must fit a float (every vector, colour and Single field).
[[nodiscard]] float ReadFloat(const nlohmann::json& j, LoadContext& ctx);
// An integer within [min, max]; fails for a fraction or a value out of range.
[[nodiscard]] std::int64_t ReadInteger(const nlohmann::json& j, LoadContext& ctx, std::int64_t min,
                                       std::int64_t max);
[[nodiscard]] std::uint64_t ReadUnsigned(const nlohmann::json& j, LoadContext& ctx,
                                         std::uint64_t max);
[[nodiscard]] std::string ReadString(const nlohmann::json& j, LoadContext& ctx);
// The array's length; fails when `j` is not an array.
[[nodiscard]] std::size_t ReadArraySize(const nlohmann::json& j, LoadContext& ctx,
                                        const char* what);
// Element `i` of an array (i < size).
[[nodiscard]] const nlohmann::json& Element(const nlohmann::json& j, std::size_t i);

void WriteBool(nlohmann::json& out, bool v);
void WriteInteger(nlohmann::json& out, std::int64_t v);
void WriteUnsigned(nlohmann::json& out, std::uint64_t v);
void WriteNumber(nlohmann::json& out, double v);
void WriteString(nlohmann::json& out, std::string_view v);
// Makes `out` an empty array / object.
void MakeArray(nlohmann::json& out);
void MakeObject(nlohmann::json& out);
// Appends a null element to the array `out` and answers it, to be written in place.
[[nodiscard]] nlohmann::json& Append(nlohmann::json& out);
}  // namespace jsonio

template <>
struct FieldCodec<bool> {
    static const TypeInfo& Type() { return BuiltinType("Boolean"); }
    static void Read(bool& v, const nlohmann::json& j, LoadContext& ctx) {
        v = jsonio::ReadBool(j, ctx);
    }
    static void Write(const bool& v, nlohmann::json& out, StoreContext&) {
        jsonio::WriteBool(out, v);
    }
};

template <class I>
struct FieldCodec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static const TypeInfo& Type() {
        if constexpr (sizeof(I) == 8)
            return BuiltinType(std::is_signed_v<I> ? "Int64" : "UInt64");
        else if constexpr (std::is_signed_v<I>)
            return BuiltinType("Int32");
        else
            return BuiltinType("UInt32");
    }
    static void Read(I& v, const nlohmann::json& j, LoadContext& ctx) {
        if constexpr (std::is_signed_v<I>)
            v = static_cast<I>(jsonio::ReadInteger(j, ctx, std::numeric_limits<I>::min(),
                                                   std::numeric_limits<I>::max()));
        else
            v = static_cast<I>(jsonio::ReadUnsigned(j, ctx, std::numeric_limits<I>::max()));
    }
    static void Write(const I& v, nlohmann::json& out, StoreContext&) {
        if constexpr (std::is_signed_v<I>)
            jsonio::WriteInteger(out, static_cast<std::int64_t>(v));
        else
            jsonio::WriteUnsigned(out, static_cast<std::uint64_t>(v));
    }
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static const TypeInfo& Type() { return BuiltinType(sizeof(F) == 4 ? "Single" : "Double"); }
    static void Read(F& v, const nlohmann::json& j, LoadContext& ctx) {
        if constexpr (sizeof(F) == sizeof(float))
            v = jsonio::ReadFloat(j, ctx);
        else
            v = static_cast<F>(jsonio::ReadNumber(j, ctx));
    }
    static void Write(const F& v, nlohmann::json& out, StoreContext&) {
        jsonio::WriteNumber(out, static_cast<double>(v));
    }
};

template <>
struct FieldCodec<std::string> {
    static const TypeInfo& Type() { return BuiltinType("String"); }
    static void Read(std::string& v, const nlohmann::json& j, LoadContext& ctx) {
        v = jsonio::ReadString(j, ctx);
    }
    static void Write(const std::string& v, nlohmann::json& out, StoreContext&) {
        jsonio::WriteString(out, std::string_view(v));
    }
};

// Vectors are arrays of numbers.
template <>
struct FieldCodec<glm::vec2> {
    static const TypeInfo& Type() { return BuiltinType("Vector2"); }
    static void Read(glm::vec2& v, const nlohmann::json& j, LoadContext& ctx);
    static void Write(const glm::vec2& v, nlohmann::json& out, StoreContext&);
};
template <>
struct FieldCodec<glm::ivec2> {
    static const TypeInfo& Type() { return BuiltinType("Vector2Int"); }
    static void Read(glm::ivec2& v, const nlohmann::json& j, LoadContext& ctx);
    static void Write(const glm::ivec2& v, nlohmann::json& out, StoreContext&);
};
template <>
struct FieldCodec<glm::vec3> {
    static const TypeInfo& Type() { return BuiltinType("Vector3"); }
    static void Read(glm::vec3& v, const nlohmann::json& j, LoadContext& ctx);
    static void Write(const glm::vec3& v, nlohmann::json& out, StoreContext&);
};
template <>
struct FieldCodec<glm::vec4> {
    static const TypeInfo& Type() { return BuiltinType("Vector4"); }
    static void Read(glm::vec4& v, const nlohmann::json& j, LoadContext& ctx);
    static void Write(const glm::vec4& v, nlohmann::json& out, StoreContext&);
};

// Quaternions are authored as Euler angles in degrees [x, y, z] (applied Z, then X, then Y)
// or as [x, y, z, w].
glm::quat QuatFromEulerDegrees(const glm::vec3& degrees);
glm::vec3 EulerDegreesFromQuat(const glm::quat& q);
template <>
struct FieldCodec<glm::quat> {
    static const TypeInfo& Type() { return BuiltinType("Quaternion"); }
    static void Read(glm::quat& q, const nlohmann::json& j, LoadContext& ctx);
    static void Write(const glm::quat& q, nlohmann::json& out, StoreContext&);
};

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
    static const TypeInfo& Type() { return BuiltinType("Color"); }
    static void Read(Color& v, const nlohmann::json& j, LoadContext& ctx);
    static void Write(const Color& v, nlohmann::json& out, StoreContext&);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const TypeInfo& Type() { return TypeOf<E>(); }
    static void Read(E& v, const nlohmann::json& j, LoadContext& ctx) {
        const TypeInfo& t = TypeOf<E>();
        if (jsonio::IsInteger(j)) {
            v = static_cast<E>(jsonio::ReadInteger(j, ctx, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
            return;
        }
        if (jsonio::IsString(j)) {
            const std::string text = jsonio::ReadString(j, ctx);
            for (const auto& [name, value] : t.enumValues())
                if (name == text) {
                    v = static_cast<E>(value);
                    return;
                }
            ctx.Fail("\"" + text + "\" is not a value of " + t.name());
        }
        ctx.Fail("expected a value name of " + t.name());
    }
    static void Write(const E& v, nlohmann::json& out, StoreContext&) {
        for (const auto& [name, value] : TypeOf<E>().enumValues())
            if (value == static_cast<int>(v)) {
                jsonio::WriteString(out, std::string_view(name));
                return;
            }
        jsonio::WriteInteger(out, static_cast<std::int64_t>(v));
    }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static const TypeInfo& Type() { return BuiltinType("List"); }
    static void Read(std::vector<V>& v, const nlohmann::json& j, LoadContext& ctx) {
        const std::size_t n = jsonio::ReadArraySize(j, ctx, "a list");
        std::vector<V> out(n);
        for (std::size_t i = 0; i < n; ++i) {
            LoadContext::Scope s(ctx, std::to_string(i));
            FieldCodec<V>::Read(out[i], jsonio::Element(j, i), ctx);
        }
        v = std::move(out);
    }
    static void Write(const std::vector<V>& v, nlohmann::json& out, StoreContext& ctx) {
        jsonio::MakeArray(out);
        for (const V& e : v) FieldCodec<V>::Write(e, jsonio::Append(out), ctx);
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
    static void Write(const Ref<T>& v, nlohmann::json& out, StoreContext& ctx) {
        ctx.WriteReference(v.AsObject(), out);
    }
};

// Records: plain classes with a Reflect block, read field by field. A record may define
// onBeforeStore() / onAfterRestore(), called around the store and after the load.
template <class R>
    struct FieldCodec < R,
    std::enable_if_t < std::is_class_v<R>&& requires(TypeBuilder<R>& b) {
    R::Reflect(b);
} && !std::is_base_of_v < Object, R >>> {static const TypeInfo & Type(){return TypeOf<R>();
}  // namespace platform
static void Read(R& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!jsonio::IsObject(j)) ctx.Fail("expected an object of " + TypeOf<R>().name());
    R tmp{};
    if constexpr (std::is_copy_assignable_v<R>) tmp = v;
    ReadStoredFields(TypeOf<R>(), &tmp, j, ctx);
    if constexpr (requires { tmp.onAfterRestore(); }) tmp.onAfterRestore();
    v = std::move(tmp);
}
static void Write(const R& v, nlohmann::json& out, StoreContext& ctx) {
    if constexpr (requires(R & r) { r.onBeforeStore(); }) const_cast<R&>(v).onBeforeStore();
    jsonio::MakeObject(out);
    WriteStoredFields(TypeOf<R>(), &v, out, ctx);
}
}
;

}  // namespace platform
