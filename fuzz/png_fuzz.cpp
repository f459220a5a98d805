// PNG import: any file gives a texture (the picture, or the placeholder when it cannot be
// used) without crashing and within the pixel budget.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/render/texture_asset.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& path = fuzzsupport::WriteScratch(".png", data, size);
    auto object = platform::ImportTexture(path);
    auto* asset = dynamic_cast<platform::TextureAsset*>(object.get());
    if (!asset) fuzzsupport::Broken("the importer gave no texture asset");
    const auto& t = *asset->texture();
    if (static_cast<std::int64_t>(t.width()) * t.height() > platform::Texture2D::kMaxPixels ||
        t.pixels().size() != static_cast<std::size_t>(t.width()) * t.height() * 4)
        fuzzsupport::Broken("texture outside the budget or with the wrong pixel count");
    return 0;
}
