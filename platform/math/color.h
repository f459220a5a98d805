/*
 * Color is a plain value whose operators work on all four channels, alpha included, and clamp
 * nothing. The two conversions are inverses for ordinary colours in 0..1, up to rounding; greys
 * lose their hue, and alpha passes through only as an argument of HSVToRGB.
 */
#pragma once
// RGBA colour with float channels in 0..1 (linear values as authored), and the
// hue-saturation-value conversions the interface uses.
#include <algorithm>
#include <cmath>

#include <glm/vec4.hpp>

namespace platform {

struct Color {
    float r = 0.f, g = 0.f, b = 0.f, a = 1.f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
    explicit constexpr Color(const glm::vec4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    [[nodiscard]] constexpr glm::vec4 ToVec4() const { return {r, g, b, a}; }

    friend constexpr bool operator==(const Color&, const Color&) = default;
    // Alpha is scaled as well: opaque white times 0.5 has alpha 0.5.
    friend constexpr Color operator*(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
    friend constexpr Color operator+(const Color& x, const Color& y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }

    // Component-wise interpolation, t clamped to 0..1.
    [[nodiscard]] static Color Lerp(const Color& x, const Color& y, float t) {
        t = std::clamp(t, 0.f, 1.f);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }

    // Hue, saturation and value, each in 0..1.
    static void RGBToHSV(const Color& c, float& h, float& s, float& v) {
        const float mx = std::max({c.r, c.g, c.b});
        const float mn = std::min({c.r, c.g, c.b});
        const float d = mx - mn;
        v = mx;
        s = mx > 0.f ? d / mx : 0.f;
        // Greys have no hue; returning 0 here also avoids dividing by zero below.
        if (d <= 0.f) {
            h = 0.f;
            return;
        }
        // The largest channel picks a third of the colour wheel, measured in sixths. For (1, 0,
        // 0.5), red leads and green is below blue, so h is -0.5 + 6 = 5.5, then 5.5 / 6, about
        // 0.917; the added 6 keeps hue from going negative.
        if (mx == c.r)
            h = (c.g - c.b) / d + (c.g < c.b ? 6.f : 0.f);
        else if (mx == c.g)
            h = (c.b - c.r) / d + 2.f;
        else
            h = (c.r - c.g) / d + 4.f;
        h /= 6.f;
    }

    [[nodiscard]] static Color HSVToRGB(float h, float s, float v, float a = 1.f) {
        // Hue wraps around: -0.25 becomes 0.75, so x is 4.5, i is 4 and f is 0.5. At full s and v
        // that gives (0.5, 0, 1).
        h = h - std::floor(h);
        const float x = h * 6.f;
        // A tiny negative hue can round up to exactly 1 above; the remainder turns the resulting 6
        // back into sector 0.
        const int i = static_cast<int>(x) % 6;
        const float f = x - std::floor(x);
        const float p = v * (1.f - s), q = v * (1.f - f * s), t = v * (1.f - (1.f - f) * s);
        switch (i) {
            case 0: return {v, t, p, a};
            case 1: return {q, v, p, a};
            case 2: return {p, v, t, a};
            case 3: return {p, q, v, a};
            case 4: return {t, p, v, a};
            default: return {v, p, q, a};
        }
    }

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

}  // namespace platform
