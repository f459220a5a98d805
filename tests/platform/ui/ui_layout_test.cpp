// UI layout and drawing: rect layout math, canvas scaling, transform moves and scales,
// images, labels (alignment, bold runs, opacity), shadows, draw order.
#include <gtest/gtest.h>

#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/shadow.h"
#include "platform/ui/ui_system.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

// Checks where UI quads land on screen by building a small scene under a canvas, collecting its
// quads through CollectUi and comparing corners, colours and textures with numbers worked out by
// hand. Screen space starts at the bottom left and y points up. UiLayoutTest makes the canvas
// before each test, Rect hangs objects under it and Draw reads the result, so a test sets its
// fields first and draws afterwards. A change made after one Draw is seen through the next.
// LabelTest builds on the same fixture and measures glyph quads instead of images.
constexpr glm::ivec2 kScreen{400, 300};

class UiLayoutTest : public testsupport::WorldFixture {
protected:
    // The base set-up has to come first, because the canvas is created in the world it provides.
    void SetUp() override {
        WorldFixture::SetUp();
        canvas = &world->CreateObject("canvas").AddComponent<Canvas>();
    }
    // A UI object with a RectLayout (and an Image) under `parent` (the canvas by default).
    RectLayout& Rect(const std::string& name, Transform* parent = nullptr, bool image = true) {
        // An object with no parent given goes under the canvas, so its anchors are fractions of
        // the whole screen. Pass image = false when the quads of another graphic are to be counted
        // alone, since an Image adds a quad of its own.
        SceneObject& o = world->CreateObject(name, parent ? parent : &canvas->transform());
        auto& r = o.AddComponent<RectLayout>();
        if (image) o.AddComponent<Image>();
        return r;
    }
    // Collects into a new list on each call, so quads of an earlier draw never mix in. They are
    // copied out because the list dies with the call.
    std::vector<UiQuad> Draw(glm::ivec2 screen = kScreen) {
        DrawList list;
        CollectUi(*world, screen, list);
        return {list.uiQuads().begin(), list.uiQuads().end()};
    }
    Canvas* canvas = nullptr;
};

