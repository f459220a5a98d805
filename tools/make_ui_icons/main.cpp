// make_ui_icons: draws the interface's icons (coin, knife, clock, sound on and off, arrow
// head) and writes them as PNG files. Shapes are tested per sample on a 4x4 grid in each
// pixel, so edges are smooth; the output is deterministic, so re-running it reproduces the
// committed files.
// Usage: make_ui_icons [output-folder]   (default: <content>/Textures/UI)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "tools/tool_args.h"

namespace {

// Draws six square icons and saves each as an RGBA PNG. The shape functions return inside/outside
// tests in 0..1 coordinates, the icon functions pass these with a colour to the canvas, and the
// canvas turns them into blended pixels. Each fill goes over what is already there, so the order
// of calls inside an icon decides what stays visible. The main function writes the finished
// canvases one by one and turns their results into the exit code.
constexpr double kPi = std::numbers::pi;

// Channels run 0..1 with straight alpha: the colour is not multiplied by `a`. Brace lists depend
// on the r, g, b, a order.
struct Rgba {
    float r, g, b, a;
};

// A picture in progress; coordinates of shapes are in 0..1, y up.
class Canvas {
public:
    // Starts fully transparent, so whatever no shape covers stays see-through in the PNG.
    explicit Canvas(int size) : m_size(size), m_px(static_cast<std::size_t>(size) * size, Rgba{0, 0, 0, 0}) {}

    // Paints `colour` (premultiplied "over") where `inside` holds.
    void Fill(const std::function<bool(double, double)>& inside, Rgba colour) {
        constexpr int kGrid = 4;
        for (int y = 0; y < m_size; ++y)
            for (int x = 0; x < m_size; ++x) {
                int hits = 0;
                for (int sy = 0; sy < kGrid; ++sy)
                    for (int sx = 0; sx < kGrid; ++sx) {
                        const double u = (x + (sx + 0.5) / kGrid) / m_size;
                        // Rows are stored top first while shapes have y up, hence the flip: row 0
                        // samples v close to 1.
                        const double v = 1.0 - (y + (sy + 0.5) / kGrid) / m_size;
                        hits += inside(u, v) ? 1 : 0;
                    }
                if (!hits) continue;
                // Coverage is the share of the 16 samples hit, times the colour's alpha: 8 hits at
                // alpha 0.8 give 0.4.
                const float cover = colour.a * static_cast<float>(hits) / (kGrid * kGrid);
                Rgba& p = m_px[static_cast<std::size_t>(y) * m_size + x];
                const float a = cover + p.a * (1.f - cover);
                // Dividing by the resulting alpha keeps the stored colour straight. White at half
                // cover on an empty pixel gives (1 * 0.5 + 0) / 0.5 = 1 with alpha 0.5, so the
                // edge stays white instead of turning grey. The zero test covers a fully
                // transparent colour on an empty pixel.
                auto mix = [&](float src, float dst) {
                    return a > 0.f ? (src * cover + dst * p.a * (1.f - cover)) / a : 0.f;
                };
                // The new value is built completely before it is assigned, so every mix still
                // reads the old p.a.
                p = {mix(colour.r, p.r), mix(colour.g, p.g), mix(colour.b, p.b), a};
            }
    }

