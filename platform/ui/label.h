#pragma once
// Label: rich text (plain text plus <b>…</b>, see rich_text.h) drawn in its RectLayout in
// DejaVu Sans, with DejaVu Sans Bold for bold runs. Lines break at '\n' only (no wrapping);
// each line is aligned in the rect. Opacity is the colour's alpha (alpha / SetAlpha).
#include <string>
#include <vector>

#include "platform/render/font.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rich_text.h"

namespace platform {

enum class TextAlignment {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};
inline void ReflectEnum(EnumBuilder<TextAlignment>& e) {
    e.name("TextAlignment")
        .value("TopLeft", TextAlignment::TopLeft)
        .value("Top", TextAlignment::Top)
        .value("TopRight", TextAlignment::TopRight)
        .value("Left", TextAlignment::Left)
        .value("Center", TextAlignment::Center)
        .value("Right", TextAlignment::Right)
        .value("BottomLeft", TextAlignment::BottomLeft)
        .value("Bottom", TextAlignment::Bottom)
        .value("BottomRight", TextAlignment::BottomRight);
}

// The shared UI fonts, loaded on first use; null (error logged once) when missing.
[[nodiscard]] const Font* UiFont(bool bold);

class Label : public Graphic {
    KESTREL_CLASS(Label, Graphic)
public:
    static void Reflect(TypeBuilder<Label>& t) {
        t.field("text", &Label::m_text);
        t.field("fontSize", &Label::fontSize);
        t.field("bold", &Label::bold);
        t.field("alignment", &Label::alignment);
        t.field("richText", &Label::richText);
        t.method("SetText", &Label::SetText);
    }

    float fontSize = 36.f;  // em size, canvas units
    bool bold = false;      // style outside <b> tags
    TextAlignment alignment = TextAlignment::Center;
    bool richText = true;  // false shows tags as typed

    [[nodiscard]] const std::string& text() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }
    // The styled lines of the current text.
    [[nodiscard]] const std::vector<RichTextLine>& lines() const;
    // Width of the widest line and height of all lines, canvas units.
    [[nodiscard]] glm::vec2 PreferredSize() const;

    void Populate(const UiPlacement& at, glm::vec2 offset, const Color* tint,
                  std::vector<UiQuad>& out) const override;

private:
    float LineWidth(const RichTextLine& line, float size) const;

    std::string m_text;
    mutable std::string m_parsedText;
    mutable bool m_parsedRich = true, m_parsedBold = false, m_parsed = false;
    mutable std::vector<RichTextLine> m_lines;
};

}  // namespace platform
