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

// A rect as UI quads draw it (see UiQuad): `min`/`max` in screen pixels along the rect's
// own axes, put on screen by `origin`, `axisX` and `axisY`. An upright rect gets the
// screen's frame, so its min/max are plain screen pixels.
struct UiFrame {
    glm::vec2 min{0.f};
    glm::vec2 max{0.f};
    glm::vec2 origin{0.f};
    glm::vec2 axisX{1.f, 0.f};
    glm::vec2 axisY{0.f, 1.f};

    [[nodiscard]] bool IsUpright() const {
        return origin == glm::vec2(0.f) && axisX == glm::vec2(1.f, 0.f) &&
               axisY == glm::vec2(0.f, 1.f);
    }
    // Gives `q` (min/max already frame points) this frame, moved by `offset` screen pixels.
    void Place(UiQuad& q, glm::vec2 offset) const;
};

// Where a graphic draws this frame: its rect in its own local space, and the matrix from
// there to screen pixels (origin bottom-left).
struct UiPlacement {
    glm::mat4 toScreen{1.f};
    glm::vec2 localMin{0.f};
    glm::vec2 localSize{0.f};
    // Screen-space bounds of the rect (its bounding box when the rect is rotated).
    void ScreenBounds(glm::vec2& min, glm::vec2& max) const;
    // Screen pixels per canvas unit along the rect's x and y axes.
    [[nodiscard]] glm::vec2 PixelScale() const;
    // The rect as drawn: rotated (or mirrored) rects keep their shape and orientation.
    [[nodiscard]] UiFrame Frame() const;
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
