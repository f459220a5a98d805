#pragma once
// Texture2D: an RGBA8 image kept on the CPU and copied to the graphics side on Upload.
// Also used for one-pixel-wide colour columns (one row per segment, row 0 at the bottom).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/math/color.h"
#include "platform/render/gpu_resource.h"

namespace platform {

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Clamp, Repeat };

class Texture2D {
public:
    // Largest accepted width or height, in pixels.
    static constexpr int kMaxSize = 8192;
    // Largest accepted width × height: 4096 × 4096, 64 MiB as RGBA8 on the CPU and as much
    // again on the GPU. Phone content needs far less (a full-screen picture for the tallest
    // phone screens, 1440 × 3200, is 4.6 M pixels; our pictures are a few thousand), and one
    // texture taking more than that would crowd out the rest of a phone app's memory. A
    // texture kMaxSize long is therefore a strip (at most 8192 × 2048).
    static constexpr std::int64_t kMaxPixels = std::int64_t{4096} * 4096;

    // Sizes outside 1..kMaxSize are logged as errors and clamped; more than kMaxPixels
    // pixels is logged and the height reduced to fit. Pixels start transparent black.
    Texture2D(int width, int height, FilterMode filter = FilterMode::Bilinear,
              WrapMode wrap = WrapMode::Clamp);
    // Takes `rgba` (width*height*4 bytes, rows bottom first) as its pixels without copying.
    // Sizes must be valid (1..kMaxSize, at most kMaxPixels) and `rgba` of the right length;
    // otherwise logged, and the texture is as the other constructor makes it.
    Texture2D(int width, int height, std::vector<std::uint8_t>&& rgba,
              FilterMode filter = FilterMode::Bilinear, WrapMode wrap = WrapMode::Clamp);

    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] int height() const { return m_height; }
    [[nodiscard]] FilterMode filterMode() const { return m_filter; }
    [[nodiscard]] WrapMode wrapMode() const { return m_wrap; }
    void SetFilterMode(FilterMode f);
    void SetWrapMode(WrapMode w);

    std::string name;

    // Writes one pixel. Coordinates outside the image are clamped to the nearest edge
    // (x to 0..width-1, y to 0..height-1), the same rule as clamped sampling.
    void SetPixel(int x, int y, const Color& c);
    // Reads one pixel (clamped like SetPixel), as stored: 8 bits per channel.
    [[nodiscard]] Color GetPixel(int x, int y) const;
    // Fills every pixel with one colour.
    void Fill(const Color& c);
    // Replaces all pixels; `rgba` must hold width*height*4 bytes, rows bottom first.
    bool SetPixels(std::span<const std::uint8_t> rgba);
    [[nodiscard]] std::span<const std::uint8_t> pixels() const { return m_pixels; }

    // Marks the CPU pixels as the ones to show; the graphics copy is refreshed before the
    // texture is next sampled. Cheap: no copy happens until then.
    void Upload() { ++m_version; }
    // Increases on every Upload and sampler change.
    [[nodiscard]] std::uint64_t version() const { return m_version; }

    // A shared 1x1 opaque white texture, used where a texture is missing.
    static const std::shared_ptr<Texture2D>& White();

    // The graphics copy, managed by the device that draws this; not for other code.
    GpuSlot& gpu() const { return m_gpu; }

private:
    struct Dims {
        int width, height;
    };
    // Clamps (and logs) sizes outside 1..kMaxSize or beyond kMaxPixels.
    static Dims CheckedDims(int width, int height);
    // Adopts *adopt when it has the right length, else starts transparent black.
    Texture2D(Dims dims, FilterMode filter, WrapMode wrap, std::vector<std::uint8_t>* adopt);

    int m_width;
    int m_height;
    FilterMode m_filter;
    WrapMode m_wrap;
    std::vector<std::uint8_t> m_pixels;
    std::uint64_t m_version = 1;
    mutable GpuSlot m_gpu;
};

// Channel value 0..1 to a byte, rounded, clamped.
[[nodiscard]] std::uint8_t ToByte(float channel);

}  // namespace platform
