// Rotated UI rects: the quads carry the rect's own frame, so their screen corners are the
// rotated rect's corners (not its bounding box), for images, nested rects, scaled rects,
// shadows and label glyphs; collecting them allocates nothing once warmed up.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/shadow.h"
#include "platform/ui/ui_system.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

constexpr glm::ivec2 kRotatedScreen{400, 300};
constexpr float kC = 0.70710678f;  // cos 45°

class UiRotationTest : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        canvas = &world->CreateObject("canvas").AddComponent<Canvas>();
    }
    // A rect of `size` whose pivot sits at screen point `at`, turned `degrees` about z.
    RectLayout& Rect(glm::vec2 size, glm::vec2 pivot, glm::vec2 at, float degrees,
                     Transform* parent = nullptr, bool image = true) {
        SceneObject& o = world->CreateObject("r", parent ? parent : &canvas->transform());
        auto& r = o.AddComponent<RectLayout>();
        r.pivot = pivot;
        r.sizeDelta = size;
        if (image) o.AddComponent<Image>();
        Draw();  // lay out once, then place it directly as the aim arrow does
        o.transform().SetPosition({at, 0.f});
        o.transform().SetLocalEulerAngles({0.f, 0.f, degrees});
        return r;
    }
    std::vector<UiQuad> Draw() {
        DrawList list;
        CollectUi(*world, kRotatedScreen, list);
        return {list.uiQuads().begin(), list.uiQuads().end()};
    }
    static void ExpectCorners(const UiQuad& q, const glm::vec2 (&want)[4], const char* what) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(q.Corner(k).x, want[k].x, 1e-3f) << what << " corner " << k;
            EXPECT_NEAR(q.Corner(k).y, want[k].y, 1e-3f) << what << " corner " << k;
        }
    }
    Canvas* canvas = nullptr;
};

struct CornerCase {
    const char* name;
    glm::vec2 size, pivot, at;
    float degrees;
    glm::vec3 scale;
    glm::vec2 corners[4];  // frame (min,min), (max,min), (max,max), (min,max) on screen
};
inline void PrintTo(const CornerCase& c, std::ostream* os) { *os << c.name; }

class RotatedImageCorners : public UiRotationTest,
                            public ::testing::WithParamInterface<CornerCase> {};

TEST_P(RotatedImageCorners, QuadCornersAreTheRotatedRectCorners) {
    const CornerCase& c = GetParam();
    RectLayout& r = Rect(c.size, c.pivot, c.at, c.degrees);
    r.transform().SetLocalScale(c.scale);
    const auto quads = Draw();
    ASSERT_EQ(quads.size(), 1u);
    ExpectCorners(quads[0], c.corners, c.name);
    EXPECT_EQ(quads[0].uvMin, glm::vec2(0.f));
    EXPECT_EQ(quads[0].uvMax, glm::vec2(1.f));
}

