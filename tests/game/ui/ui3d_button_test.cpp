// The 3D button: colours from the base colour, the raised / pressed / disabled looks, the
// sounds of real presses only, the dependents, ignoreDown and unset sounds.
#include <gtest/gtest.h>

#include "tests/game/ui/ui_test_support.h"

using namespace platform;

namespace {

// Drives UI3D_Button by calling its pointer handlers directly, reading the look from the body's
// position and the shadow's distance, and the sounds from the number of current handles.
// MakeButton leaves the button under an inactive holder, so a test fills ButtonData first and
// calls Activate afterwards, when the button takes up its data. Colours are compared within 1e-5
// per channel because derived colours carry float rounding.
void ExpectColor(const Color& got, const Color& want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 1e-5f) << what;
    EXPECT_NEAR(got.g, want.g, 1e-5f) << what;
    EXPECT_NEAR(got.b, want.b, 1e-5f) << what;
    EXPECT_NEAR(got.a, want.a, 1e-5f) << what;
}

class Button3D : public uitest::UiWorld {
protected:
    // The look as the button shows it: the body's offset and the shadow's.
    static glm::vec2 BodyAt(const ButtonParts& p) {
        return p.body->sceneObject().GetComponent<RectLayout>()->anchoredPosition();
    }
    static glm::vec2 ShadowAt(const ButtonParts& p) { return p.shadow->effectDistance(); }
    // Raised means equal and opposite offsets: at depth 10 the body sits at (0, 10) and the shadow
    // at (0, -10). Sunk puts both at zero.
    static void ExpectRaised(const ButtonParts& p, float depth) {
        EXPECT_EQ(BodyAt(p), glm::vec2(0.f, depth));
        EXPECT_EQ(ShadowAt(p), glm::vec2(0.f, -depth));
    }
    static void ExpectSunk(const ButtonParts& p) {
        EXPECT_EQ(BodyAt(p), glm::vec2(0.f, 0.f));
        EXPECT_EQ(ShadowAt(p), glm::vec2(0.f, 0.f));
    }
    // Needs CreateSoundManager to have run first. The tests run no frame between a press and the
    // count, so the number works as a running total of sounds started.
    int Playing() const { return static_cast<int>(SoundManager::Instance()->GetCurrentHandles().size()); }
};

TEST_F(Button3D, FaceAndSideColoursDeriveFromTheBaseColour) {
    struct Case {
        const char* what;
        Color base, shadow, face;
    };
    // The expected values fit a side at full saturation and 0.8 of the base brightness, and a face
    // at 0.75 of the base saturation. For green 0.5 that gives 0.5 * 0.8 = 0.4 for the side and
    // 0.5 * (1 - 0.75) = 0.125 for the face's red and blue. Side and face are opaque even over a
    // half-transparent base.
    const Case cases[] = {
        {"pure red", {1, 0, 0, 1}, {0.8f, 0, 0, 1}, {1, 0.25f, 0.25f, 1}},
        // Grey has hue 0: its side is a dark red, its face stays grey.
        {"grey", {0.5f, 0.5f, 0.5f, 1}, {0.4f, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}},
        {"half-transparent green", {0, 0.5f, 0, 0.5f}, {0, 0.4f, 0, 1}, {0.125f, 0.5f, 0.125f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ButtonParts p = MakeButton(c.base);
        p.Activate();
        ExpectColor(p.body->color(), c.base, "body keeps the base colour and its opacity");
        ExpectColor(p.shadow->effectColor(), c.shadow, "side");
        ExpectColor(p.face->color(), c.face, "face");
    }
}

TEST_F(Button3D, PressSinksReleaseLiftsAndOnlyRealPressesSound) {
    CreateSoundManager();
    ButtonParts p = MakeButton({1, 0, 0, 1});
    auto& dependent = p.face->sceneObject().AddComponent<Label>();
    p.button->ButtonData.activeDependents = {Ref<GameComponent>(&dependent)};
    p.button->ButtonData.pointerDownSound = Sound(Clip(2.0));
    p.button->ButtonData.pointerUpSound = Sound(Clip(2.0));
    p.Activate();
    RunFrames(1);
    ExpectRaised(p, 10.f);
    EXPECT_TRUE(dependent.enabled());
    EXPECT_EQ(Playing(), 0) << "starting makes no sound";

    p.button->OnPointerDown();
    ExpectSunk(p);
    EXPECT_FALSE(dependent.enabled()) << "dependents are off while held";
    EXPECT_EQ(Playing(), 1) << "the press sound";
    p.button->OnPointerUp();
    ExpectRaised(p, 10.f);
    EXPECT_TRUE(dependent.enabled());
    EXPECT_EQ(Playing(), 2) << "the release sound";

    p.button->UpdateInteractable(false);
    ExpectSunk(p);
    EXPECT_FALSE(dependent.enabled()) << "disabled looks pressed";
    // A disabled button must ignore the pointer: the release does not lift it, and the sound count
    // below stays at 2.
    p.button->OnPointerDown();
    p.button->OnPointerUp();
    ExpectSunk(p);
    p.button->UpdateInteractable(true);
    ExpectRaised(p, 10.f);
    EXPECT_TRUE(dependent.enabled());
    EXPECT_EQ(Playing(), 2) << "interactable changes and presses while disabled are silent";
}

TEST_F(Button3D, IgnoreDownKeepsTheButtonRaisedButStillSoundsTheRelease) {
    CreateSoundManager();
    ButtonParts p = MakeButton({0, 0, 1, 1});
    p.button->ButtonData.ignoreDown = true;
    // A depth other than the 10 expected in the other tests shows that the field is used.
    p.button->ButtonData.buttonDepth = 6.f;
    p.button->ButtonData.pointerDownSound = Sound(Clip(2.0));
    p.button->ButtonData.pointerUpSound = Sound(Clip(2.0));
    p.Activate();
    RunFrames(1);
    p.button->OnPointerDown();
    ExpectRaised(p, 6.f);
    EXPECT_EQ(Playing(), 0) << "no press sound";
    p.button->OnPointerUp();
    EXPECT_EQ(Playing(), 1) << "the release sound";
    // Disabling sinks a normal button. With ignoreDown the look stays raised, so interactable() is
    // checked separately.
    p.button->UpdateInteractable(false);
    ExpectRaised(p, 6.f);
    EXPECT_FALSE(p.button->interactable());
}

TEST_F(Button3D, WithoutSoundsItIsSilentAndBehavesTheSame) {
    CreateSoundManager();
    ButtonParts p = MakeButton({1, 1, 0, 1});
    int clicks = 0;
    p.button->onClick.runtime().Add([&] { ++clicks; });
    p.Activate();
    RunFrames(1);
    p.button->OnPointerDown();
    ExpectSunk(p);
    p.button->OnPointerUp();
    p.button->OnPointerClick();
    ExpectRaised(p, 10.f);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Playing(), 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(Button3D, AMissingBodyIsOneContentErrorNamingThePlace) {
    ButtonParts p = MakeButton({1, 0, 0, 1});
    p.button->ButtonData.bodyImage = nullptr;
    p.Activate();
    RunFrames(1);
    p.button->OnPointerDown();
    p.button->OnPointerUp();
    // The total covers the start, one frame and both pointer calls, so an error repeated on each
    // press would fail here. The next check pins the wording.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "UI3D_Button: Untitled: \"Canvas/ButtonHolder/Button\": required reference not set: ButtonData.bodyImage; the button keeps its authored look"),
              1);
}

}  // namespace
