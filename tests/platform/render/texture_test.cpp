/*
 * Checks the CPU side of Texture2D: where pixel writes and reads land, how colours become bytes,
 * when the version changes and how bad sizes or buffers are handled. The parameterized suite
 * writes one pixel into a fresh texture and then scans the whole image, so a stray write shows up
 * as well as a missing one. The other tests build small textures of their own and use LogCapture
 * to count the errors that a refused or corrected input must produce.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/log/log.h"
#include "platform/render/texture.h"

using namespace platform;

namespace {

struct ClampedWrite {
    const char* name;
    int x, y;          // where the write is asked for
    int landX, landY;  // where it must land
};
// GoogleTest finds this overload by argument type and prints the case name in place of the raw
// bytes.
inline void PrintTo(const ClampedWrite& c, std::ostream* os) { *os << c.name; }

class TextureClampedWrite : public ::testing::TestWithParam<ClampedWrite> {};

// A 3x10 texture; each write must change exactly one pixel, the clamped one.
TEST_P(TextureClampedWrite, LandsOnTheNearestEdgePixelOnly) {
    const auto& c = GetParam();
    Texture2D t(3, 10, FilterMode::Point, WrapMode::Clamp);
    const Color paint(0.f, 1.f, 1.f, 1.f);
    t.SetPixel(c.x, c.y, paint);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 3; ++x) {
            const bool here = x == c.landX && y == c.landY;
            // A new texture starts out clear, so any other pixel that is not clear was touched by
            // the write.
            EXPECT_EQ(t.GetPixel(x, y), here ? paint : Color::Clear()) << x << "," << y;
        }
    }
}

// Each axis is clamped by itself: with a 3x10 image, (7, -5) becomes (2, 0) and (-9, 99) becomes
// (0, 9).
INSTANTIATE_TEST_SUITE_P(Render, TextureClampedWrite,
                         ::testing::Values(ClampedWrite{"Inside", 1, 4, 1, 4},
                                           ClampedWrite{"OnePastTheTopRow", 0, 10, 0, 9},
                                           ClampedWrite{"FarPastTheTop", 2, 1000, 2, 9},
                                           ClampedWrite{"LeftOfTheImage", -1, 3, 0, 3},
                                           ClampedWrite{"RightAndBelow", 7, -5, 2, 0},
                                           ClampedWrite{"Corner", -9, 99, 0, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderTexture, ColumnWritesPastTheHeightRepaintTheTopRow) {
    // The one-pixel-wide colour column: row 0 is the first segment.
    Texture2D column(1, 4, FilterMode::Point, WrapMode::Clamp);
    column.SetPixel(0, 3, Color(1.f, 0.f, 0.f));
    // Row 4 does not exist in a column of height 4, so the write clamps to row 3 and green
    // replaces the red set just before.
    column.SetPixel(0, 4, Color(0.f, 1.f, 0.f));
    EXPECT_EQ(column.GetPixel(0, 3), Color(0.f, 1.f, 0.f));
    EXPECT_EQ(column.GetPixel(0, 2), Color::Clear());
    EXPECT_EQ(column.GetPixel(0, 99), Color(0.f, 1.f, 0.f));  // reads clamp the same way
}

TEST(RenderTexture, StoresEightBitChannelsRoundedAndClamped) {
    Texture2D t(1, 1);
    // Covers each conversion case: 0.2 * 255 is 51, 1.7 clamps to 255, -0.3 clamps to 0, and 0.5 *
    // 255 = 127.5 rounds up to 128.
    t.SetPixel(0, 0, Color(0.2f, 1.7f, -0.3f, 0.5f));
    const auto p = t.pixels();
    EXPECT_EQ(p[0], 51);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 128);
}

TEST(RenderTexture, UploadAndSamplerChangesBumpTheVersion) {
    Texture2D t(2, 2, FilterMode::Bilinear, WrapMode::Clamp);
    // The version is how a reader notices that its copy is out of date. It is taken again before
    // each step, so every check sees the effect of one change only.
    auto v = t.version();
    t.SetPixel(0, 0, Color::White());
    EXPECT_EQ(t.version(), v) << "writes alone do not reach the graphics side";
    t.Upload();
    EXPECT_GT(t.version(), v);
    v = t.version();
    t.SetFilterMode(FilterMode::Point);
    EXPECT_GT(t.version(), v);
    v = t.version();
    t.SetWrapMode(WrapMode::Clamp);  // unchanged: nothing to refresh
    EXPECT_EQ(t.version(), v);
    t.SetWrapMode(WrapMode::Repeat);
    EXPECT_GT(t.version(), v);
}

TEST(RenderTexture, BadSizesAreLoggedAndClamped) {
    LogCapture log;
    // Each side is corrected and logged separately: 0 rises to 1 and 100000 drops to the maximum.
    Texture2D t(0, 100000);
    EXPECT_EQ(t.width(), 1);
    EXPECT_EQ(t.height(), Texture2D::kMaxSize);
    EXPECT_EQ(log.Count(LogLevel::Error, "render: texture: width 0"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "render: texture: height 100000"), 1);

    Texture2D small(2, 2);
    std::vector<std::uint8_t> wrong(3);
    // A 2x2 image takes 2 * 2 * 4 = 16 bytes, so 3 are refused.
    EXPECT_FALSE(small.SetPixels(wrong));
    EXPECT_EQ(log.Count(LogLevel::Error, "expected 16"), 1);
}

TEST(RenderTexture, MoreThanThePixelBudgetKeepsTheWidthAndFitsTheHeight) {
    LogCapture log;
    // Both sides are allowed on their own, but 8192 * 8192 is four times the budget. The width
    // stays and the height drops to 16777216 / 8192 = 2048.
    Texture2D t(Texture2D::kMaxSize, Texture2D::kMaxSize);
    EXPECT_EQ(t.width(), Texture2D::kMaxSize);
    EXPECT_EQ(static_cast<std::int64_t>(t.width()) * t.height(), Texture2D::kMaxPixels);
    EXPECT_EQ(t.pixels().size(), static_cast<std::size_t>(Texture2D::kMaxPixels) * 4);
    EXPECT_EQ(log.Count(LogLevel::Error, "render: texture: 8192x8192 is more than 16777216 pixels"), 1);
}

TEST(RenderTexture, AdoptsPixelsOfTheRightLengthAndRefusesOthers) {
    std::vector<std::uint8_t> rgba(2 * 3 * 4, 0);
    // Rows follow one another with four bytes a pixel, so (1, 1) at width 2 is pixel 3 and its red
    // byte is at index 12.
    rgba[4 * (1 * 2 + 1) + 0] = 255;  // pixel (1, 1) red
    // Taken before the move: moving a vector hands over its buffer, so an equal address later
    // proves that nothing was copied.
    const std::uint8_t* data = rgba.data();
    Texture2D t(2, 3, std::move(rgba));
    EXPECT_EQ(t.pixels().data(), data) << "taken over, not copied";
    EXPECT_EQ(t.GetPixel(1, 1).r, 1.f);

    LogCapture log;
    Texture2D wrong(2, 2, std::vector<std::uint8_t>(3));
    // After a refused buffer the texture still has its full 2x2 size and is clear, so it can be
    // used.
    EXPECT_EQ(wrong.pixels().size(), 16u);
    EXPECT_EQ(wrong.GetPixel(0, 0).a, 0.f);
    EXPECT_EQ(log.Count(LogLevel::Error, "expected 16"), 1);
}

TEST(RenderTexture, FillAndWhite) {
    Texture2D t(2, 3);
    t.Fill(Color::Black());
    // The last pixel of the last row, which a fill that stopped early would miss.
    EXPECT_EQ(t.GetPixel(1, 2), Color::Black());
    EXPECT_EQ(Texture2D::White()->GetPixel(0, 0), Color::White());
}

}  // namespace
