#pragma once
// TextureAsset: a PNG file of the content folder as a referenceable asset, so content can
// point at a picture ({"asset": "Textures/white_circle.png"}) through a Ref<TextureAsset>
// field. ImportTexture is the importer for ".png" files; the app registers it with its
// asset database (RegisterImporter(".png", &ImportTexture)).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/reflect/type_builder.h"
#include "platform/render/texture.h"
#include "platform/object/object.h"

namespace platform {

class TextureAsset : public Object {
    KESTREL_CLASS(TextureAsset, Object)
public:
    static void Reflect(TypeBuilder<TextureAsset>&) {}

    // Without a texture, the asset shows the shared white texture.
    TextureAsset() = default;
    explicit TextureAsset(std::shared_ptr<Texture2D> texture) : m_texture(std::move(texture)) {}

    // The loaded picture (never null).
    [[nodiscard]] const std::shared_ptr<Texture2D>& texture() const {
        return m_texture ? m_texture : Texture2D::White();
    }
    // False when the file was missing or malformed and the placeholder is shown instead.
    [[nodiscard]] bool loaded() const { return m_loaded; }
    std::string DisplayName() const override { return texture()->name; }

private:
    friend std::unique_ptr<Object> ImportTexture(const std::filesystem::path& file);
    std::shared_ptr<Texture2D> m_texture;
    bool m_loaded = false;
};

// Largest PNG file read: the raw size of the largest texture at 16 bits a channel, plus
// 1 MiB for chunks; a PNG of a picture we accept, even stored uncompressed, is smaller.
inline constexpr std::int64_t kMaxPngFileBytes = Texture2D::kMaxPixels * 8 + (std::int64_t{1} << 20);

// Decodes `file` (PNG, any bit depth or colour type) into an RGBA8 texture named after the
// file stem, bilinear and clamped. Never throws: a missing or malformed file logs
// "render: <file>: <what>" and gives a 1x1 magenta texture, so whatever refers to it still
// loads and the gap is plain to see.
[[nodiscard]] std::unique_ptr<Object> ImportTexture(const std::filesystem::path& file);

}  // namespace platform
