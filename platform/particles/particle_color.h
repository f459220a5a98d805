#pragma once
// Colour values of the particle module: ColorGradient (colour keys over 0..1) and
// ParticleColor, a particle system's start colour (one colour, a random blend of two, a
// gradient over the system's duration, a random blend of two gradients, or a random point
// of one gradient). Both are plain values, copied whole.
//
// Content forms of a ParticleColor: a colour ([r,g,b,a] or "#RRGGBBAA") for a single
// colour, or {"mode": "TwoColors", "colorMin": ..., "colorMax": ..., "gradientMin": ...,
// "gradientMax": ...} with any fields left out. A gradient is a list of keys
// [{"time": 0, "color": ...}, ...] or a list of colours spaced evenly over 0..1.
#include <vector>

#include "platform/math/color.h"
#include "platform/reflect/type_builder.h"

namespace platform {

struct GradientKey {
    KESTREL_RECORD(GradientKey)
public:
    static void Reflect(TypeBuilder<GradientKey>& t) {
        t.field("time", &GradientKey::time);
        t.field("color", &GradientKey::color);
    }
    float time = 0.f;  // 0..1
    Color color = Color::White();
    friend bool operator==(const GradientKey&, const GradientKey&) = default;
};

class ColorGradient {
    KESTREL_RECORD(ColorGradient)
public:
    static void Reflect(TypeBuilder<ColorGradient>& t) { t.field("keys", &ColorGradient::keys); }

    ColorGradient() = default;
    // Keys in any order; they are sorted by time.
    ColorGradient(std::initializer_list<GradientKey> k);
    // One colour over the whole range.
    static ColorGradient Constant(const Color& c) { return ColorGradient{{0.f, c}}; }

    // Colour at `t` (clamped to 0..1), interpolated linearly between the neighbouring
    // keys; the first/last key's colour before/after them; white without keys.
    [[nodiscard]] Color Evaluate(float t) const;
    // Sorts the keys by time (call after editing `keys` directly).
    void Normalize();

    std::vector<GradientKey> keys;
    friend bool operator==(const ColorGradient&, const ColorGradient&) = default;
};

enum class ParticleColorMode { Color, TwoColors, Gradient, TwoGradients, RandomColor };
inline void ReflectEnum(EnumBuilder<ParticleColorMode>& e) {
    e.name("ParticleColorMode")
        .value("Color", ParticleColorMode::Color)
        .value("TwoColors", ParticleColorMode::TwoColors)
        .value("Gradient", ParticleColorMode::Gradient)
        .value("TwoGradients", ParticleColorMode::TwoGradients)
        .value("RandomColor", ParticleColorMode::RandomColor);
}

class ParticleColor {
    KESTREL_RECORD(ParticleColor)
public:
    static void Reflect(TypeBuilder<ParticleColor>& t) {
        t.field("mode", &ParticleColor::mode);
        t.field("colorMin", &ParticleColor::colorMin);
        t.field("colorMax", &ParticleColor::colorMax);
        t.field("gradientMin", &ParticleColor::gradientMin);
        t.field("gradientMax", &ParticleColor::gradientMax);
    }

    ParticleColor() = default;
    // Single colour (held as the maximum colour).
    ParticleColor(const Color& c)
        : mode(ParticleColorMode::Color), colorMax(c) {}  // NOLINT: implicit on purpose
    ParticleColor(const Color& min, const Color& max)
        : mode(ParticleColorMode::TwoColors), colorMin(min), colorMax(max) {}
    // Gradient over the system's duration (held as the maximum gradient).
    ParticleColor(const ColorGradient& g)
        : mode(ParticleColorMode::Gradient), gradientMax(g) {}  // NOLINT
    ParticleColor(const ColorGradient& min, const ColorGradient& max)
        : mode(ParticleColorMode::TwoGradients), gradientMin(min), gradientMax(max) {}
    static ParticleColor Random(const ColorGradient& g) {
        ParticleColor c(g);
        c.mode = ParticleColorMode::RandomColor;
        return c;
    }

    // The single colour (the maximum colour).
    [[nodiscard]] const Color& color() const { return colorMax; }
    // The single gradient (the maximum gradient).
    [[nodiscard]] const ColorGradient& gradient() const { return gradientMax; }

    // The start colour of one particle. `systemTime` is the emitter's playback position
    // over its duration (0..1); `random` a uniform draw in 0..1 for this particle.
    //   Color: colorMax.  TwoColors: colorMin..colorMax at `random`.
    //   Gradient: gradientMax at `systemTime`.  TwoGradients: gradientMin..gradientMax,
    //   both at `systemTime`, blended at `random`.  RandomColor: gradientMax at `random`.
    [[nodiscard]] Color Sample(float systemTime, float random) const;

    ParticleColorMode mode = ParticleColorMode::Color;
    Color colorMin = Color::White();
    Color colorMax = Color::White();
    ColorGradient gradientMin;
    ColorGradient gradientMax;
    friend bool operator==(const ParticleColor&, const ParticleColor&) = default;
};

template <>
struct FieldCodec<ColorGradient> {
    static const TypeInfo& Type() { return TypeOf<ColorGradient>(); }
    static void Read(ColorGradient& v, const nlohmann::json& j, LoadContext& ctx);
    static void Write(const ColorGradient& v, nlohmann::json& out, StoreContext& ctx);
};

template <>
struct FieldCodec<ParticleColor> {
    static const TypeInfo& Type() { return TypeOf<ParticleColor>(); }
    static void Read(ParticleColor& v, const nlohmann::json& j, LoadContext& ctx);
    static void Write(const ParticleColor& v, nlohmann::json& out, StoreContext& ctx);
};

}  // namespace platform
