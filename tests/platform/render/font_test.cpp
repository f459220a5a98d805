/*
 * Checks text measuring, glyph layout, the glyph atlas, font loading and UTF-8 decoding. The
 * fixture loads the regular and bold default fonts once and shares them between its tests, which
 * only read from them. Measuring and quad building are compared with each other, because text is
 * placed correctly only if both advance by the same amount. Loading failures and decoding need no
 * font and are tested without the fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/render/font.h"

using namespace platform;

namespace {

class FontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Ownership passes to the raw static pointers, so the teardown has to delete both fonts.
        regular = Font::LoadDefault(false).release();
        bold = Font::LoadDefault(true).release();
    }
    static void TearDownTestSuite() {
        delete regular;
        delete bold;
    }
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so a font that did not load is reported
        // here and not dereferenced.
        ASSERT_NE(regular, nullptr);
        ASSERT_NE(bold, nullptr);
    }
    static Font* regular;
    static Font* bold;
};
Font* FontTest::regular = nullptr;
Font* FontTest::bold = nullptr;

TEST_F(FontTest, MeasuresWidthsThatScaleWithSizeAndWeight) {
    const glm::vec2 a = regular->Measure("Shuriken Chef", 32.f);
    // Loose bounds for 13 characters at size 32: wider than 128 and narrower than 416, so no exact
    // glyph widths are fixed.
    EXPECT_GT(a.x, 32.f * 4);
    EXPECT_LT(a.x, 32.f * 13);
    EXPECT_FLOAT_EQ(a.y, regular->LineHeight(32.f));
    EXPECT_NEAR(regular->Measure("Shuriken Chef", 64.f).x, 2.f * a.x, 0.01f * a.x);
    EXPECT_GT(bold->Measure("Shuriken Chef", 32.f).x, a.x);
    EXPECT_FLOAT_EQ(regular->Measure("", 32.f).x, 0.f);
    EXPECT_GT(regular->Measure(" ", 32.f).x, 0.f) << "a space advances";
}

TEST_F(FontTest, LinesBreakAtNewlinesAndTheWidestLineCounts) {
    const float wide = regular->Measure("wide line", 20.f).x;
    const glm::vec2 two = regular->Measure("ab\nwide line", 20.f);
    // The width is that of the longest line, not the sum of the lines or the width of the first.
    EXPECT_FLOAT_EQ(two.x, wide);
    EXPECT_FLOAT_EQ(two.y, 2.f * regular->LineHeight(20.f));
}

TEST_F(FontTest, GlyphQuadsSitOnTheBaselineAndAdvanceLikeTheMeasure) {
    std::vector<UiQuad> quads;
    const glm::vec2 base(100.f, 300.f);
    const float size = 40.f;
    const float advance = regular->AppendGlyphQuads("Hi gy", base, size, Color::White(), quads);
    ASSERT_EQ(quads.size(), 4u) << "no quad for the space";
    EXPECT_FLOAT_EQ(advance, regular->Measure("Hi gy", size).x);
    // Starts one unit left of the pen so that the first glyph may begin slightly before it.
    float lastX = base.x - 1.f;
    for (const UiQuad& q : quads) {
        EXPECT_EQ(q.texture, regular->atlas().get());
        EXPECT_GE(q.max.y, base.y) << "every glyph reaches above the baseline";
        EXPECT_LE(q.max.y, base.y + regular->Ascent(size) + 1.f);
        EXPECT_GE(q.min.y, base.y - regular->Descent(size) - 1.f);
        EXPECT_GT(q.min.x, lastX) << "glyphs go left to right";
        lastX = q.min.x;
        EXPECT_LT(q.uvMin.x, q.uvMax.x);
        EXPECT_GT(q.uvMin.y, q.uvMax.y) << "atlas rows run top down";
    }
    EXPECT_NEAR(quads[0].min.y, base.y, 1.5f) << "'H' stands on the baseline";
    EXPECT_LT(quads[2].min.y, base.y - 5.f) << "'g' descends";

    std::vector<UiQuad> two;
    regular->AppendGlyphQuads("H\nH", base, size, Color::White(), two);
    ASSERT_EQ(two.size(), 2u);
    // Y grows upwards, so the second line has the smaller y and the difference is positive.
    EXPECT_FLOAT_EQ(two[0].min.y - two[1].min.y, regular->LineHeight(size));
    EXPECT_FLOAT_EQ(two[0].min.x, two[1].min.x);
}

TEST_F(FontTest, AtlasHoldsCoverageInAlpha) {
    const auto& atlas = *regular->atlas();
    std::size_t covered = 0;
    const auto px = atlas.pixels();
    // Each pixel takes four bytes. The first must stay 255 even where nothing is drawn, and the
    // fourth holds the coverage.
    for (std::size_t i = 0; i < px.size(); i += 4) {
        ASSERT_EQ(px[i], 255);
        covered += px[i + 3] > 0;
    }
    EXPECT_GT(covered, 1000u);
    EXPECT_EQ(atlas.filterMode(), FilterMode::Bilinear);
}

TEST_F(FontTest, UnknownCharactersDrawAsQuestionMarks) {
    // The three bytes form one character, so the width is that of one question mark, not three.
    EXPECT_FLOAT_EQ(regular->Measure("\xE2\x82\xAC", 30.f).x,
                    regular->Measure("?", 30.f).x);  // euro sign
    EXPECT_GT(regular->Measure("caf\xC3\xA9", 30.f).x,
              regular->Measure("caf", 30.f).x);  // Latin-1 is baked
    EXPECT_NE(regular->Measure("\xC3\xA9", 30.f).x, regular->Measure("?", 30.f).x);
}

TEST(RenderFont, MissingOrBadFilesAreLoggedErrors) {
    LogCapture log;
    EXPECT_EQ(Font::Load("/nonexistent/Nope.ttf"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "render: /nonexistent/Nope.ttf: cannot open font"), 1);
    // A file that exists but holds no font gets past opening and has to be rejected by its
    // contents.
    const std::string notFont = std::string(SC_CONTENT_DIR) + "/../CMakeLists.txt";
    EXPECT_EQ(Font::Load(notFont), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "not a TrueType font"), 1);
}

TEST(RenderFont, DecodesUtf8) {
    struct Case {
        std::string text;
        std::vector<char32_t> cps;
    };
    const Case cases[] = {
        {"A", {U'A'}},
        {"\xC3\xA9", {U'\u00E9'}},
        {"\xE2\x82\xAC!", {U'\u20AC', U'!'}},
        {"\xF0\x9F\x8D\x8A", {U'\U0001F34A'}},
        {"\xC3", {U'\uFFFD'}},            // cut short
        {"\xFFZ", {U'\uFFFD', U'Z'}},     // not a lead byte
        {"\xE2\x41", {U'\uFFFD', U'A'}},  // bad continuation is not swallowed
    };
    for (const auto& c : cases) {
        std::vector<char32_t> got;
        // NextCodePoint moves i forward itself. It must consume at least one byte even on bad
        // input, or this loop would not end. For "\xE2\x41" it consumes only the first byte, so
        // the next call still returns 'A'.
        for (std::size_t i = 0; i < c.text.size();) got.push_back(NextCodePoint(c.text, i));
        EXPECT_EQ(got, c.cps) << c.text;
    }
}

}  // namespace
