// make_textures: draws the game's small procedural pictures and writes them as PNG files.
// Output is deterministic, so re-running it reproduces the committed files.
// Usage: make_textures [output-folder]   (default: <content>/Textures)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "tools/tool_args.h"

#include <stb/stb_image_write.h>  // tools do not get the library's include folder

namespace {

// A white disc filling a size x size square, its edge smoothed over one pixel of alpha.
std::vector<std::uint8_t> WhiteCircle(int size) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    const double centre = size / 2.0;
    const double radius = size / 2.0 - 0.5;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            const double a = std::clamp(radius - d + 0.5, 0.0, 1.0);
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(std::lround(a * 255.0));
        }
    }
    return rgba;
}

bool Write(const std::filesystem::path& file, int w, int h, const std::vector<std::uint8_t>& rgba) {
    if (!stbi_write_png(file.string().c_str(), w, h, 4, rgba.data(), w * 4)) {
        std::fprintf(stderr, "make_textures: %s: cannot write the file\n", file.string().c_str());
        return false;
    }
    std::printf("wrote %s (%dx%d)\n", file.string().c_str(), w, h);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ToolArgs args;
    if (const int code = ParseToolArgs(argc, argv,
                                       "Usage: make_textures [FOLDER]\n"
                                       "Writes the game's procedural pictures (white_circle.png) as PNG files into\n"
                                       "FOLDER (default: the checkout's content/Textures), the same bytes every time.\n",
                                       {}, 1, args);
        code >= 0)
        return code;
    const std::filesystem::path out = args.At(0, (std::filesystem::path(SC_CONTENT_DIR) / "Textures").string());
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    constexpr int kCircle = 32;  // pixels
    return Write(out / "white_circle.png", kCircle, kCircle, WhiteCircle(kCircle)) ? 0 : 1;
}
