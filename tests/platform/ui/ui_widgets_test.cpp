// Slider values and fill; button hit tests, pointer handlers, press list order,
// non-interactable buttons; a UI authored in content.
#include <gtest/gtest.h>

#include "platform/input/input_system.h"
#include "platform/input/scripted_input.h"
#include "platform/reflect/module.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_system.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

// Drives sliders and buttons in a small world, the buttons through scripted pointer events, and
// checks values, anchors, hit tests and the order of callbacks. UiWidgetTest registers an
// InputSystem fed by ScriptedInput; a test queues presses and releases on it, and they take effect
// as RunFrames advances the world. CountingButton counts the handlers it receives, while
// CallTarget and the runtime listeners write to the shared g_calls, which SetUp empties. Slider
// tests need no frames, since its setters act at once. The last test builds the same parts from a
// JSON scene.
constexpr glm::ivec2 kWidgetScreen{400, 300};

// Records the order of calls from press lists.
std::vector<std::string> g_calls;

// A scene component whose methods can be called by name from a press list. Each one leaves its
// name in g_calls, so a test can check both that a call arrived and when.
class CallTarget : public GameComponent {
    KESTREL_CLASS(CallTarget, GameComponent)
public:
    // These strings are the names that AddCall and the "method" entry in scene content look up, so
    // renaming one here breaks those callers at run time and not at compile time.
    static void Reflect(TypeBuilder<CallTarget>& t) {
        t.method("First", &CallTarget::First);
        t.method("Second", &CallTarget::Second);
        t.method("Add", &CallTarget::Add);
    }
    void First() { g_calls.push_back("First"); }
    void Second() { g_calls.push_back("Second"); }
    // Puts the argument into the record, so a call with 3 shows as "Add3" and a lost or wrong
    // argument is noticed.
    void Add(int n) { g_calls.push_back("Add" + std::to_string(n)); }
};

// A button that counts its handlers, as a subclass overriding them would.
class CountingButton : public Button {
    KESTREL_CLASS(CountingButton, Button)
public:
    static void Reflect(TypeBuilder<CountingButton>&) {}
    // Calls the base first, so that isPressed is read after Button has decided whether to accept
    // the press. On a non-interactable button the handler still runs but the flag stays false.
    void OnPointerDown() override {
        Button::OnPointerDown();
        ++downs;
        pressedAfterDown = isPressed();
    }
    void OnPointerUp() override {
        Button::OnPointerUp();
        ++ups;
    }
    void OnPointerClick() override {
        Button::OnPointerClick();
        ++clicks;
    }
    int downs = 0, ups = 0, clicks = 0;
    // The pressed state as it was inside the last OnPointerDown. A test that looks after a whole
    // tap would find the button released again.
    bool pressedAfterDown = false;
};

class UiWidgetTest : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The list is a global and outlives each test, so calls left by the previous one must be
        // dropped here.
        g_calls.clear();
        input = std::make_unique<InputSystem>(std::make_unique<ScriptedInput>());
        input->SetScreenSize(kWidgetScreen);
        // The world gets a plain pointer while the fixture keeps ownership, which is why TearDown
        // has to take the system out again.
        world->AddSystem(input.get());
        canvas = &world->CreateObject("canvas").AddComponent<Canvas>();
    }
    void TearDown() override {
        // Must happen while both the world and the input system exist: the base tear-down comes
        // next, and `input` is destroyed with the fixture after that.
        world->RemoveSystem(input.get());
        WorldFixture::TearDown();
    }
    // Dereferences the result without a check, which holds because SetUp always creates the system
    // with a ScriptedInput source.
    ScriptedInput& driver() { return *input->SourceAs<ScriptedInput>(); }
    // A rect with bottom-left corner `min` (screen pixels) and `size`, under `parent`.
    SceneObject& Box(const std::string& name, glm::vec2 min, glm::vec2 size,
                     Transform* parent = nullptr) {
        SceneObject& o = world->CreateObject(name, parent ? parent : &canvas->transform());
        auto& r = o.AddComponent<RectLayout>();
        // With anchors and pivot at zero, the anchored position is the offset of the bottom-left
        // corner from that of the parent. Under a parent `min` therefore counts from the parent's
        // corner: {10, 10} inside a box at (100, 100) starts at (110, 110).
        r.anchorMin = r.anchorMax = r.pivot = {0, 0};
        r.SetAnchoredPosition(min);
        r.sizeDelta = size;
        o.AddComponent<Image>();
        return o;
    }
    // The Image that Box adds is what the pointer hits, and the button is then found from the
    // object that was hit.
    CountingButton& MakeButton(const std::string& name, glm::vec2 min, glm::vec2 size) {
        return Box(name, min, size).AddComponent<CountingButton>();
    }
    // The last argument of Release is a delay in frames, so the press falls in the first frame and
    // the release in the second. The third frame runs with nothing queued.
    void Tap(glm::vec2 down, glm::vec2 up) {
        driver().Press(down.x, down.y);
        driver().Release(up.x, up.y, 1);
        RunFrames(3);
    }

    std::unique_ptr<InputSystem> input;
    Canvas* canvas = nullptr;
};

