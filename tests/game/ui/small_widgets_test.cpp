// Pop-out of appearing panels, the sound switch and its icons, the camera for the canvas.
#include <gtest/gtest.h>

#include "framework/persistence/internal_app_data.h"
#include "game/ui/attach_camera_to_canvas.h"
#include "game/ui/audio_button_ui.h"
#include "game/ui/popout_on_show.h"
#include "tests/game/ui/ui_test_support.h"

using namespace platform;

namespace {

// Tests two small interface widgets, the panel pop-out and the sound switch, on objects built in
// code under the fixture's canvas. Where a test builds a widget, it adds it to an inactive object
// and activates that once the scale or icons are set, so the widget starts with its settings in
// place. The sound tests drive AudioButtonUI through its static calls and read the result back
// from the settings store, the global volume, the icons and the sources in use.
class SmallWidgets : public uitest::UiWorld {};

TEST_F(SmallWidgets, PopoutGrowsToItsAuthoredSizeOnRealTimeEvenWhenCutShort) {
    SceneObject& panel = UiObject("Panel");
    panel.SetActive(false);
    panel.transform().SetLocalScale(glm::vec3(2.f));
    panel.AddComponent<PopoutOnShow>();
    // With game time stopped, a pop-out that ran on scaled time would stay at zero.
    world->clock().SetTimeScale(0.f);

    panel.SetActive(true);
    EXPECT_EQ(panel.transform().localScale(), glm::vec3(0.f));
    RunFrames(6, 1.0 / 60.0);  // 0.1 s: on its way, overshooting at some point
    const float half = panel.transform().localScale().x;
    EXPECT_GT(half, 0.f);
    // Cut short, the panel is left at some scale between runs. If the second run took that scale
    // as its target, it would end there and not at 2.
    panel.SetActive(false);
    panel.SetActive(true);
    EXPECT_EQ(panel.transform().localScale(), glm::vec3(0.f)) << "starts again from nothing";
    float peak = 0.f;
    for (int i = 0; i < 20; ++i) {
        RunFrames(1, 1.0 / 60.0);
        peak = std::max(peak, panel.transform().localScale().x);
    }
    EXPECT_EQ(panel.transform().localScale(), glm::vec3(2.f)) << "the full authored size";
    EXPECT_GT(peak, 2.f) << "with an overshoot";
}

TEST_F(SmallWidgets, TheSoundSwitchStoresTheSettingSetsTheVolumeAndShowsItsIcon) {
    SceneObject& button = UiObject("Sound");
    button.SetActive(false);
    auto& icons = button.AddComponent<AudioButtonUI>();
    SceneObject& on = UiObject("On", &button);
    SceneObject& off = UiObject("Off", &button);
    icons.activeIcon = &on;
    icons.disabledIcon = &off;
    button.SetActive(true);
    RunFrames(1);
    EXPECT_TRUE(AudioButtonUI::IsSoundOn()) << "on by default";
    EXPECT_TRUE(on.activeSelf());
    EXPECT_FALSE(off.activeSelf());

    AudioButtonUI::ToggleSound();
    // The fallback of -1 cannot be mistaken for a stored 0, so a setting that was not written
    // fails here.
    EXPECT_EQ(store->GetFloat("Sound", -1.f), 0.f);
    EXPECT_EQ(SoundManager::GlobalVolume, 0.f);
    EXPECT_FALSE(on.activeSelf());
    EXPECT_TRUE(off.activeSelf());

    AudioButtonUI::ToggleSound();
    EXPECT_EQ(store->GetFloat("Sound", -1.f), 1.f);
    EXPECT_EQ(SoundManager::GlobalVolume, 1.f);
    EXPECT_TRUE(on.activeSelf());
}

TEST_F(SmallWidgets, TheStoredSoundSettingAppliesAtStart) {
    struct Case {
        float stored;
        bool on;
        float volume;
    };
    // 0.5 counts as on and is used as the volume, -2 is raised to 0 and counts as off, and NaN
    // falls back to on at full volume.
    for (const Case& c : {Case{0.f, false, 0.f}, Case{1.f, true, 1.f}, Case{0.5f, true, 0.5f},
                          Case{-2.f, false, 0.f}, Case{std::nanf(""), true, 1.f}}) {
        SCOPED_TRACE(c.stored);
        store->SetFloat("Sound", c.stored);
        SceneObject& button = UiObject("Sound");
        button.SetActive(false);
        auto& icons = button.AddComponent<AudioButtonUI>();
        SceneObject& on = UiObject("On", &button);
        icons.activeIcon = &on;
        button.SetActive(true);
        RunFrames(1);
        EXPECT_EQ(AudioButtonUI::IsSoundOn(), c.on);
        EXPECT_EQ(SoundManager::GlobalVolume, c.volume);
        EXPECT_EQ(on.activeSelf(), c.on);
        world->Destroy(&button);
    }
}

TEST_F(SmallWidgets, SoundsStartedWhileSwitchedOffAreSilent) {
    SoundManager& sounds = CreateSoundManager();
    AudioButtonUI::SetSoundOn(false);
    SoundManager::PlayOnce(Sound(Clip(1.0)));
    RunFrames(2);
    ASSERT_EQ(sounds.GetCurrentHandles().size(), 1u);
    // A muted sound still takes a handle and a source. Counting the locked sources keeps the loop
    // from passing with nothing checked.
    int playing = 0;
    for (const auto& source : sounds.GetOneShotSources()) {
        if (!source->locked) continue;
        ++playing;
        EXPECT_EQ(source->source->volume(), 0.f);
    }
    EXPECT_EQ(playing, 1);
}

}  // namespace
