/*
 * Turns a JSON list of keys into an AnimationCurve and back for the stored-field system. Reading
 * checks the outer list, then each key, then each number, and opens a context scope at each level
 * so a failure carries its place. The code after each Fail relies on it not returning.
 */
#include "platform/tween/animation_curve_field.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace platform {
namespace {

// The finite check follows the conversion because a JSON number such as 1e39 fits a double but
// overflows a float.
float ReadFinite(const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_number()) ctx.Fail("expected a number, got " + std::string(j.type_name()));
    const float f = j.get<float>();
    if (!std::isfinite(f)) ctx.Fail("expected a finite number");
    return f;
}

Keyframe ReadKey(const nlohmann::json& j, LoadContext& ctx) {
    Keyframe k;
    if (j.is_array()) {
        if (j.size() != 2 && j.size() != 4)
            ctx.Fail("expected a key as [time, value] or [time, value, inTangent, outTangent]");
        // The order here is the stored order of the array form. With [0.5, 1] the loop fills time
        // and value and leaves both tangents at 0. The size check above keeps the index within
        // these four.
        float* parts[] = {&k.time, &k.value, &k.inTangent, &k.outTangent};
        for (std::size_t i = 0; i < j.size(); ++i) {
            LoadContext::Scope s(ctx, std::to_string(i));
            *parts[i] = ReadFinite(j[i], ctx);
        }
        return k;
    }
    if (!j.is_object())
        ctx.Fail("expected a key as an array or an object, got " + std::string(j.type_name()));
    struct Part {
        const char* name;
        float* target;
        bool required;
    };
    // This table drives both the reading and the search for unknown names below, so a new field
    // needs one entry here.
    const Part parts[] = {{"time", &k.time, true},
                          {"value", &k.value, true},
                          {"inTangent", &k.inTangent, false},
                          {"outTangent", &k.outTangent, false}};
    for (const Part& p : parts) {
        auto it = j.find(p.name);
        if (it == j.end()) {
            if (p.required) ctx.Fail(std::string("a key needs \"") + p.name + "\"");
            continue;
        }
        LoadContext::Scope s(ctx, p.name);
        *p.target = ReadFinite(*it, ctx);
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const Part& p : parts) known = known || it.key() == p.name;
        if (!known) ctx.Fail("unknown key field \"" + it.key() + "\"");
    }
    return k;
}

}  // namespace

void FieldCodec<AnimationCurve>::Read(AnimationCurve& v, const nlohmann::json& j,
                                      LoadContext& ctx) {
    if (!j.is_array())
        ctx.Fail("expected a curve as a list of keys, got " + std::string(j.type_name()));
    std::vector<Keyframe> keys;
    keys.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        LoadContext::Scope s(ctx, std::to_string(i));
        keys.push_back(ReadKey(j[i], ctx));
    }
    // Assigned only after the whole list is read; the constructor sorts the keys by time.
    v = AnimationCurve(std::move(keys));
}

void FieldCodec<AnimationCurve>::Write(const AnimationCurve& v, nlohmann::json& out,
                                       StoreContext&) {
    out = nlohmann::json::array();
    // Writes the four-number form, whichever form the key was read from.
    for (const Keyframe& k : v.keys()) out.push_back({k.time, k.value, k.inTangent, k.outTangent});
}

}  // namespace platform
