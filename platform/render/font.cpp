/*
 * Bakes a TrueType file into one coverage atlas at load time, then lays out UTF-8 text against it
 * without rasterising again. Load keeps the font bytes, packs two character ranges and stores
 * metrics per unit of em size, so a later pixel size is a plain multiplication. Measure and
 * AppendGlyphQuads walk text alike: decode a code point, break on a newline, pick a packed glyph,
 * kern, advance. The two loops must stay in step, or measured widths stop matching the drawn text.
 */
#include "platform/render/font.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <stb_truetype.h>

#include "platform/log/log.h"

namespace platform {

namespace {
constexpr int kAtlasSize = 1024;
// Baked ranges: printable ASCII, then Latin-1 (no-break space to y with diaeresis).
constexpr int kAsciiFirst = 32, kAsciiCount = 95;
constexpr int kLatinFirst = 160, kLatinCount = 96;
}  // namespace

struct Font::Impl {
    // stbtt_fontinfo points into these bytes, so they must stay unchanged for as long as info is
    // used.
    std::vector<unsigned char> ttf;
    stbtt_fontinfo info{};
    stbtt_packedchar ascii[kAsciiCount]{};
    stbtt_packedchar latin[kLatinCount]{};
    float bakeSize = 64.f;
    float bakeScale = 1.f;  // font units to atlas pixels

    // Returns the packed table holding cp and sets index to its slot there: U+00E9 (233) gives
    // latin, 73. A character outside both ranges becomes '?' (ascii, 31), and cp is rewritten so
    // that kerning uses the glyph actually drawn.
    const stbtt_packedchar* Glyph(char32_t& cp, int& index) const {
        if (cp >= static_cast<char32_t>(kAsciiFirst) &&
            cp < static_cast<char32_t>(kAsciiFirst + kAsciiCount)) {
            index = static_cast<int>(cp) - kAsciiFirst;
            return ascii;
        }
        if (cp >= static_cast<char32_t>(kLatinFirst) &&
            cp < static_cast<char32_t>(kLatinFirst + kLatinCount)) {
            index = static_cast<int>(cp) - kLatinFirst;
            return latin;
        }
        cp = U'?';
        index = '?' - kAsciiFirst;
        return ascii;
    }
};

// Needs i < s.size(). At least one byte is consumed per call, so the layout loops end. For the
// bytes C3 A9 the lead byte leaves 3, and the result is (3 << 6) | 0x29 = 233.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i++);
    if (c < 0x80) return c;
    int extra;
    char32_t cp;
    if ((c & 0xE0) == 0xC0)
        extra = 1, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        extra = 2, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        extra = 3, cp = c & 0x07;
    else
        return U'\uFFFD';
    for (int k = 0; k < extra; ++k) {
        // A byte that breaks the sequence is not consumed; the next call decodes it as a start of
        // its own.
        if (i >= s.size() || (b(i) & 0xC0) != 0x80) return U'\uFFFD';
        cp = (cp << 6) | (b(i++) & 0x3F);
    }
    return cp;
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::string& path, float bakeSize) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LogErr("render: " + path + ": cannot open font");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->ttf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (impl->ttf.empty() || stbtt_GetNumberOfFonts(impl->ttf.data()) < 1 ||
        !stbtt_InitFont(&impl->info, impl->ttf.data(),
                        stbtt_GetFontOffsetForIndex(impl->ttf.data(), 0))) {
        LogErr("render: " + path + ": not a TrueType font");
        return nullptr;
    }
    impl->bakeSize = std::clamp(bakeSize, 8.f, 128.f);
    impl->bakeScale = stbtt_ScaleForMappingEmToPixels(&impl->info, impl->bakeSize);

    std::vector<unsigned char> alpha(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
    stbtt_pack_context pc;
    // One pixel of padding keeps bilinear sampling from picking up a neighbouring glyph.
    if (!stbtt_PackBegin(&pc, alpha.data(), kAtlasSize, kAtlasSize, 0, 1, nullptr)) {
        LogErr("render: " + path + ": cannot start glyph packing");
        return nullptr;
    }
    stbtt_pack_range ranges[2] = {};
    // STBTT_POINT_SIZE marks the size as an em size, matching bakeScale above.
    ranges[0].font_size = STBTT_POINT_SIZE(impl->bakeSize);
    ranges[0].first_unicode_codepoint_in_range = kAsciiFirst;
    ranges[0].num_chars = kAsciiCount;
    ranges[0].chardata_for_range = impl->ascii;
    ranges[1].font_size = STBTT_POINT_SIZE(impl->bakeSize);
    ranges[1].first_unicode_codepoint_in_range = kLatinFirst;
    ranges[1].num_chars = kLatinCount;
    ranges[1].chardata_for_range = impl->latin;
    const int packed = stbtt_PackFontRanges(&pc, impl->ttf.data(), 0, ranges, 2);
    stbtt_PackEnd(&pc);
    if (!packed) LogWarn("render: " + path + ": some glyphs did not fit the atlas");

    std::unique_ptr<Font> font(new Font());
    font->m_path = path;
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl->info, &asc, &desc, &gap);
    // For 2048 units per em this is 1/2048, so an ascent of 1536 units is stored as 0.75 and
    // Ascent(32) is 24.
    const float perEm = impl->bakeScale / impl->bakeSize;  // font units to pixels per em pixel
    font->m_ascent = asc * perEm;
    font->m_descent = -desc * perEm;
    font->m_lineHeight = (asc - desc + gap) * perEm;

    // Atlas rows go in as baked (top row of the bitmap first), so a glyph's t coordinates
    // from the packer are its v coordinates.
    auto atlas =
        std::make_shared<Texture2D>(kAtlasSize, kAtlasSize, FilterMode::Bilinear, WrapMode::Clamp);
    atlas->name = path;
    std::vector<std::uint8_t> rgba(alpha.size() * 4, 255);
    for (std::size_t i = 0; i < alpha.size(); ++i) rgba[i * 4 + 3] = alpha[i];
    atlas->SetPixels(rgba);
    atlas->Upload();
    font->m_atlas = std::move(atlas);
    font->m_impl = std::move(impl);
    return font;
}

