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

    // Sizes outside 1..kMaxSize are logged as errors and clamped. Pixels start transparent
    // black.
    Texture2D(int width, int height, FilterMode filter = FilterMode::Bilinear,
              WrapMode wrap = WrapMode::Clamp);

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
