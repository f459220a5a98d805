#pragma once
// Font: a TrueType font baked once into a glyph atlas (stb_truetype), with text
// measurement and one UI quad per glyph. Covers printable ASCII and Latin-1; other
// characters draw as '?'. Sizes are em sizes in pixels; text is UTF-8.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/math/color.h"
#include "platform/render/graphics_device.h"
#include "platform/render/texture.h"

namespace platform {

class Font {
public:
    // Reads and bakes a .ttf file; null, with "render: <path>: <what>" logged, when it
    // cannot. `bakeSize` is the em size of the atlas glyphs in pixels (larger draws sharper).
    static std::unique_ptr<Font> Load(const std::string& path, float bakeSize = 64.f);
    // DejaVu Sans or DejaVu Sans Bold from the system font folder.
    static std::unique_ptr<Font> LoadDefault(bool bold);
    ~Font();

    [[nodiscard]] const std::string& path() const { return m_path; }
    // Glyph atlas: white, coverage in alpha, bilinear, clamped.
    [[nodiscard]] const std::shared_ptr<Texture2D>& atlas() const { return m_atlas; }

    // Vertical metrics at em size `size` (pixels): ascent above the baseline, descent below
    // it (positive), and the distance between baselines.
    [[nodiscard]] float Ascent(float size) const { return m_ascent * size; }
    [[nodiscard]] float Descent(float size) const { return m_descent * size; }
    [[nodiscard]] float LineHeight(float size) const { return m_lineHeight * size; }

    // Advance width of the widest line and the height of all lines ('\n' breaks lines).
    [[nodiscard]] glm::vec2 Measure(std::string_view text, float size) const;

    // Appends one quad per visible glyph of `text`, the first line's baseline starting at
    // `baseline` (pixels, y up); later lines go down by LineHeight. Returns the advance
    // width of the last line.
    float AppendGlyphQuads(std::string_view text, glm::vec2 baseline, float size,
                           const Color& color, std::vector<UiQuad>& out) const;

private:
    Font() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_path;
    std::shared_ptr<Texture2D> m_atlas;
    // Per unit of em size.
    float m_ascent = 0.f, m_descent = 0.f, m_lineHeight = 0.f;
};

// Decodes the next UTF-8 code point at `i` and advances `i`; malformed input yields U+FFFD.
[[nodiscard]] char32_t NextCodePoint(std::string_view s, std::size_t& i);

}  // namespace platform
