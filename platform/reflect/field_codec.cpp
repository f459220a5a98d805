#include "platform/reflect/field_codec.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/reflect/suggest.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

const TypeInfo& BuiltinType(std::string_view name) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> types;
    std::lock_guard lock(mutex);
    auto it = types.find(name);
    if (it == types.end())
        it = types.emplace(std::string(name), std::make_unique<TypeInfo>(std::string(name), "System", TypeKind::Builtin)).first;
    return *it->second;
}

std::string LoadContext::Location() const {
    std::string s;
    for (const auto& p : m_path) s += "/" + p;
    return s.empty() ? "/" : s;
}

void LoadContext::Fail(const std::string& what) const {
    throw ContentError(m_file + ": at " + Location() + ": " + what);
}

void ReadStoredFields(const TypeInfo& type, void* obj, const nlohmann::json& fields, LoadContext& ctx) {
    if (!fields.is_object()) ctx.Fail("expected an object of fields for " + type.name());
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        LoadContext::Scope s(ctx, it.key());
        const FieldInfo* f = type.FindField(it.key());
        if (!f || !f->stored) {
            std::vector<std::string> names;
            for (const TypeInfo* t = &type; t; t = t->base())
                for (const FieldInfo& fi : t->fields())
                    if (fi.stored && (t == &type || !fi.isPrivate)) names.push_back(fi.name);
            ctx.Fail("unknown field \"" + it.key() + "\" of " + type.name() + DidYouMean(it.key(), names));
        }
        f->read(obj, it.value(), ctx);
    }
}

void WriteStoredFields(const TypeInfo& type, const void* obj, nlohmann::json& out, StoreContext& ctx) {
    // Base-class fields first, in declaration order, as an inspector shows them.
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = &type; t; t = t->base()) chain.insert(chain.begin(), t);
    for (const TypeInfo* t : chain)
        for (const FieldInfo& f : t->fields()) {
            if (!f.stored) continue;
            nlohmann::json v;
            f.write(obj, v, ctx);
            out[f.name] = std::move(v);
        }
}

void FieldCodec<Color>::Read(Color& v, const nlohmann::json& j, LoadContext& c) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            auto byte = [&](std::size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.f; };
            v = Color(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f);
            return;
        }
        c.Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) c.Fail("expected a colour as [r, g, b] or [r, g, b, a]");
    float ch[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < j.size(); ++i) {
        LoadContext::Scope s(c, std::to_string(i));
        ch[i] = detail::ReadFloat(j[i], c);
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

glm::vec3 EulerDegreesFromQuat(const glm::quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto at = [&](int r, int c) { return m[c][r]; };
    const float sx = -at(1, 2);
    float x, y, z;
    if (std::abs(sx) < 0.9999f) {
        x = std::asin(sx);
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0.f;
    }
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i)
        if (deg[i] < 0.f) deg[i] += 360.f;
    return deg;
}

}  // namespace platform
