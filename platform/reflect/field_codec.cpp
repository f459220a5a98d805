/*
 * Turns reflected values into content JSON and back. Loading walks the keys of a JSON object,
 * finds the matching FieldInfo and lets its read function fill the value; the codecs for vectors,
 * quaternions and colours do this through the checked readers in jsonio. Nested reads push their
 * key or index onto the LoadContext with a Scope, so a mismatch reaches Fail with the full path
 * and leaves as a ContentError. Storing walks the type chain instead and fills the output through
 * each field's write function.
 */
#include "platform/reflect/field_codec.h"

#include <map>
#include <memory>
#include <mutex>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/reflect/suggest.h"

namespace platform {

// The map owns each TypeInfo through a unique_ptr and nothing is erased, so the returned reference
// stays valid after the lock is released and later names are added. The mutex covers both lookup
// and insertion, so two threads asking for a new name get the same object.
const TypeInfo& BuiltinType(std::string_view name) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> types;
    std::lock_guard lock(mutex);
    auto it = types.find(name);
    if (it == types.end())
        it = types
                 .emplace(std::string(name), std::make_unique<TypeInfo>(std::string(name), "System",
                                                                        TypeKind::Builtin))
                 .first;
    return *it->second;
}

// Joins the open scopes from outermost to innermost: "offset" then "1" gives "/offset/1". With no
// scope open the result is "/".
std::string LoadContext::Location() const {
    std::string s;
    for (const auto& p : m_path) s += "/" + p;
    return s.empty() ? "/" : s;
}

void LoadContext::Fail(const std::string& what) const {
    throw ContentError(m_file + ": at " + Location() + ": " + what);
}

void StoreContext::WriteReference(const Object* target, nlohmann::json& out) {
    out = ReferenceTo(target);
}

namespace jsonio {

bool IsNull(const nlohmann::json& j) {
    return j.is_null();
}
bool IsInteger(const nlohmann::json& j) {
    return j.is_number_integer();
}
bool IsString(const nlohmann::json& j) {
    return j.is_string();
}
bool IsArray(const nlohmann::json& j) {
    return j.is_array();
}
bool IsObject(const nlohmann::json& j) {
    return j.is_object();
}
const char* TypeName(const nlohmann::json& j) {
    return j.type_name();
}

bool ReadBool(const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_boolean()) ctx.Fail("expected true or false, got " + std::string(j.type_name()));
    return j.get<bool>();
}

double ReadNumber(const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_number()) ctx.Fail("expected a number, got " + std::string(j.type_name()));
    return j.get<double>();
}

float ReadFloat(const nlohmann::json& j, LoadContext& ctx) {
    const double d = ReadNumber(j, ctx);
    // Checked before the cast, because converting a double beyond the float range is undefined.
    // Excess precision is accepted and rounded.
    if (std::abs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        ctx.Fail("the number " + j.dump() + " is beyond the range of a 32-bit float");
    return static_cast<float>(d);
}

std::int64_t ReadInteger(const nlohmann::json& j, LoadContext& ctx, std::int64_t min,
                         std::int64_t max) {
    if (!j.is_number_integer()) ctx.Fail("expected an integer, got " + std::string(j.type_name()));
    // Values above the int64 range are held as unsigned and would turn negative in
    // get<std::int64_t>(). With limits of -2147483648..2147483647, 18446744073709551615 would read
    // as -1 and pass, so it is compared as unsigned first.
    const bool tooLarge =
        j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(max);
    if (tooLarge || j.get<std::int64_t>() < min || j.get<std::int64_t>() > max)
        ctx.Fail("the integer " + j.dump() + " is outside " + std::to_string(min) + ".." +
                 std::to_string(max));
    return j.get<std::int64_t>();
}

std::uint64_t ReadUnsigned(const nlohmann::json& j, LoadContext& ctx, std::uint64_t max) {
    if (!j.is_number_integer()) ctx.Fail("expected an integer, got " + std::string(j.type_name()));
    // The sign must be tested before the unsigned read: -1 would become 18446744073709551615 and
    // pass a 64-bit maximum.
    const bool negative = !j.is_number_unsigned() && j.get<std::int64_t>() < 0;
    if (negative || j.get<std::uint64_t>() > max)
        ctx.Fail("the integer " + j.dump() + " is outside 0.." + std::to_string(max));
    return j.get<std::uint64_t>();
}

std::string ReadString(const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_string()) ctx.Fail("expected a text, got " + std::string(j.type_name()));
    return j.get<std::string>();
}