INSTANTIATE_TEST_SUITE_P(Cases, RotatedImageCorners,
                         ::testing::Values(
                             // 100×20 bar about its centre: a quarter turn makes it stand upright.
                             CornerCase{"Quarter",
                                        {100, 20},
                                        {.5f, .5f},
                                        {200, 150},
                                        90.f,
                                        {1, 1, 1},
                                        {{210, 100}, {210, 200}, {190, 200}, {190, 100}}},
                             CornerCase{"Eighth",
                                        {100, 20},
                                        {.5f, .5f},
                                        {200, 150},
                                        45.f,
                                        {1, 1, 1},
                                        {{200 - 40 * kC, 150 - 60 * kC},
                                         {200 + 60 * kC, 150 + 40 * kC},
                                         {200 + 40 * kC, 150 + 60 * kC},
                                         {200 - 60 * kC, 150 - 40 * kC}}},
                             // An arrow pivoting on its base, turned to point right.
                             CornerCase{"ArrowAboutItsBase",
                                        {20, 80},
                                        {.5f, 0.f},
                                        {100, 100},
                                        -90.f,
                                        {1, 1, 1},
                                        {{100, 110}, {100, 90}, {180, 90}, {180, 110}}},
                             // Local scale stretches along the rect's own x before the turn.
                             CornerCase{"StretchedThenTurned",
                                        {100, 20},
                                        {.5f, .5f},
                                        {200, 150},
                                        90.f,
                                        {2, 1, 1},
                                        {{210, 50}, {210, 250}, {190, 250}, {190, 50}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiRotationTest, ChildOfATurnedHolderTurnsWithIt) {
    RectLayout& holder = Rect({40, 40}, {.5f, .5f}, {200, 150}, 90.f, nullptr, false);
    SceneObject& img = world->CreateObject("img", &holder.transform());
    auto& r = img.AddComponent<RectLayout>();
    r.pivot = {.5f, 0.f};
    r.sizeDelta = {10, 40};
    img.AddComponent<Image>();
    const auto quads = Draw();
    ASSERT_EQ(quads.size(), 1u);
    // Pointing along the holder's up axis, which the quarter turn sends to screen -x.
    ExpectCorners(quads[0], {{200, 145}, {200, 155}, {160, 155}, {160, 145}}, "child");
}

TEST_F(UiRotationTest, ShadowAndCornerRadiusTurnWithTheRect) {
    RectLayout& r = Rect({100, 20}, {.5f, .5f}, {200, 150}, 90.f);
    r.GetComponent<Image>()->cornerRadius = 4.f;
    auto& shadow = r.sceneObject().AddComponent<Shadow>();
    shadow.SetEffectDistance({0.f, -10.f});
    const auto quads = Draw();
    ASSERT_EQ(quads.size(), 2u);
    // "Below" in the rect's frame is screen +x after a quarter turn.
    ExpectCorners(quads[0], {{220, 100}, {220, 200}, {200, 200}, {200, 100}}, "shadow");
    ExpectCorners(quads[1], {{210, 100}, {210, 200}, {190, 200}, {190, 100}}, "image");
    EXPECT_FLOAT_EQ(quads[1].cornerRadius, 4.f);
    // Frame extents stay the rect's own size, so the rounding is not stretched.
    EXPECT_NEAR(quads[1].max.x - quads[1].min.x, 100.f, 1e-3f);
    EXPECT_NEAR(quads[1].max.y - quads[1].min.y, 20.f, 1e-3f);
}

TEST_F(UiRotationTest, UprightRectsKeepScreenPixelQuads) {
    Rect({100, 20}, {.5f, .5f}, {200, 150}, 0.f);
    const auto quads = Draw();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].min, glm::vec2(150, 140));
    EXPECT_EQ(quads[0].max, glm::vec2(250, 160));
    EXPECT_EQ(quads[0].origin, glm::vec2(0.f));
    EXPECT_EQ(quads[0].axisX, glm::vec2(1.f, 0.f));
    EXPECT_EQ(quads[0].axisY, glm::vec2(0.f, 1.f));
}

TEST_F(UiRotationTest, TurnedLabelRunsItsGlyphsAlongTheTurnedBaseline) {
    if (!UiFont(false)) GTEST_SKIP() << "DejaVu fonts are not installed";
    RectLayout& r = Rect({200, 40}, {.5f, .5f}, {200, 150}, 90.f, nullptr, false);
    auto& label = r.sceneObject().AddComponent<Label>();
    label.SetText("ABC");
    label.fontSize = 20.f;
    const auto quads = Draw();
    ASSERT_EQ(quads.size(), 3u);
    for (std::size_t i = 0; i < quads.size(); ++i) {
        const UiQuad& q = quads[i];
        EXPECT_NEAR(q.axisX.x, 0.f, 1e-5f);
        EXPECT_NEAR(q.axisX.y, 1.f, 1e-5f);
        for (int k = 0; k < 4; ++k) {  // inside the upright 40×200 screen box of the rect
            EXPECT_GE(q.Corner(k).x, 180.f - 0.5f);
            EXPECT_LE(q.Corner(k).x, 220.f + 0.5f);
            EXPECT_GE(q.Corner(k).y, 50.f - 0.5f);
            EXPECT_LE(q.Corner(k).y, 250.f + 0.5f);
        }
        // Reading order runs up the screen.
        if (i > 0) {
            EXPECT_GT(q.Corner(0).y, quads[i - 1].Corner(0).y);
        }
    }
    // The glyphs' screen width is the line height across, not the text's length.
    float minX = 1e9f, maxX = -1e9f;
    for (const UiQuad& q : quads)
        for (int k = 0; k < 4; ++k) {
            minX = std::min(minX, q.Corner(k).x);
            maxX = std::max(maxX, q.Corner(k).x);
        }
    EXPECT_LT(maxX - minX, 25.f);
}

TEST_F(UiRotationTest, CollectingTurnedGraphicsAllocatesNothingOnceWarm) {
    RectLayout& r = Rect({100, 20}, {.5f, .5f}, {200, 150}, 30.f);
    r.sceneObject().AddComponent<Shadow>();
    if (UiFont(false)) {
        RectLayout& t = Rect({200, 40}, {.5f, .5f}, {200, 150}, -60.f, nullptr, false);
        t.sceneObject().AddComponent<Label>().SetText("Aim");
    }
    DrawList list;
    for (int i = 0; i < 3; ++i) {
        list.Clear();
        CollectUi(*world, kRotatedScreen, list);
    }
    testsupport::AllocationScope scope;
    for (int i = 0; i < 10; ++i) {
        r.transform().SetLocalEulerAngles({0.f, 0.f, 30.f + static_cast<float>(i)});
        list.Clear();
        CollectUi(*world, kRotatedScreen, list);
    }
    EXPECT_EQ(scope.Count(), 0u);
    EXPECT_GE(list.uiQuads().size(), 2u);
}

}  // namespace
