#pragma once
// Image: fills its RectLayout with a colour, optionally with rounded corners, optionally
// showing a picture (the texture times the colour). The picture is the one set by code, else
// the stored `picture` asset ({"picture": {"asset": "Textures/white_circle.png"}}). An
// override picture, when set, is shown instead of the picture.
#include <memory>

#include "platform/render/texture.h"
#include "platform/render/texture_asset.h"
#include "platform/ui/graphic.h"

namespace platform {

class Image : public Graphic {
    KESTREL_CLASS(Image, Graphic)
public:
    static void Reflect(TypeBuilder<Image>& t) {
        t.field("cornerRadius", &Image::cornerRadius);
        t.field("picture", &Image::picture);
    }

    float cornerRadius = 0.f;  // canvas units; 0 draws square corners
    // The picture from content; a picture set by SetSprite takes its place.
    Ref<TextureAsset> picture;

    // The picture: the one set by code, else the picture asset's texture, else null.
    [[nodiscard]] const std::shared_ptr<Texture2D>& sprite() const {
        if (m_sprite) return m_sprite;
        if (const TextureAsset* a = picture.get()) return a->texture();
        return m_sprite;
    }
    void SetSprite(std::shared_ptr<Texture2D> t) { m_sprite = std::move(t); }
    [[nodiscard]] const std::shared_ptr<Texture2D>& overrideSprite() const { return m_override; }
    void SetOverrideSprite(std::shared_ptr<Texture2D> t) { m_override = std::move(t); }
    // The picture drawn: the override when set, else the picture; null draws the colour.
    [[nodiscard]] const Texture2D* activeSprite() const {
        return m_override ? m_override.get() : sprite().get();
    }

    void Populate(const UiPlacement& at, glm::vec2 offset, const Color* tint,
                  std::vector<UiQuad>& out) const override;

private:
    std::shared_ptr<Texture2D> m_sprite;
    std::shared_ptr<Texture2D> m_override;
};

}  // namespace platform