// One row of the layout table. The rows are filled by position, so the order of the fields
// matters: reordering two vec2 members would still compile and silently change the cases.
struct LayoutCase {
    const char* name;
    glm::vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    glm::vec2 expectMin, expectMax;  // screen pixels on a 400×300 canvas
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of LayoutCase.
// Without it a failing case would be printed as raw bytes.
inline void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class RectLayoutMath : public UiLayoutTest, public ::testing::WithParamInterface<LayoutCase> {};

// The size is the anchor span times the canvas size plus sizeDelta, and the pivot point sits at
// anchoredPosition from the matching point of the anchor span. For StretchWithMargins that gives
// 400 - 20 = 380 by 300 - 40 = 260 around (200, 150), so x runs 10..390 and y 20..280.
TEST_P(RectLayoutMath, PlacesTheRectAgainstTheCanvas) {
    const LayoutCase& c = GetParam();
    RectLayout& r = Rect("r");
    r.anchorMin = c.anchorMin;
    r.anchorMax = c.anchorMax;
    r.pivot = c.pivot;
    r.SetAnchoredPosition(c.anchoredPosition);
    r.sizeDelta = c.sizeDelta;
    const auto quads = Draw();
    // Stops the test here on a wrong count, since the lines below index the first quad.
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(quads[0].min.x, c.expectMin.x, 1e-3f);
    EXPECT_NEAR(quads[0].min.y, c.expectMin.y, 1e-3f);
    EXPECT_NEAR(quads[0].max.x, c.expectMax.x, 1e-3f);
    EXPECT_NEAR(quads[0].max.y, c.expectMax.y, 1e-3f);
}

// The rows cover point anchors, anchors stretched on one or both axes, and pivots at a corner, an
// edge and the centre. In TopRightCorner the pivot lands at (400 - 10, 300 - 10) = (390, 290) and
// the 50×40 rect extends left and down from it to (340, 250).
INSTANTIATE_TEST_SUITE_P(
    Cases, RectLayoutMath,
    ::testing::Values(
        LayoutCase{"Centred",
                   {.5f, .5f},
                   {.5f, .5f},
                   {.5f, .5f},
                   {0, 0},
                   {100, 50},
                   {150, 125},
                   {250, 175}},
        LayoutCase{"CentredMoved",
                   {.5f, .5f},
                   {.5f, .5f},
                   {.5f, .5f},
                   {10, -20},
                   {100, 50},
                   {160, 105},
                   {260, 155}},
        LayoutCase{"StretchWithMargins",
                   {0, 0},
                   {1, 1},
                   {.5f, .5f},
                   {0, 0},
                   {-20, -40},
                   {10, 20},
                   {390, 280}},
        LayoutCase{
            "TopRightCorner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 40}, {340, 250}, {390, 290}},
        LayoutCase{"BottomLeftPivot", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {30, 30}, {5, 5}, {35, 35}},
        LayoutCase{"TopBar", {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 60}, {0, 240}, {400, 300}},
        LayoutCase{
            "HalfWidthColumn", {0, 0}, {.5f, 1}, {0, .5f}, {0, 0}, {0, 0}, {0, 0}, {200, 300}}),
    [](const auto& info) { return std::string(info.param.name); });

// The panel covers 100..300 by 50..150. The child's anchors span a quarter of its 200 width, which
// is 50, and its full height of 100 less 10, which is 90. The height is taken off evenly at both
// ends, hence y 55..145.
TEST_F(UiLayoutTest, ChildrenLayOutInsideTheirParentRect) {
    RectLayout& panel = Rect("panel");
    panel.anchorMin = panel.anchorMax = {0, 0};
    panel.pivot = {0, 0};
    panel.SetAnchoredPosition({100, 50});
    panel.sizeDelta = {200, 100};
    RectLayout& fill = Rect("fill", &panel.transform());
    fill.anchorMin = {0, 0};
    fill.anchorMax = {0.25f, 1};
    fill.sizeDelta = {0, -10};
    const auto quads = Draw();
    ASSERT_EQ(quads.size(), 2u);  // parent first
    EXPECT_EQ(quads[1].min, glm::vec2(100, 55));
    EXPECT_EQ(quads[1].max, glm::vec2(150, 145));
    EXPECT_EQ(fill.size(), glm::vec2(50, 90));
    // SetSize subtracts the anchor span from the wanted size: 80 - 50 = 30 and 90 - 100 = -10.
    fill.SetSize({80, 90});  // keeps the anchors: the stretch stays, sizeDelta changes
    EXPECT_EQ(fill.sizeDelta, glm::vec2(30, -10));
}

// A 360×640 screen is half the reference on both axes, so the 100 unit square becomes 50 pixels
// and starts at 360 - 50 = 310. Equal ratios make this part independent of the match setting,
// which the later steps vary.
TEST_F(UiLayoutTest, ReferenceResolutionScalesTheCanvas) {
    canvas->referenceResolution = {720, 1280};
    RectLayout& r = Rect("r");
    r.anchorMin = r.anchorMax = r.pivot = {1, 1};
    r.sizeDelta = {100, 100};
    const auto quads = Draw({360, 640});
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(quads[0].min.x, 310.f, 1e-3f);
    EXPECT_NEAR(quads[0].max.y, 640.f, 1e-3f);
    canvas->matchWidthOrHeight = 1.f;  // height decides: 1280 → 320 is a quarter
    EXPECT_NEAR(canvas->ScaleFactor({720, 320}), 0.25f, 1e-5f);
    // The square root of 1 × 0.25 is 0.5, while a plain average would give 0.625, so this value
    // tells the two blends apart.
    canvas->matchWidthOrHeight = 0.5f;  // geometric blend of 1 and 0.25
    EXPECT_NEAR(canvas->ScaleFactor({720, 320}), 0.5f, 1e-5f);
    // Expand keeps the whole reference area on screen; Shrink fills the screen with it.
    struct Case {
        CanvasScaleMode mode;
        glm::ivec2 screen;
        float scale;
    };
    // Expand takes the smaller of the width and height ratios and Shrink the larger. For 1280×720
    // these are 1280 / 720 = 1.78 and 720 / 1280 = 0.5625. The 1080×1920 case has 1.5 on both
    // axes.
    for (const Case& c : {Case{CanvasScaleMode::Expand, {1280, 720}, 0.5625f},
                          Case{CanvasScaleMode::Expand, {720, 1600}, 1.f},
                          Case{CanvasScaleMode::Expand, {1080, 1920}, 1.5f},
                          Case{CanvasScaleMode::Shrink, {1280, 720}, 1280.f / 720.f},
                          Case{CanvasScaleMode::Shrink, {720, 1600}, 1.25f}}) {
        canvas->screenMatchMode = c.mode;
        EXPECT_NEAR(canvas->ScaleFactor(c.screen), c.scale, 1e-5f) << c.screen.x << "x" << c.screen.y;
    }
}

// The aim arrow writes screen positions straight into its Transform and the combo label
// pops through its local scale: the layout honours both.
TEST_F(UiLayoutTest, DirectTransformMovesAndScalesAreHonoured) {
    RectLayout& r = Rect("arrow");
    r.sizeDelta = {20, 40};
    // Lays the arrow out once, so the position written next replaces one that the layout has
    // already set.
    Draw();
    r.transform().SetPosition({100.f, 80.f, 0.f});
    auto quads = Draw();
    // The 20×40 rect is centred on the written point (100, 80), so its corner is at (90, 60).
    // Drawing also turns the written position back into an anchored one: (100, 80) - (200, 150) =
    // (-100, -70).
    EXPECT_EQ(quads[0].min, glm::vec2(90, 60));
    EXPECT_EQ(r.anchoredPosition(), glm::vec2(-100, -70));  // from the canvas centre
    r.transform().SetLocalScale({2.f, 0.5f, 1.f});
    quads = Draw();
    // The scale works about the pivot, giving 40×20 pixels around the unmoved point (100, 80).
    EXPECT_EQ(quads[0].min, glm::vec2(80, 70));
    EXPECT_EQ(quads[0].max, glm::vec2(120, 90));
    // A later screen size keeps the position relative to the anchors.
    quads = Draw({600, 300});
    // The centre of the wider screen is x 300, so the pivot moves to 300 - 100 = 200, and half the
    // scaled width of 40 leaves 180.
    EXPECT_NEAR(quads[0].min.x, 180.f, 1e-3f);
}

TEST_F(UiLayoutTest, InactiveObjectsAndDisabledGraphicsDrawNothing) {
    RectLayout& a = Rect("a");
    RectLayout& b = Rect("b");
    Rect("child", &a.transform());
    // Switching off the parent must hide its child too, while "b" stays active and loses just its
    // graphic. Both routes have to work for the list to be empty.
    a.sceneObject().SetActive(false);
    b.GetComponent<Image>()->SetEnabled(false);
    EXPECT_TRUE(Draw().empty());
    // The canvas goes off before "a" comes back, so the second empty list is due to the canvas
    // alone.
    canvas->SetEnabled(false);
    a.sceneObject().SetActive(true);
    EXPECT_TRUE(Draw().empty());
}

TEST_F(UiLayoutTest, CanvasesDrawBySortingOrderThenHierarchy) {
    Canvas& top = world->CreateObject("top").AddComponent<Canvas>();
    top.sortingOrder = 5;
    Canvas& low = world->CreateObject("low").AddComponent<Canvas>();
    low.sortingOrder = -1;
    // Uses the red channel as a label, so the order of the quads can be read from their colours.
    auto tag = [&](Canvas& c, float r) {
        SceneObject& o = world->CreateObject("img", &c.transform());
        o.AddComponent<RectLayout>();
        o.AddComponent<Image>().SetColor(Color(r, 0, 0));
    };
    // The images are added in the reverse of the expected drawing order, so creation order alone
    // cannot pass the test. The fixture's canvas keeps its default sorting order, which falls
    // between -1 and 5.
    tag(top, 0.3f);
    tag(*canvas, 0.2f);
    tag(low, 0.1f);
    const auto quads = Draw();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(quads[0].color.r, 0.1f);
    EXPECT_FLOAT_EQ(quads[1].color.r, 0.2f);
    EXPECT_FLOAT_EQ(quads[2].color.r, 0.3f);
}

TEST_F(UiLayoutTest, ImageCarriesColourPictureAndScaledCornerRadius) {
    canvas->referenceResolution = {200, 150};  // scale 2 on 400×300
    RectLayout& r = Rect("r");
    auto& img = *r.GetComponent<Image>();
    img.SetColor(Color(0.1f, 0.2f, 0.3f, 0.4f));
    img.cornerRadius = 6.f;
    // Both pictures have the same size, so the pointer in the quad is what tells them apart. The
    // local shared pointers keep the textures alive during the comparison.
    auto picture = std::make_shared<Texture2D>(2, 2);
    auto icon = std::make_shared<Texture2D>(2, 2);
    img.SetSprite(picture);
    auto quads = Draw();
    EXPECT_EQ(quads[0].texture, picture.get());
    // The radius is given in canvas units and multiplied by the canvas scale: 6 × 2 = 12 pixels.
    EXPECT_FLOAT_EQ(quads[0].cornerRadius, 12.f);
    EXPECT_EQ(quads[0].color, Color(0.1f, 0.2f, 0.3f, 0.4f));
    // The override wins while the ordinary sprite stays set.
    img.SetOverrideSprite(icon);
    EXPECT_EQ(Draw()[0].texture, icon.get());
}

TEST_F(UiLayoutTest, ShadowDrawsAnOffsetCopyBeneathItsGraphic) {
    RectLayout& r = Rect("body");
    r.sizeDelta = {100, 40};
    auto& img = *r.GetComponent<Image>();
    img.SetColor(Color(1, 1, 1, 0.5f));
    auto& shadow = r.sceneObject().AddComponent<Shadow>();
    shadow.SetEffectColor(Color(0, 0, 0, 0.8f));
    shadow.SetEffectDistance({0.f, -10.f});
    auto quads = Draw();
    // The shadow comes first in the list and so lies under the body. Its alpha is 0.8 × 0.5 = 0.4,
    // which lets it fade along with the graphic, and the negative y distance puts it 10 pixels
    // lower.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].color, Color(0, 0, 0, 0.4f));  // effect alpha × graphic opacity
    EXPECT_EQ(quads[0].min, quads[1].min + glm::vec2(0, -10));
    EXPECT_EQ(quads[1].color, Color(1, 1, 1, 0.5f));
    shadow.SetEnabled(false);
    EXPECT_EQ(Draw().size(), 1u);
}

class LabelTest : public UiLayoutTest {
protected:
    void SetUp() override {
        UiLayoutTest::SetUp();
        // Skipping inside SetUp also keeps the test body from running, so the bodies can use
        // UiFont without a null check.
        if (!UiFont(false) || !UiFont(true)) GTEST_SKIP() << "DejaVu fonts are not installed";
    }
    // Leaves the Image out, so each quad that Draw returns belongs to the text.
    Label& MakeLabel(const std::string& text, TextAlignment align) {
        RectLayout& r = Rect("label", nullptr, false);
        r.sizeDelta = {300, 200};  // x 50..350, y 50..250
        auto& l = r.sceneObject().AddComponent<Label>();
        l.SetText(text);
        l.alignment = align;
        l.fontSize = 20.f;
        return l;
    }
    // Starts from an inverted box, so the first quad replaces both corners. With no quads the box
    // stays inverted and measures as negative.
    static void Bounds(const std::vector<UiQuad>& q, glm::vec2& mn, glm::vec2& mx) {
        mn = glm::vec2(1e9f);
        mx = glm::vec2(-1e9f);
        for (const UiQuad& u : q) {
            mn = glm::min(mn, u.min);
            mx = glm::max(mx, u.max);
        }
    }
};

// Regular and bold glyphs come from separate atlases, so the texture of a quad shows which font
// drew it. Four quads also prove that the tag characters took no part.
TEST_F(LabelTest, BoldRunsUseTheBoldFontAndTagsAreNotDrawn) {
    MakeLabel("1.5<b>k</b>", TextAlignment::Center);
    const auto quads = Draw();
    ASSERT_EQ(quads.size(), 4u);  // "1", ".", "5", "k"
    const Texture2D* regular = UiFont(false)->atlas().get();
    const Texture2D* boldAtlas = UiFont(true)->atlas().get();
    EXPECT_EQ(quads[0].texture, regular);
    EXPECT_EQ(quads[2].texture, regular);
    EXPECT_EQ(quads[3].texture, boldAtlas);
    EXPECT_GT(quads[3].min.x, quads[2].min.x);  // the bold run continues the line
}

TEST_F(LabelTest, AlignmentPlacesTheTextInsideTheRect) {
    Label& l = MakeLabel("Hello", TextAlignment::TopLeft);
    glm::vec2 mn, mx;
    Bounds(Draw(), mn, mx);
    // The tolerances allow for the gap between the ink of a glyph and the edge of its line box, so
    // the checks do not depend on exact font metrics.
    EXPECT_NEAR(mn.x, 50.f, 3.f);
    EXPECT_LE(mx.y, 250.f + 0.5f);
    EXPECT_GT(mx.y, 250.f - 8.f);

    l.alignment = TextAlignment::BottomRight;
    Bounds(Draw(), mn, mx);
    EXPECT_NEAR(mx.x, 350.f, 3.f);
    EXPECT_GE(mn.y, 50.f - 0.5f);
    EXPECT_LT(mn.y, 50.f + 8.f);

    l.alignment = TextAlignment::Center;
    Bounds(Draw(), mn, mx);
    EXPECT_NEAR((mn.x + mx.x) * 0.5f, 200.f, 2.f);
    EXPECT_NEAR((mn.y + mx.y) * 0.5f, 150.f, 5.f);
}

TEST_F(LabelTest, OpacityAndTransformScaleReachTheGlyphs) {
    Label& l = MakeLabel("x2", TextAlignment::Center);
    l.SetAlpha(0.25f);
    glm::vec2 mn1, mx1, mn2, mx2;
    auto quads = Draw();
    ASSERT_FALSE(quads.empty());
    for (const UiQuad& q : quads) EXPECT_FLOAT_EQ(q.color.a, 0.25f);
    Bounds(quads, mn1, mx1);
    l.transform().SetLocalScale(glm::vec3(2.f));
    Bounds(Draw(), mn2, mx2);
    // Compares widths and not positions, because the scaled text grows about the pivot and both of
    // its edges move. The slack leaves room for rounding of glyph edges.
    EXPECT_NEAR(mx2.x - mn2.x, 2.f * (mx1.x - mn1.x), 1.5f);
    l.SetAlpha(0.f);
    EXPECT_FLOAT_EQ(l.alpha(), 0.f);
}

TEST_F(LabelTest, LinesStackDownwardsAndPlainModeShowsTags) {
    Label& l = MakeLabel("A\nB", TextAlignment::TopLeft);
    auto quads = Draw();
    ASSERT_EQ(quads.size(), 2u);
    // Both letters stand on their baseline, so the distance between their lower edges is the
    // distance between the lines. The first line has the larger y because y points up.
    EXPECT_NEAR(quads[0].min.y - quads[1].min.y, UiFont(false)->LineHeight(20.f), 1.f);
    l.richText = false;
    l.SetText("<b>");
    // With rich text off, the three characters of the tag are drawn as ordinary glyphs.
    EXPECT_EQ(Draw().size(), 3u);
    EXPECT_GT(l.PreferredSize().x, 0.f);
}

}  // namespace