std::unique_ptr<Font> Font::LoadDefault(bool bold) {
    return Load(std::string(SC_FONT_DIR) + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf"));
}

// Empty text still measures one line high, and a trailing newline adds another line.
glm::vec2 Font::Measure(std::string_view text, float size) const {
    float widest = 0.f, pen = 0.f;
    int lines = 1;
    const float s = size / m_impl->bakeSize;
    char32_t prev = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = NextCodePoint(text, i);
        if (cp == U'\n') {
            widest = std::max(widest, pen);
            pen = 0.f;
            prev = 0;
            ++lines;
            continue;
        }
        int index;
        const stbtt_packedchar* range = m_impl->Glyph(cp, index);
        // Kerning comes in font units: bakeScale takes it to atlas pixels, s to the requested
        // size.
        if (prev)
            pen += stbtt_GetCodepointKernAdvance(&m_impl->info, prev, cp) * m_impl->bakeScale * s;
        pen += range[index].xadvance * s;
        prev = cp;
    }
    return {std::max(widest, pen), lines * LineHeight(size)};
}

float Font::AppendGlyphQuads(std::string_view text, glm::vec2 baseline, float size,
                             const Color& color, std::vector<UiQuad>& out) const {
    const float s = size / m_impl->bakeSize;
    float penBake = 0.f;  // pen position in atlas pixels
    char32_t prev = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = NextCodePoint(text, i);
        if (cp == U'\n') {
            baseline.y -= LineHeight(size);
            penBake = 0.f;
            prev = 0;
            continue;
        }
        int index;
        const stbtt_packedchar* range = m_impl->Glyph(cp, index);
        if (prev)
            penBake += stbtt_GetCodepointKernAdvance(&m_impl->info, prev, cp) * m_impl->bakeScale;
        prev = cp;
        float x = penBake, y = 0.f;
        stbtt_aligned_quad q;
        stbtt_GetPackedQuad(range, kAtlasSize, kAtlasSize, index, &x, &y, &q, 0);
        // A space has an empty box: it adds no quad but still advances the pen.
        if (q.x1 > q.x0 && q.y1 > q.y0) {
            UiQuad u;
            // The packer's y grows downwards from the baseline; ours grows upwards.
            u.min = {baseline.x + q.x0 * s, baseline.y - q.y1 * s};
            u.max = {baseline.x + q.x1 * s, baseline.y - q.y0 * s};
            // v is swapped because the quad's lower edge is the later atlas row.
            u.uvMin = {q.s0, q.t1};
            u.uvMax = {q.s1, q.t0};
            u.color = color;
            // The quad does not own the atlas, which must live until the quads are drawn.
            u.texture = m_atlas.get();
            out.push_back(u);
        }
        // stbtt_GetPackedQuad has added the advance to x.
        penBake = x;
    }
    return penBake * s;
}

}  // namespace platform
