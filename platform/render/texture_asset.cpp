#include "platform/render/texture_asset.h"

#include <cstdint>
#include <cstring>
#include <fstream>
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

// Walks the chunks after the signature up to IEND and answers the first one whose declared
// length runs past the end of the file, as "TYPE declares N bytes". The decoder sizes its
// buffer for compressed data from that declared length before it reads the bytes, so a
// forged length in a tiny file would make it allocate gigabytes.
std::string ChunkPastTheEnd(const std::vector<unsigned char>& bytes) {
    std::size_t at = 8;
    while (bytes.size() - at >= 8) {
        const std::uint32_t length = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                                     (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
        const std::string type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        // Length, type, data and CRC.
        if (std::uint64_t{length} + 12 > bytes.size() - at)
            return "chunk " + type + " declares " + std::to_string(length) + " bytes";
        if (type == "IEND") break;
        at += std::size_t{length} + 12;
    }
    return {};
}

}  // namespace

std::unique_ptr<Object> ImportTexture(const std::filesystem::path& file) {
    const std::string name = file.stem().string();
    auto fail = [&](const std::string& what) {
        LogErr("render: " + file.string() + ": " + what);
        return std::make_unique<TextureAsset>(Placeholder(name));
    };

    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) return fail("cannot open the file");
    if (!std::filesystem::is_regular_file(status)) return fail("not a regular file");
    // A PNG is compressed: a file larger than the raw pixels of the largest texture is not
    // one we would accept (checked before reading, so a huge file is not read).
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return fail("cannot read the file (" + ec.message() + ")");
    if (size > static_cast<std::uintmax_t>(kMaxPngFileBytes))
        return fail("file of " + std::to_string(size) + " bytes is larger than " +
                    std::to_string(kMaxPngFileBytes) + " bytes");

    std::vector<unsigned char> bytes;
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) return fail("cannot open the file");
        bytes.resize(static_cast<std::size_t>(size));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, 8) != 0)
        return fail("not a PNG file");
    if (const std::string chunk = ChunkPastTheEnd(bytes); !chunk.empty())
        return fail("malformed PNG (" + chunk + ", past the end of the file)");

    int w = 0, h = 0, channels = 0;
    const int len = static_cast<int>(bytes.size());
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &channels))
        return fail(std::string("malformed PNG (") + stbi_failure_reason() + ")");
    // Checked before decoding so a forged header cannot make us allocate gigabytes.
    if (w < 1 || h < 1 || w > Texture2D::kMaxSize || h > Texture2D::kMaxSize)
        return fail("image size " + std::to_string(w) + "x" + std::to_string(h) + " outside 1.." +
                    std::to_string(Texture2D::kMaxSize));
    if (static_cast<std::int64_t>(w) * h > Texture2D::kMaxPixels)
        return fail("image size " + std::to_string(w) + "x" + std::to_string(h) + " is more than the " +
                    std::to_string(Texture2D::kMaxPixels) + " pixels a texture may have");

    stbi_uc* rgba = stbi_load_from_memory(bytes.data(), len, &w, &h, &channels, 4);
    if (!rgba) return fail(std::string("malformed PNG (") + stbi_failure_reason() + ")");
    bytes = {};

    // PNG rows run top first; textures keep the bottom row first. The flipped copy becomes
    // the texture's own pixels, so at most two images exist at once (and only here).
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels.data() + row * static_cast<std::size_t>(h - 1 - y), rgba + row * static_cast<std::size_t>(y),
                    row);
    stbi_image_free(rgba);
    auto texture = std::make_shared<Texture2D>(w, h, std::move(pixels));
    texture->name = name;
    texture->Upload();

    auto asset = std::make_unique<TextureAsset>(std::move(texture));
    asset->m_loaded = true;
    return asset;
}

}  // namespace platform
