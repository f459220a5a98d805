#pragma once
// Graphic: base of the UI components that draw in their object's RectLayout (Image,
// Label). Colour (with opacity in alpha) and whether the pointer can hit it.
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "platform/math/color.h"
#include "platform/render/graphics_device.h"
#include "platform/scene/game_component.h"

namespace platform {

class RectLayout;

// Where a graphic draws this frame: its rect in its own local space, and the matrix from
// there to screen pixels (origin bottom-left).
struct UiPlacement {
    glm::mat4 toScreen{1.f};
    glm::vec2 localMin{0.f};
    glm::vec2 localSize{0.f};
    // Screen-space bounds of the rect (exact unless the rect is rotated).
    void ScreenBounds(glm::vec2& min, glm::vec2& max) const;
    // Screen pixels per canvas unit along the rect's x and y axes.
    [[nodiscard]] glm::vec2 PixelScale() const;
};

class Graphic : public GameComponent {
    KESTREL_CLASS(Graphic, GameComponent)
public:
    static void Reflect(TypeBuilder<Graphic>& t) {
        t.abstract();
        t.field("color", &Graphic::m_color);
        t.field("raycastTarget", &Graphic::raycastTarget);
    }

    // Whether the pointer can hit this graphic (and so the button it belongs to).
    bool raycastTarget = true;

    [[nodiscard]] const Color& color() const { return m_color; }
    void SetColor(const Color& c) { m_color = c; }
    // Opacity, 0..1 (the colour's alpha).
    [[nodiscard]] float alpha() const { return m_color.a; }
    void SetAlpha(float a) { m_color.a = a; }

    // Appends this graphic's quads, moved by `offset` screen pixels, tinted `tint` (the
    // graphic's own colour when null; the shadow effect passes its colour).
    virtual void Populate(const UiPlacement& at, glm::vec2 offset, const Color* tint,
                          std::vector<UiQuad>& out) const = 0;

protected:
    Color m_color = Color::White();
};

}  // namespace platform
