/*
 * Splits a label's text into styled lines, measures them and turns them into glyph quads. Both
 * PreferredSize and Populate take their lines from a cache that is rebuilt on demand. Line metrics
 * come from the regular font, while each run is measured and drawn in its own font.
 */
#include "platform/ui/label.h"

#include <algorithm>
#include <memory>

namespace platform {

const Font* UiFont(bool bold) {
    static std::unique_ptr<Font> fonts[2];
    static bool tried[2] = {false, false};
    const int i = bold ? 1 : 0;
    // A failed load is remembered too, so a missing font is not tried again on later calls.
    if (!tried[i]) {
        tried[i] = true;
        fonts[i] = Font::LoadDefault(bold);
    }
    return fonts[i].get();
}

const std::vector<RichTextLine>& Label::lines() const {
    // The public fields can change without a setter, so the cache compares its inputs. m_parsed
    // covers the first call, when empty text and default flags would already match and leave no
    // lines at all.
    if (!m_parsed || m_parsedText != m_text || m_parsedRich != richText || m_parsedBold != bold) {
        if (richText) {
            m_lines = ParseRichText(m_text, bold);
        } else {
            m_lines.assign(1, RichTextLine{});
            for (char c : m_text) {
                if (c == '\n') {
                    m_lines.emplace_back();
                    continue;
                }
                auto& runs = m_lines.back().runs;
                if (runs.empty()) runs.push_back({std::string(), bold});
                runs.back().text.push_back(c);
            }
        }
        m_parsedText = m_text;
        m_parsedRich = richText;
        m_parsedBold = bold;
        m_parsed = true;
    }
    return m_lines;
}

float Label::LineWidth(const RichTextLine& line, float size) const {
    float w = 0.f;
    for (const RichTextRun& r : line.runs)
        if (const Font* f = UiFont(r.bold)) w += f->Measure(r.text, size).x;
    return w;
}

glm::vec2 Label::PreferredSize() const {
    const Font* f = UiFont(false);
    if (!f) return glm::vec2(0.f);
    float w = 0.f;
    for (const RichTextLine& l : lines()) w = std::max(w, LineWidth(l, fontSize));
    const float n = static_cast<float>(lines().size());
    // There is always at least one line, so empty text still has the height of one.
    return {w, f->Ascent(fontSize) + f->Descent(fontSize) + (n - 1.f) * f->LineHeight(fontSize)};
}

void Label::Populate(const UiPlacement& at, glm::vec2 offset, const Color* tint,
                     std::vector<UiQuad>& out) const {
    const Font* regular = UiFont(false);
    if (!regular || m_text.empty()) return;
    // Glyphs are laid out in the rect's frame, then placed with it, so a rotated label
    // draws rotated text.
    const UiFrame frame = at.Frame();
    const glm::vec2 rmin = frame.min, rmax = frame.max;
    // The list may already hold quads of other graphics; only those from here on get this label's
    // frame.
    const std::size_t first = out.size();
    const float px = fontSize * at.PixelScale().y;  // em size in screen pixels
    if (px <= 0.f) return;
    const auto& ls = lines();
    const float lineH = regular->LineHeight(px), ascent = regular->Ascent(px);
    const float blockH = ascent + regular->Descent(px) + static_cast<float>(ls.size() - 1) * lineH;
    const int a = static_cast<int>(alignment);
    // The enum runs row by row in threes: Right is 5, so column 2 and row 1.
    const int column = a % 3, row = a / 3;  // 0 left/top, 1 centre, 2 right/bottom
    float top = rmax.y;
    // With y from 0 to 100 and a block of 40, top is 70 and the text ends at 30.
    if (row == 1) top = (rmin.y + rmax.y + blockH) * 0.5f;
    if (row == 2) top = rmin.y + blockH;
    const Color c = tint ? *tint : m_color;
    float baseline = top - ascent;
    for (const RichTextLine& line : ls) {
        const float w = LineWidth(line, px);
        float x = rmin.x;
        if (column == 1) x = (rmin.x + rmax.x - w) * 0.5f;
        if (column == 2) x = rmax.x - w;
        for (const RichTextRun& r : line.runs) {
            const Font* f = UiFont(r.bold);
            if (!f) continue;
            x += f->AppendGlyphQuads(r.text, {x, baseline}, px, c, out);
        }
        baseline -= lineH;
    }
    for (std::size_t i = first; i < out.size(); ++i) frame.Place(out[i], offset);
}

}  // namespace platform
