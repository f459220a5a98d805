/*
 * Keeps an RGBA8 image in CPU memory and checks sizes, coordinates and lengths on the way in. The
 * public constructors pass through CheckedDims into the private one, so the dimensions and the
 * buffer length agree from then on, and the pixel methods index on that basis. Writing pixels
 * leaves the version alone, so a caller can make many edits and then call Upload once; a changed
 * filter or wrap mode raises it at once.
 */
#include "platform/render/texture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log/log.h"

namespace platform {

namespace {
int CheckedSize(int v, const char* what) {
    if (v >= 1 && v <= Texture2D::kMaxSize) return v;
    LogErr(std::string("render: texture: ") + what + " " + std::to_string(v) + " outside 1.." +
           std::to_string(Texture2D::kMaxSize) + ", clamped");
    return std::clamp(v, 1, Texture2D::kMaxSize);
}
}  // namespace

std::uint8_t ToByte(float channel) {
    if (!(channel > 0.f)) return 0;  // also NaN
    if (channel >= 1.f) return 255;
    // Rounds to the nearest step: 0.5 gives 127.5 and is stored as 128.
    return static_cast<std::uint8_t>(std::lround(channel * 255.f));
}

Texture2D::Dims Texture2D::CheckedDims(int width, int height) {
    Dims d{CheckedSize(width, "width"), CheckedSize(height, "height")};
    // Both sides are already within kMaxSize here, so the reduced height is never below 2048: 8192
    // x 8192 becomes 8192 x 2048.
    if (static_cast<std::int64_t>(d.width) * d.height > kMaxPixels) {
        const int fitting = static_cast<int>(kMaxPixels / d.width);
        LogErr("render: texture: " + std::to_string(d.width) + "x" + std::to_string(d.height) + " is more than " +
               std::to_string(kMaxPixels) + " pixels; height reduced to " + std::to_string(fitting));
        d.height = fitting;
    }
    return d;
}

Texture2D::Texture2D(int width, int height, FilterMode filter, WrapMode wrap)
    : Texture2D(CheckedDims(width, height), filter, wrap, nullptr) {}

Texture2D::Texture2D(int width, int height, std::vector<std::uint8_t>&& rgba, FilterMode filter, WrapMode wrap)
    : Texture2D(CheckedDims(width, height), filter, wrap, &rgba) {}

Texture2D::Texture2D(Dims dims, FilterMode filter, WrapMode wrap, std::vector<std::uint8_t>* adopt)
    : m_width(dims.width), m_height(dims.height), m_filter(filter), m_wrap(wrap) {
    const std::size_t bytes = static_cast<std::size_t>(m_width) * m_height * 4;
    // Compared with the checked size, so a buffer made for a size that was clamped normally fails
    // here and is left with the caller unmoved.
    if (adopt && adopt->size() == bytes) {
        m_pixels = std::move(*adopt);
        return;
    }
    m_pixels.assign(bytes, 0);
    if (adopt) SetPixels(*adopt);  // logs the wrong length
}

void Texture2D::SetFilterMode(FilterMode f) {
    if (f != m_filter) ++m_version;
    m_filter = f;
}

void Texture2D::SetWrapMode(WrapMode w) {
    if (w != m_wrap) ++m_version;
    m_wrap = w;
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    x = std::clamp(x, 0, m_width - 1);
    y = std::clamp(y, 0, m_height - 1);
    // In an image 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    std::uint8_t* p = &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

Color Texture2D::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, m_width - 1);
    y = std::clamp(y, 0, m_height - 1);
    const std::uint8_t* p = &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4];
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

void Texture2D::Fill(const Color& c) {
    const std::uint8_t v[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
    for (std::size_t i = 0; i < m_pixels.size(); i += 4) std::copy(v, v + 4, &m_pixels[i]);
}

// All or nothing: a wrong length leaves the old pixels in place. Success does not raise the
// version.
bool Texture2D::SetPixels(std::span<const std::uint8_t> rgba) {
    if (rgba.size() != m_pixels.size()) {
        LogErr("render: texture: SetPixels got " + std::to_string(rgba.size()) +
               " bytes, expected " + std::to_string(m_pixels.size()));
        return false;
    }
    std::copy(rgba.begin(), rgba.end(), m_pixels.begin());
    return true;
}

const std::shared_ptr<Texture2D>& Texture2D::White() {
    // Built once, on the first call. The texture is shared and not const, so a write to it would
    // show wherever it is used.
    static const std::shared_ptr<Texture2D> white = [] {
        auto t = std::make_shared<Texture2D>(1, 1, FilterMode::Point, WrapMode::Repeat);
        t->name = "white";
        t->Fill(Color::White());
        return t;
    }();
    return white;
}

}  // namespace platform