    bool Write(const std::filesystem::path& file) const {
        std::vector<std::uint8_t> bytes(m_px.size() * 4);
        for (std::size_t i = 0; i < m_px.size(); ++i) {
            const Rgba& p = m_px[i];
            const float c[4] = {p.r, p.g, p.b, p.a};
            // Clamping comes before rounding so that the result fits a byte; 0.5 becomes 128.
            for (int k = 0; k < 4; ++k)
                bytes[i * 4 + k] = static_cast<std::uint8_t>(std::lround(std::clamp(c[k], 0.f, 1.f) * 255.f));
        }
        if (!stbi_write_png(file.string().c_str(), m_size, m_size, 4, bytes.data(), m_size * 4)) {
            std::fprintf(stderr, "make_ui_icons: %s: cannot write the file\n", file.string().c_str());
            return false;
        }
        std::printf("wrote %s (%dx%d)\n", file.string().c_str(), m_size, m_size);
        return true;
    }

private:
    int m_size;
    // Row by row from the top, m_size * m_size entries.
    std::vector<Rgba> m_px;
};

// ---- shapes ----
auto Disc(double cx, double cy, double r) {
    // Captures by value, as the other shapes do, because the test outlives this call's parameters.
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
}
auto Ring(double cx, double cy, double r0, double r1) {
    return [=](double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        return d >= r0 && d <= r1;
    };
}
// A convex or concave polygon (even-odd rule), points counter-clockwise or not.
auto Polygon(std::vector<std::pair<double, double>> pts) {
    // Counts the edges crossed to the right of the point; an odd count means inside.
    return [pts = std::move(pts)](double x, double y) {
        bool in = false;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const auto [xi, yi] = pts[i];
            const auto [xj, yj] = pts[j];
            // The first test passes only if the edge's ends lie on different sides of y, so yj -
            // yi is never zero in the division. Its strict comparison also counts a vertex shared
            // by two edges consistently.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    };
}
// A segment of width `w` with round ends.
auto Stroke(double x0, double y0, double x1, double y1, double w) {
    return [=](double x, double y) {
        const double dx = x1 - x0, dy = y1 - y0;
        // Projects the point on the segment; clamping t to 0..1 measures from the nearer end
        // beyond it, which makes the round ends. The two ends must differ, since their squared
        // distance is the divisor.
        const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= w / 2;
    };
}
// Part of a ring between two angles (radians, counter-clockwise from +x).
auto Arc(double cx, double cy, double r, double w, double from, double to) {
    return [=](double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        // atan2 yields -pi..pi, so `from` and `to` must lie in that range with from <= to; an arc
        // cannot cross the -x direction.
        const double a = std::atan2(y - cy, x - cx);
        return std::abs(d - r) <= w / 2 && a >= from && a <= to;
    };
}

constexpr Rgba kWhite{1, 1, 1, 1};
constexpr Rgba kInk{0.16f, 0.13f, 0.22f, 1};

Canvas Coin() {
    Canvas c(96);
    c.Fill(Disc(0.5, 0.46, 0.46), {0.78f, 0.47f, 0.06f, 1});  // the coin's edge, seen below
    c.Fill(Disc(0.5, 0.52, 0.46), {1.0f, 0.78f, 0.18f, 1});
    c.Fill(Ring(0.5, 0.52, 0.33, 0.38), {0.91f, 0.6f, 0.1f, 1});
    // A five-pointed star in the middle.
    std::vector<std::pair<double, double>> star;
    // Ten points 36 degrees apart alternate between radius 0.25 and 0.11; the first is the upper
    // tip at (0.5, 0.77).
    for (int i = 0; i < 10; ++i) {
        const double a = kPi / 2 + i * kPi / 5;
        const double r = i % 2 ? 0.11 : 0.25;
        star.emplace_back(0.5 + r * std::cos(a), 0.52 + r * std::sin(a));
    }
    c.Fill(Polygon(star), {1.0f, 0.93f, 0.55f, 1});
    // Spans radii 0.3925 to 0.4275, between the ring's outer edge at 0.38 and the rim at 0.46, on
    // the upper left.
    c.Fill(Arc(0.5, 0.52, 0.41, 0.035, 1.9, 2.9), {1, 1, 0.9f, 0.8f});  // shine
    return c;
}

Canvas Knife() {
    Canvas c(128);
    // Diagonal kitchen knife: blade from lower left to upper right, handle at the lower left.
    c.Fill(Polygon({{0.36, 0.30}, {0.90, 0.86}, {0.88, 0.94}, {0.46, 0.64}, {0.30, 0.36}}), {0.58f, 0.62f, 0.70f, 1});
    // Shares the edge from (0.36, 0.30) to (0.90, 0.86) with the blade below it, leaving a light
    // strip along that side.
    c.Fill(Polygon({{0.36, 0.30}, {0.90, 0.86}, {0.84, 0.86}, {0.33, 0.36}}), {0.86f, 0.90f, 0.95f, 1});
    c.Fill(Stroke(0.30, 0.31, 0.37, 0.38, 0.12), {0.35f, 0.35f, 0.40f, 1});  // bolster
    c.Fill(Stroke(0.10, 0.10, 0.30, 0.31, 0.13), {0.55f, 0.32f, 0.16f, 1});  // handle
    c.Fill(Disc(0.16, 0.16, 0.02), {0.93f, 0.85f, 0.7f, 1});
    c.Fill(Disc(0.24, 0.24, 0.02), {0.93f, 0.85f, 0.7f, 1});
    return c;
}

Canvas Clock() {
    Canvas c(128);
    c.Fill(Disc(0.5, 0.5, 0.46), {0.25f, 0.55f, 0.95f, 1});
    c.Fill(Disc(0.5, 0.5, 0.38), kWhite);
    for (int i = 0; i < 12; ++i) {
        const double a = i * kPi / 6;
        // With the round ends the marks reach 0.3575 from the centre, inside the white face's
        // 0.38.
        c.Fill(Stroke(0.5 + 0.30 * std::cos(a), 0.5 + 0.30 * std::sin(a), 0.5 + 0.34 * std::cos(a),
                      0.5 + 0.34 * std::sin(a), 0.035),
               kInk);
    }
    c.Fill(Stroke(0.5, 0.5, 0.5, 0.78, 0.06), kInk);   // minute hand
    c.Fill(Stroke(0.5, 0.5, 0.68, 0.42, 0.07), kInk);  // hour hand
    // Drawn last to cover the joint of the hands.
    c.Fill(Disc(0.5, 0.5, 0.05), {0.95f, 0.3f, 0.3f, 1});
    return c;
}

Canvas Speaker(bool on) {
    Canvas c(96);
    c.Fill(Polygon({{0.14, 0.38}, {0.30, 0.38}, {0.52, 0.18}, {0.52, 0.82}, {0.30, 0.62}, {0.14, 0.62}}), kWhite);
    if (on) {
        // Both waves are centred on the middle of the cone's wide side and open about 52 degrees
        // up and down.
        c.Fill(Arc(0.52, 0.5, 0.16, 0.07, -0.9, 0.9), kWhite);
        c.Fill(Arc(0.52, 0.5, 0.31, 0.07, -0.9, 0.9), kWhite);
    } else {
        c.Fill(Stroke(0.64, 0.36, 0.88, 0.64, 0.08), {1, 0.4f, 0.4f, 1});
        c.Fill(Stroke(0.64, 0.64, 0.88, 0.36, 0.08), {1, 0.4f, 0.4f, 1});
    }
    return c;
}

Canvas ArrowHead() {
    Canvas c(64);
    // The third point is the notch in the base: at (0.5, 0.1) two edges lie to the right, so the
    // even-odd rule leaves it empty.
    c.Fill(Polygon({{0.5, 0.98}, {0.98, 0.06}, {0.5, 0.26}, {0.02, 0.06}}), kWhite);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    ToolArgs args;
    // A result of zero or more is the exit code to stop with; a negative one means carry on.
    if (const int code = ParseToolArgs(argc, argv,
                                       "Usage: make_ui_icons [FOLDER]\n"
                                       "Writes the interface's icons (coin, knife, clock, sound on and off, arrow head)\n"
                                       "as PNG files into FOLDER (default: the checkout's content/Textures/UI), the\n"
                                       "same bytes every time.\n",
                                       {}, 1, args);
        code >= 0)
        return code;
    const std::filesystem::path out = args.At(0, (std::filesystem::path(SC_CONTENT_DIR) / "Textures" / "UI").string());
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    bool ok = Coin().Write(out / "coin.png");
    // The write stands left of && so that it still runs after an earlier icon has failed.
    ok = Knife().Write(out / "knife.png") && ok;
    ok = Clock().Write(out / "clock.png") && ok;
    ok = Speaker(true).Write(out / "sound_on.png") && ok;
    ok = Speaker(false).Write(out / "sound_off.png") && ok;
    ok = ArrowHead().Write(out / "arrow_head.png") && ok;
    return ok ? 0 : 1;
}