std::size_t ReadArraySize(const nlohmann::json& j, LoadContext& ctx, const char* what) {
    if (!j.is_array()) ctx.Fail(std::string("expected ") + what + ", got " + j.type_name());
    return j.size();
}

const nlohmann::json& Element(const nlohmann::json& j, std::size_t i) {
    return j[i];
}

void WriteBool(nlohmann::json& out, bool v) {
    out = v;
}
void WriteInteger(nlohmann::json& out, std::int64_t v) {
    out = v;
}
void WriteUnsigned(nlohmann::json& out, std::uint64_t v) {
    out = v;
}
void WriteNumber(nlohmann::json& out, double v) {
    out = v;
}
void WriteString(nlohmann::json& out, std::string_view v) {
    out = std::string(v);
}
void MakeArray(nlohmann::json& out) {
    out = nlohmann::json::array();
}
void MakeObject(nlohmann::json& out) {
    out = nlohmann::json::object();
}
// The reference points into the array's own storage, so it must be written before the next Append,
// which may move the elements.
nlohmann::json& Append(nlohmann::json& out) {
    out.emplace_back();
    return out.back();
}

}  // namespace jsonio

namespace {

// Components are written straight into `v`, so a failure at index 2 leaves indices 0 and 1 already
// changed. The length must match exactly; missing components are not filled in.
template <class Vec, int N>
void ReadVec(Vec& v, const nlohmann::json& j, LoadContext& ctx, const char* what) {
    if (!j.is_array() || j.size() != static_cast<std::size_t>(N))
        ctx.Fail(std::string("expected ") + what + " as an array of " + std::to_string(N) +
                 " numbers");
    for (int i = 0; i < N; ++i) {
        LoadContext::Scope s(ctx, std::to_string(i));
        if constexpr (std::is_integral_v<typename Vec::value_type>)
            v[i] = static_cast<typename Vec::value_type>(jsonio::ReadInteger(
                j[i], ctx, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        else
            v[i] = jsonio::ReadFloat(j[i], ctx);
    }
}

// Float components are stored as doubles, which hold every float exactly, so reading them back
// yields the same value.
template <class Vec, int N>
void WriteVec(const Vec& v, nlohmann::json& out) {
    out = nlohmann::json::array();
    for (int i = 0; i < N; ++i) out.push_back(v[i]);
}

}  // namespace

void FieldCodec<glm::vec2>::Read(glm::vec2& v, const nlohmann::json& j, LoadContext& c) {
    ReadVec<glm::vec2, 2>(v, j, c, "a 2D vector");
}
void FieldCodec<glm::vec2>::Write(const glm::vec2& v, nlohmann::json& o, StoreContext&) {
    WriteVec<glm::vec2, 2>(v, o);
}
void FieldCodec<glm::ivec2>::Read(glm::ivec2& v, const nlohmann::json& j, LoadContext& c) {
    ReadVec<glm::ivec2, 2>(v, j, c, "a 2D integer vector");
}
void FieldCodec<glm::ivec2>::Write(const glm::ivec2& v, nlohmann::json& o, StoreContext&) {
    WriteVec<glm::ivec2, 2>(v, o);
}
void FieldCodec<glm::vec3>::Read(glm::vec3& v, const nlohmann::json& j, LoadContext& c) {
    ReadVec<glm::vec3, 3>(v, j, c, "a 3D vector");
}
void FieldCodec<glm::vec3>::Write(const glm::vec3& v, nlohmann::json& o, StoreContext&) {
    WriteVec<glm::vec3, 3>(v, o);
}
void FieldCodec<glm::vec4>::Read(glm::vec4& v, const nlohmann::json& j, LoadContext& c) {
    ReadVec<glm::vec4, 4>(v, j, c, "a 4D vector");
}
void FieldCodec<glm::vec4>::Write(const glm::vec4& v, nlohmann::json& o, StoreContext&) {
    WriteVec<glm::vec4, 4>(v, o);
}

// The array length picks the form: four numbers are x, y, z, w, and anything else must pass as
// three Euler angles. Four components are taken as given, without normalising.
void FieldCodec<glm::quat>::Read(glm::quat& q, const nlohmann::json& j, LoadContext& c) {
    if (j.is_array() && j.size() == 4) {
        glm::vec4 v;
        ReadVec<glm::vec4, 4>(v, j, c, "a quaternion");
        // The glm constructor takes w first, while the JSON has it last.
        q = glm::quat(v.w, v.x, v.y, v.z);
    } else {
        glm::vec3 e;
        ReadVec<glm::vec3, 3>(e, j, c, "Euler angles in degrees");
        q = QuatFromEulerDegrees(e);
    }
}

// Stores three angles even when the value was read from four components, so a load and store can
// change the form in the file but keeps the rotation, up to rounding.
void FieldCodec<glm::quat>::Write(const glm::quat& q, nlohmann::json& o, StoreContext&) {
    WriteVec<glm::vec3, 3>(EulerDegreesFromQuat(q), o);
}

void FieldCodec<Color>::Write(const Color& v, nlohmann::json& o, StoreContext&) {
    o = {v.r, v.g, v.b, v.a};
}

// Driven by the keys present in the JSON: a field that is not mentioned keeps the value `obj`
// already had. Fields read before a failure stay changed, so a caller that needs all or nothing
// must read into a copy, as the record codec does.
void ReadStoredFields(const TypeInfo& type, void* obj, const nlohmann::json& fields,
                      LoadContext& ctx) {
    if (!fields.is_object()) ctx.Fail("expected an object of fields for " + type.name());
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        LoadContext::Scope s(ctx, it.key());
        const FieldInfo* f = type.FindField(it.key());
        // A field that exists but is not stored is rejected just like an unknown name.
        if (!f || !f->stored) {
            std::vector<std::string> names;
            // Suggestions cover the stored fields of the type and its bases, leaving out the
            // private fields of bases.
            for (const TypeInfo* t = &type; t; t = t->base())
                for (const FieldInfo& fi : t->fields())
                    if (fi.stored && (t == &type || !fi.isPrivate)) names.push_back(fi.name);
            ctx.Fail("unknown field \"" + it.key() + "\" of " + type.name() +
                     DidYouMean(it.key(), names));
        }
        f->read(obj, it.value(), ctx);
    }
}

void WriteStoredFields(const TypeInfo& type, const void* obj, nlohmann::json& out,
                       StoreContext& ctx) {
    // Base-class fields first, in declaration order, as an inspector shows them.
    std::vector<const TypeInfo*> chain;
    // Inserting at the front reverses the walk from derived to base.
    for (const TypeInfo* t = &type; t; t = t->base()) chain.insert(chain.begin(), t);
    for (const TypeInfo* t : chain)
        for (const FieldInfo& f : t->fields()) {
            if (!f.stored) continue;
            nlohmann::json v;
            f.write(obj, v, ctx);
            // If a base and a derived class share a field name, the derived value is written later
            // and replaces the base one.
            out[f.name] = std::move(v);
        }
}

void FieldCodec<Color>::Read(Color& v, const nlohmann::json& j, LoadContext& c) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // Checking every digit first keeps std::stoi from throwing, or from accepting a sign or
        // space inside a pair.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            auto byte = [&](std::size_t i) {
                return std::stoi(s.substr(i, 2), nullptr, 16) / 255.f;
            };
            // "#FF8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, with alpha 1 because no
            // fourth pair is present.
            v = Color(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f);
            return;
        }
        c.Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        c.Fail("expected a colour as [r, g, b] or [r, g, b, a]");
    // Alpha starts at 1, so a three-element array is opaque. Channels are not clamped to 0..1.
    float ch[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < j.size(); ++i) {
        LoadContext::Scope s(c, std::to_string(i));
        ch[i] = jsonio::ReadFloat(j[i], c);
    }
    v = Color(ch[0], ch[1], ch[2], ch[3]);
}

