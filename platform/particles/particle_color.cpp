/*
 * Turns a particle's random draw and its system's cycle position into a start colour, and reads
 * and writes the colour values as JSON. ParticleColor::Sample picks the inputs by mode and leaves
 * gradient lookups to ColorGradient::Evaluate, which relies on keys sorted by time. Both the list
 * constructor and the gradient reader therefore sort before handing a value on.
 */
#include "platform/particles/particle_color.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace platform {

ColorGradient::ColorGradient(std::initializer_list<GradientKey> k) : keys(k) {
    Normalize();
}

void ColorGradient::Normalize() {
    // The stable sort keeps keys of equal time in their given order, which allows a hard step:
    // with two keys at 0.5, a t of 0.5 ends on the first colour and anything later starts from the
    // second.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const GradientKey& a, const GradientKey& b) { return a.time < b.time; });
}

Color ColorGradient::Evaluate(float t) const {
    if (keys.empty()) return Color::White();
    t = std::clamp(t, 0.f, 1.f);
    if (t <= keys.front().time) return keys.front().color;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const GradientKey& b = keys[i];
        if (t <= b.time) {
            // The earlier tests failed for a, so t lies above a.time and at most at b.time. Keys
            // at 0.2 and 0.6 with t = 0.3 give a weight of 0.1 / 0.4 = 0.25.
            const GradientKey& a = keys[i - 1];
            const float span = b.time - a.time;
            return span > 0.f ? Color::Lerp(a.color, b.color, (t - a.time) / span) : b.color;
        }
    }
    return keys.back().color;
}

Color ParticleColor::Sample(float systemTime, float random) const {
    switch (mode) {
        case ParticleColorMode::Color:
            return colorMax;
        case ParticleColorMode::TwoColors:
            return Color::Lerp(colorMin, colorMax, random);
        case ParticleColorMode::Gradient:
            return gradientMax.Evaluate(systemTime);
        case ParticleColorMode::TwoGradients:
            return Color::Lerp(gradientMin.Evaluate(systemTime), gradientMax.Evaluate(systemTime),
                               random);
        case ParticleColorMode::RandomColor:
            return gradientMax.Evaluate(random);
    }
    return colorMax;
}

void FieldCodec<ColorGradient>::Read(ColorGradient& v, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_object()) {  // {"keys": [...]}
        ColorGradient tmp;
        ReadStoredFields(TypeOf<ColorGradient>(), &tmp, j, ctx);
        for (const GradientKey& k : tmp.keys)
            if (k.time < 0.f || k.time > 1.f) ctx.Fail("gradient key time must be within 0..1");
        tmp.Normalize();
        v = std::move(tmp);
        return;
    }
    if (!j.is_array()) ctx.Fail("expected a gradient: a list of keys or of colours");
    ColorGradient out;
    const std::size_t n = j.size();
    for (std::size_t i = 0; i < n; ++i) {
        LoadContext::Scope s(ctx, std::to_string(i));
        GradientKey key;
        if (j[i].is_object()) {
            FieldCodec<GradientKey>::Read(key, j[i], ctx);
            if (key.time < 0.f || key.time > 1.f) ctx.Fail("gradient key time must be within 0..1");
        } else {
            FieldCodec<Color>::Read(key.color, j[i], ctx);
            // Plain colours are spread evenly: three land at 0, 0.5 and 1. A single one goes to 0,
            // which avoids dividing by zero.
            key.time = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.f;
        }
        out.keys.push_back(key);
    }
    out.Normalize();
    v = std::move(out);
}

void FieldCodec<ColorGradient>::Write(const ColorGradient& v, nlohmann::json& out,
                                      StoreContext& ctx) {
    // Writes the key form whichever form was read, so evenly spaced colours come back with
    // explicit times.
    out = nlohmann::json::array();
    for (const GradientKey& k : v.keys) {
        nlohmann::json item;
        FieldCodec<GradientKey>::Write(k, item, ctx);
        out.push_back(std::move(item));
    }
}

void FieldCodec<ParticleColor>::Read(ParticleColor& v, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_array() || j.is_string()) {
        Color c;
        FieldCodec<Color>::Read(c, j, ctx);
        v = ParticleColor(c);
        return;
    }
    if (!j.is_object()) ctx.Fail("expected a colour or an object of ParticleColor");
    // Starting from the current value keeps any field the object leaves out, and v changes only
    // after the read has returned.
    ParticleColor tmp = v;
    ReadStoredFields(TypeOf<ParticleColor>(), &tmp, j, ctx);
    v = std::move(tmp);
}

void FieldCodec<ParticleColor>::Write(const ParticleColor& v, nlohmann::json& out,
                                      StoreContext& ctx) {
    out = nlohmann::json::object();
    WriteStoredFields(TypeOf<ParticleColor>(), &v, out, ctx);
}

}  // namespace platform
