#include "platform/render/texture_asset.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include <stb_image.h>

#include "platform/log/log.h"

namespace platform {
namespace {

std::shared_ptr<Texture2D> Placeholder(const std::string& name) {
    auto t = std::make_shared<Texture2D>(1, 1, FilterMode::Point, WrapMode::Clamp);
    t->Fill(Color(1.f, 0.f, 1.f, 1.f));
    t->name = name;
    return t;
}

}  // namespace

std::unique_ptr<Object> ImportTexture(const std::filesystem::path& file) {
    const std::string name = file.stem().string();
    auto fail = [&](const std::string& what) {
        LogErr("render: " + file.string() + ": " + what);
        return std::make_unique<TextureAsset>(Placeholder(name));
    };

    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot open the file");
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, 8) != 0)
        return fail("not a PNG file");
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return fail("file too large");

    int w = 0, h = 0, channels = 0;
    const int len = static_cast<int>(bytes.size());
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &channels))
        return fail(std::string("malformed PNG (") + stbi_failure_reason() + ")");
    // Checked before decoding so a forged header cannot make us allocate gigabytes.
    if (w < 1 || h < 1 || w > Texture2D::kMaxSize || h > Texture2D::kMaxSize)
        return fail("image size " + std::to_string(w) + "x" + std::to_string(h) + " outside 1.." +
                    std::to_string(Texture2D::kMaxSize));

    stbi_uc* rgba = stbi_load_from_memory(bytes.data(), len, &w, &h, &channels, 4);
    if (!rgba) return fail(std::string("malformed PNG (") + stbi_failure_reason() + ")");

    auto texture = std::make_shared<Texture2D>(w, h);
    texture->name = name;
    // PNG rows run top first; textures keep the bottom row first.
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> flipped(row * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(flipped.data() + row * static_cast<std::size_t>(h - 1 - y),
                    rgba + row * static_cast<std::size_t>(y), row);
    stbi_image_free(rgba);
    texture->SetPixels(flipped);
    texture->Upload();

    auto asset = std::make_unique<TextureAsset>(std::move(texture));
    asset->m_loaded = true;
    return asset;
}

}  // namespace platform
