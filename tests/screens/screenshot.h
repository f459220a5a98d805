#pragma once
// Reading the game's screenshots: PNG pixels by screen point (y up from the bottom, as the
// replay files give them) or by layout point of the interface's 720x1280 reference layout
// (x from the screen's centre line, y up from its bottom; the interface keeps its layout whole
// on any screen, scaled by the smaller of width / 720 and height / 1280).
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/math/color.h"

namespace screens {

struct Rgb {
    int r, g, b;
};
inline Rgb ToRgb(const platform::Color& c) {
    auto byte = [](float v) { return static_cast<int>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return {byte(c.r), byte(c.g), byte(c.b)};
}
inline bool Near(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
inline std::ostream& operator<<(std::ostream& o, Rgb c) { return o << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

class Screenshot {
public:
    bool Load(const std::filesystem::path& png) {
        int n = 0;
        std::unique_ptr<unsigned char, void (*)(void*)> data(stbi_load(png.string().c_str(), &w, &h, &n, 3), stbi_image_free);
        if (!data) return false;
        pixels.assign(data.get(), data.get() + static_cast<std::size_t>(w) * h * 3);
        return true;
    }
    [[nodiscard]] float Scale() const { return std::min(w / 720.f, h / 1280.f); }
    // The pixel at layout point (x, y): x from the screen's centre line, y up from its bottom.
    [[nodiscard]] Rgb AtLayout(float x, float y) const { return AtPixel(w / 2.f + x * Scale(), y * Scale()); }
    // The pixel at screen point (x, y), y up from the bottom; black when no picture is loaded
    // (a run that failed leaves the test's later checks failing, not reading past the end).
    [[nodiscard]] Rgb AtPixel(float x, float y) const {
        if (pixels.empty()) return {0, 0, 0};
        const int px = std::clamp(static_cast<int>(x), 0, w - 1);
        const int py = std::clamp(h - 1 - static_cast<int>(y), 0, h - 1);
        const unsigned char* p = &pixels[(static_cast<std::size_t>(py) * w + px) * 3];
        return {p[0], p[1], p[2]};
    }
    // Pixels matching `pred` in the layout box [x0, x1] x [y0, y1].
    template <class Pred>
    int CountInLayout(float x0, float y0, float x1, float y1, Pred pred) const {
        int n = 0;
        const float s = Scale();
        for (float y = y0 * s; y <= y1 * s; y += 1.f)
            for (float x = w / 2.f + x0 * s; x <= w / 2.f + x1 * s; x += 1.f) n += pred(AtPixel(x, y)) ? 1 : 0;
        return n;
    }
    int w = 0, h = 0;
    std::vector<unsigned char> pixels;
};

}  // namespace screens