glm::quat QuatFromEulerDegrees(const glm::vec3& d) {
    const glm::vec3 r = glm::radians(d);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;  // Z first, then X, then Y
}

// Inverts QuatFromEulerDegrees by reading the angles from the matrix of Y * X * Z. There, row 1 is
// (cos x sin z, cos x cos z, -sin x) and column 2 is (sin y cos x, -sin x, cos y cos x), so the
// cos x factor cancels in each atan2.
glm::vec3 EulerDegreesFromQuat(const glm::quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm indexes matrices by column first; this lets the formulas below use row, column.
    auto at = [&](int r, int c) { return m[c][r]; };
    const float sx = -at(1, 2);
    float x, y, z;
    // Beyond about 89.2 degrees of x, cos x is close to zero and the atan2 arguments lose their
    // meaning. The limit also keeps a value rounded past 1 out of asin.
    if (std::abs(sx) < 0.9999f) {
        x = std::asin(sx);
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        // At the pole y and z turn about the same axis, so z is fixed at 0 and y takes the whole
        // turn. For x = 90, y = 30, z = 10 this gives y = 20, z = 0, the same rotation.
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0.f;
    }
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    // Negative angles move up one turn, so -30 is written as 330.
    for (int i = 0; i < 3; ++i)
        if (deg[i] < 0.f) deg[i] += 360.f;
    return deg;
}

}  // namespace platform