// ---- slider ----

struct SliderCase {
    const char* name;
    float min, max;
    bool whole;
    float set, expected, normalized;
};
inline void PrintTo(const SliderCase& c, std::ostream* os) { *os << c.name; }

class SliderClamp : public UiWidgetTest, public ::testing::WithParamInterface<SliderCase> {};

// The range and the rounding mode are set before the value, so the clamp under test is the one in
// SetValue.
TEST_P(SliderClamp, ClampsAndRoundsIntoTheRange) {
    const SliderCase& c = GetParam();
    auto& s = world->CreateObject("slider").AddComponent<Slider>();
    s.SetMinValue(c.min);
    s.SetMaxValue(c.max);
    s.SetWholeNumbers(c.whole);
    s.SetValue(c.set);
    EXPECT_FLOAT_EQ(s.value(), c.expected);
    EXPECT_FLOAT_EQ(s.normalizedValue(), c.normalized);
}

INSTANTIATE_TEST_SUITE_P(Cases, SliderClamp,
                         ::testing::Values(SliderCase{"Inside", 0, 10, false, 2.5f, 2.5f, 0.25f},
                                           SliderCase{"AboveMax", 0, 10, false, 15, 10, 1},
                                           SliderCase{"BelowMin", 0, 10, false, -5, 0, 0},
                                           SliderCase{"WholeNumbers", 0, 10, true, 3.6f, 4, 0.4f},
                                           SliderCase{"InvertedRange", 10, 0, false, 12, 10, 0},
                                           SliderCase{"InvertedInside", 10, 0, false, 7.5f, 7.5f,
                                                      0.25f},
                                           SliderCase{"EmptyRange", 3, 3, false, 9, 3, 0},
                                           SliderCase{"NaN", 0, 10, false, std::nanf(""), 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiWidgetTest, SliderNotifiesOnChangeOnlyAndReclampsWithTheRange) {
    auto& s = world->CreateObject("slider").AddComponent<Slider>();
    // Widened before the listener is added, so 8 and 9 fit the range and this change is not
    // recorded.
    s.SetMaxValue(20);
    std::vector<float> seen;
    s.OnValueChanged.Add([&seen](float v) { seen.push_back(v); });
    s.SetValue(8);
    s.SetValue(8);  // unchanged: no call
    s.SetValueWithoutNotify(9);
    s.SetMaxValue(5);  // re-clamps 9 → 5
    // The silent 9 is missing from the list, yet the clamp that follows from it is reported.
    // Narrowing the range counts as a change of value like any other.
    EXPECT_EQ(seen, (std::vector<float>{8, 5}));
    EXPECT_FLOAT_EQ(s.value(), 5);
}

TEST_F(UiWidgetTest, SliderStretchesItsFillAndPlacesItsHandle) {
    SceneObject& bar = Box("bar", {100, 100}, {200, 20});
    auto& s = bar.AddComponent<Slider>();
    // The fill has no size of its own, so its extent comes entirely from the anchors that the
    // slider writes.
    SceneObject& fill = Box("fill", {0, 0}, {0, 0}, &bar.transform());
    SceneObject& handle = Box("handle", {0, 0}, {10, 10}, &bar.transform());
    fill.GetComponent<RectLayout>()->pivot = {0.5f, 0.5f};
    s.fillRect = fill.GetComponent<RectLayout>();
    s.handleRect = handle.GetComponent<RectLayout>();
    s.SetMaxValue(4);
    // 1 out of 4 is 0.25. No frame runs before the checks, so the setters themselves must move the
    // anchors of the fill and the handle.
    s.SetValue(1);
    RectLayout& f = *fill.GetComponent<RectLayout>();
    EXPECT_EQ(f.anchorMin, glm::vec2(0, 0));
    EXPECT_EQ(f.anchorMax, glm::vec2(0.25f, 1));
    EXPECT_FLOAT_EQ(s.handleRect->anchorMin.x, 0.25f);
    DrawList list;
    CollectUi(*world, kWidgetScreen, list);
    ASSERT_EQ(list.uiQuads().size(), 3u);
    EXPECT_EQ(list.uiQuads()[1].min, glm::vec2(100, 100));
    // A quarter of the 200 pixel bar is 50, so the fill covers x 100..150 over the full height of
    // 20.
    EXPECT_EQ(list.uiQuads()[1].max, glm::vec2(150, 120));
    s.SetDirection(SliderDirection::RightToLeft);
    // The fill now grows from the right edge, so it starts at 1 - 0.25 = 0.75 and ends at 1.
    // SetDirection rewrites the anchors without waiting for a new value.
    EXPECT_EQ(f.anchorMin, glm::vec2(0.75f, 0));
    EXPECT_EQ(f.anchorMax, glm::vec2(1, 1));
    s.SetDirection(SliderDirection::BottomToTop);
    EXPECT_EQ(f.anchorMax, glm::vec2(1, 0.25f));
}

// ---- buttons: hit tests ----

TEST_F(UiWidgetTest, HitTestCoversTheRectAndTheTopmostTargetWins) {
    CountingButton& b = MakeButton("button", {100, 100}, {100, 50});
    struct Probe {
        glm::vec2 p;
        bool hit;
    };
    // Probes both sides of the edges: the lower-left corner itself counts as inside, and points
    // one pixel beyond the left or top edge do not.
    for (const Probe& pr :
         {Probe{{100, 100}, true}, Probe{{199.9f, 149.9f}, true}, Probe{{150, 125}, true},
          Probe{{99, 125}, false}, Probe{{150, 151}, false}, Probe{{0, 0}, false}})
        EXPECT_EQ(UiButtonAt(*world, kWidgetScreen, pr.p) == &b, pr.hit) << pr.p.x << "," << pr.p.y;

    // A child image inside the button passes the press up to it; a label that is not a
    // raycast target is transparent to the pointer.
    SceneObject& icon = Box("icon", {10, 10}, {20, 20}, &b.transform());
    // The icon covers 110..130 on both axes. UiRaycast returns the object that was hit, while
    // UiButtonAt goes on up from it to the button that holds it.
    EXPECT_EQ(UiRaycast(*world, kWidgetScreen, {115, 115}), &icon);
    EXPECT_EQ(UiButtonAt(*world, kWidgetScreen, {115, 115}), &b);

    // A panel drawn later over the button blocks it, unless it is not a raycast target.
    SceneObject& panel = Box("panel", {0, 0}, {400, 300});
    // The panel fills the screen and is hit first, and it has no button above it. The answer is
    // therefore null, and the search does not continue to what lies underneath.
    EXPECT_EQ(UiButtonAt(*world, kWidgetScreen, {150, 125}), nullptr);
    panel.GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(UiButtonAt(*world, kWidgetScreen, {150, 125}), &b);

    b.sceneObject().SetActive(false);
    EXPECT_EQ(UiButtonAt(*world, kWidgetScreen, {150, 125}), nullptr);
}

TEST_F(UiWidgetTest, HitTestFollowsTransformScaleAndRotation) {
    CountingButton& b = MakeButton("button", {150, 100}, {100, 100});  // centre (200, 150)
    RectLayout& r = *b.GetComponent<RectLayout>();
    // Box leaves the pivot in the corner. Moving it to the centre makes the later rotation and
    // scale turn about (200, 150), with the button covering 150..250 by 140..160.
    r.pivot = {0.5f, 0.5f};
    r.SetAnchoredPosition({200, 150});
    r.sizeDelta = {100, 20};
    EXPECT_EQ(UiButtonAt(*world, kWidgetScreen, {245, 150}), &b);
    EXPECT_EQ(UiButtonAt(*world, kWidgetScreen, {200, 180}), nullptr);
    // A quarter turn swaps the sides, so the button covers 190..210 by 100..200 and the two probes
    // trade their results.
    b.transform().SetLocalEulerAngles({0, 0, 90});  // now tall and narrow
    EXPECT_EQ(UiButtonAt(*world, kWidgetScreen, {245, 150}), nullptr);
    EXPECT_EQ(UiButtonAt(*world, kWidgetScreen, {200, 180}), &b);
    // A zero scale has no inverse to map the pointer back into the rect, so even the point at the
    // pivot has to count as a miss.
    b.transform().SetLocalScale(glm::vec3(0.f));  // popped out to nothing
    EXPECT_EQ(UiButtonAt(*world, kWidgetScreen, {200, 150}), nullptr);
}

// ---- buttons: pointer ----

TEST_F(UiWidgetTest, TapRunsHandlersThenThePressListInOrder) {
    CountingButton& b = MakeButton("button", {100, 100}, {100, 50});
    auto& target = world->CreateObject("target").AddComponent<CallTarget>();
    // The calls are added in an order that is not alphabetical and differs from their declaration
    // in CallTarget, so the result can match only if the list keeps the order of adding.
    ASSERT_TRUE(b.onClick.AddCall(&target, "Second"));
    ASSERT_TRUE(b.onClick.AddCall(&target, "Add", {ArgValue(3)}));
    ASSERT_TRUE(b.onClick.AddCall(&target, "First"));
    // Added in code and not by name. These listeners run after the named calls.
    b.onClick.runtime().Add([] { g_calls.push_back("runtime"); });
    driver().Press(120, 110);
    RunFrames(1);
    EXPECT_EQ(b.downs, 1);
    EXPECT_TRUE(b.isPressed());
    EXPECT_TRUE(g_calls.empty());  // a click needs the release
    // The release is at another point than the press, but on the same button, which is enough for
    // a click.
    driver().Release(130, 120);
    RunFrames(1);
    EXPECT_EQ(b.ups, 1);
    EXPECT_EQ(b.clicks, 1);
    EXPECT_FALSE(b.isPressed());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Second", "Add3", "First", "runtime"}));
}

// The button that took the press also gets the release, wherever the pointer is by then. That
// keeps downs and ups paired, so a subclass can undo in OnPointerUp what it showed in
// OnPointerDown.
TEST_F(UiWidgetTest, ReleaseOutsideEndsThePressWithoutAClick) {
    CountingButton& b = MakeButton("button", {100, 100}, {100, 50});
    b.onClick.runtime().Add([] { g_calls.push_back("click"); });
    Tap({120, 110}, {300, 280});
    EXPECT_EQ(b.downs, 1);
    EXPECT_EQ(b.ups, 1);
    EXPECT_EQ(b.clicks, 0);
    // Pressing elsewhere and releasing over the button is not a click either.
    Tap({300, 280}, {120, 110});
    // The counts are still those of the first tap, so the second reached neither handler.
    EXPECT_EQ(b.downs, 1);
    EXPECT_EQ(b.ups, 1);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(UiWidgetTest, NonInteractableButtonGetsHandlersButNeverClicks) {
    CountingButton& b = MakeButton("button", {100, 100}, {100, 50});
    b.onClick.runtime().Add([] { g_calls.push_back("click"); });
    b.SetInteractable(false);
    Tap({120, 110}, {120, 110});
    EXPECT_EQ(b.downs, 1);  // the handlers run; subclasses decide what they show
    EXPECT_EQ(b.ups, 1);
    EXPECT_FALSE(b.pressedAfterDown);
    EXPECT_TRUE(g_calls.empty());
    // A press made from code obeys the same rule as the pointer.
    b.Press();
    EXPECT_TRUE(g_calls.empty());
    b.SetInteractable(true);
    Tap({120, 110}, {120, 110});
    EXPECT_TRUE(b.pressedAfterDown);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"click"}));
    // Disabling the component blocks the press even though the button is still interactable, so
    // the count stays at the one earlier click.
    b.SetEnabled(false);
    b.Press();
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(UiWidgetTest, ButtonDestroyedWhileHeldIsForgotten) {
    CountingButton& b = MakeButton("button", {100, 100}, {100, 50});
    driver().Press(120, 110);
    RunFrames(1);
    // The button goes away between press and release, while the pointer is still down. From here
    // on `b` refers to a destroyed object and must not be used.
    world->Destroy(&b.sceneObject());
    driver().Release(120, 110);
    RunFrames(2);  // the release finds no button to call
    // Takes the same place as the old button. Counts of exactly one show that no state of the
    // broken press carries over to it.
    CountingButton& next = MakeButton("next", {100, 100}, {100, 50});
    Tap({120, 110}, {120, 110});
    EXPECT_EQ(next.downs, 1);
    EXPECT_EQ(next.ups, 1);
    EXPECT_EQ(next.clicks, 1);
}

// Records, every frame, whether the UI took the current press: one probe runs before the
// canvases' own pointer pass, one after.
class PressProbe : public GameComponent {
    KESTREL_CLASS(PressProbe, GameComponent)
public:
    static void Reflect(TypeBuilder<PressProbe>&) {}
    // Adds one character for each frame, so the string reads as a timeline: "UU-" means that the
    // UI held the press for two frames and then let go.
    void onFrame() override { seen.push_back(UiTookPointerPress(world()) ? 'U' : '-'); }
    std::string seen;
};
class EarlyPressProbe : public PressProbe {
    KESTREL_CLASS(EarlyPressProbe, PressProbe)
public:
    // Lower orders run earlier, which puts this probe ahead of the canvases' pointer pass. Its
    // answer for the first frame of a press must therefore not depend on that pass having run.
    static void Reflect(TypeBuilder<EarlyPressProbe>& t) { t.executionOrder(-100); }
};
class LatePressProbe : public PressProbe {
    KESTREL_CLASS(LatePressProbe, PressProbe)
public:
    // Runs after the pointer pass, when the release has already been handled. It still has to see
    // the press as the UI's in that frame.
    static void Reflect(TypeBuilder<LatePressProbe>& t) { t.executionOrder(100); }
};

TEST_F(UiWidgetTest, APressThatBeganOnAButtonBelongsToTheUiUntilItsRelease) {
    CountingButton& b = MakeButton("button", {100, 100}, {100, 50});
    // Its click removes the button, as a start button hides its panel.
    b.onClick.runtime().Add([&b] { b.sceneObject().SetActive(false); });
    auto& early = world->CreateObject("early").AddComponent<EarlyPressProbe>();
    auto& late = world->CreateObject("late").AddComponent<LatePressProbe>();
    // Press, move and release fall in frames 0, 1 and 2, and the fourth frame is idle, giving
    // "UUU-".
    driver().Press(120, 110);
    driver().Move(300, 280, 1);  // dragging off the button keeps the press the UI's
    driver().Release(300, 280, 2);
    RunFrames(4);
    // A press outside every button, then a tap outside, belong to the game.
    driver().Press(300, 280);
    driver().Release(300, 280, 2);
    // A press and release in the same frame. Together with the longer press before it and an idle
    // frame at the end, this adds five more dashes.
    driver().Press(10, 10, 3);
    driver().Release(10, 10, 3);
    RunFrames(5);
    EXPECT_EQ(early.seen, "UUU------");
    EXPECT_EQ(late.seen, early.seen) << "the same answer whichever hook asks first";
    EXPECT_EQ(b.downs, 1);
    EXPECT_EQ(b.ups, 1);
}

// A UI authored in content: canvas, layout, label, slider with its fill, and a button
// whose press list calls a component of the scene.
TEST_F(UiWidgetTest, ContentAuthoredInterfaceWorks) {
    // The same module name is used in both calls. The catalogue and the classes have to be in
    // place before LoadScene, because the scene names CallTarget and CountingButton by class.
    SetUpCatalogue({"Tests.UiWidgets"});
    ModuleRegistry::Define("Tests.UiWidgets").Add<CallTarget, CountingButton>();
    // Objects are linked by id: the button's call points to component 2, and the slider's fillRect
    // to component 12, which stands further down in the text. The loader must therefore resolve
    // such references after it has read the objects.
    WriteContent("Scenes/Ui.scene.json", R"({"objects": [
        {"id": 1, "name": "target", "components": [{"id": 2, "class": "CallTarget"}]},
        {"name": "canvas", "components": [{"class": "Canvas", "fields": {"referenceResolution": [800, 600]}}], "children": [
            {"name": "title", "components": [
                {"class": "RectLayout", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 80]}},
                {"class": "Label", "fields": {"text": "Level <b>3</b>", "fontSize": 40, "alignment": "Top", "color": "#FFFFFFFF"}}]},
            {"id": 10, "name": "bar", "components": [
                {"class": "RectLayout", "fields": {"anchoredPosition": [0, -100], "sizeDelta": [400, 30]}},
                {"class": "Image", "fields": {"color": [0.2, 0.2, 0.2, 1], "cornerRadius": 8}},
                {"class": "Slider", "fields": {"maxValue": 30, "value": 45, "fillRect": {"ref": 12}}}],
             "children": [{"name": "fill", "components": [
                {"id": 12, "class": "RectLayout", "fields": {"sizeDelta": [0, 0]}},
                {"class": "Image", "fields": {"color": [0, 1, 0, 1]}}]}]},
            {"name": "play", "components": [
                {"class": "RectLayout", "fields": {"sizeDelta": [200, 100]}},
                {"class": "Image"},
                {"class": "CountingButton", "fields": {"onClick": [{"target": {"ref": 2}, "method": "Add", "args": [7]}]}}]}]}]})");
    ASSERT_NE(loader->LoadScene("Ui"), nullptr)
        << (log.entries().empty() ? "" : log.entries().front().message);
    auto sliders = world->FindComponents<Slider>();
    ASSERT_EQ(sliders.size(), 1u);
    EXPECT_FLOAT_EQ(sliders[0]->value(), 30.f);  // authored beyond the range: clamped
    // 30 out of 30 is a full bar. This also shows that the reference to the fill was resolved and
    // that the loaded value reached its anchors.
    EXPECT_EQ(sliders[0]->fillRect->anchorMax, glm::vec2(1, 1));
    auto labels = world->FindComponents<Label>();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->alignment, TextAlignment::Top);
    // The tag splits the text into a plain run "Level " and a bold run "3".
    ASSERT_EQ(labels[0]->lines()[0].runs.size(), 2u);
    // 400×300 screen against 800×600: scale 0.5; the button spans 150..250 × 125..175.
    Tap({240, 170}, {160, 130});
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Add7"}));
    // Ten pixels to the right of the button's edge at 250, so no further call may be added.
    Tap({260, 170}, {260, 170});
    EXPECT_EQ(g_calls.size(), 1u);
}

}  // namespace
