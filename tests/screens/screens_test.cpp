// Screenshots of the game as a player sees it, taken by the real executable under SDL's
// offscreen driver (a replay drives the pointer), checked pixel by pixel against the colours
// and places the interface is authored with. The interface keeps its 720x1280 layout whole
// on any screen (the canvas scale is the smaller of width / 720 and height / 1280), so
// places are given in layout units from the bottom centre of the screen. Set
// SC_SCREENS_KEEP to a folder to keep the PNGs there.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/prefs/prefs_store.h"
#include "tests/screens/screenshot.h"

namespace fs = std::filesystem;

namespace {

using namespace screens;

// The 3D buy button's colours from its base colour: face paler, side darker and saturated.
struct ButtonLook {
    Rgb body, face, side;
};
ButtonLook LookOf(const platform::Color& base) {
    float h, s, v;
    platform::Color::RGBToHSV(base, h, s, v);
    return {ToRgb(base), ToRgb(platform::Color::HSVToRGB(h, s * 0.75f, v)), ToRgb(platform::Color::HSVToRGB(h, 1.f, v * 0.8f))};
}
const platform::Color kGreenButton{0.22f, 0.74f, 0.33f, 1.f};
const Rgb kCard = ToRgb({1.f, 0.965f, 0.9f, 1.f});

class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        work = fs::path(SC_SCREENS_WORK) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(work);
        fs::create_directories(work / "data");
    }
    // Money and upgrade levels stored before the run.
    void Store(int money) {
        std::unique_ptr<platform::PrefsStore> prefs = platform::PrefsStore::Open(work / "data");
        ASSERT_NE(prefs, nullptr);
        prefs->SetInt("CurrentMoney", money);
    }
    // Runs the game for `frames` at `window` with the replay `events`; the PNG of `shotFrame`.
    void Run(const std::string& window, int frames, int shotFrame, const std::string& events = "",
             const std::string& extra = "", const std::string& tolerated = "") {
        std::ofstream(work / "input.txt") << events;
        const fs::path png = work / "shot.png";
        const std::string cmd = std::string(SC_GAME_EXE) + " --window " + window + " --frames " + std::to_string(frames) +
                                " --screenshot " + png.string() + " --screenshot-frame " + std::to_string(shotFrame) +
                                " --data-dir " + (work / "data").string() + " --input " + (work / "input.txt").string() +
                                " --mute " + extra + " > " + (work / "log.txt").string() + " 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        ASSERT_TRUE(shot.Load(png)) << "no screenshot; log in " << (work / "log.txt");
        std::ifstream log(work / "log.txt");
        const std::string text((std::istreambuf_iterator<char>(log)), {});
        for (std::size_t at = text.find("[error]"); at != std::string::npos; at = text.find("[error]", at + 1)) {
            const std::string line = text.substr(at, text.find('\n', at) - at);
            EXPECT_TRUE(!tolerated.empty() && line.find(tolerated) != std::string::npos) << line;
        }
        if (const char* keep = std::getenv("SC_SCREENS_KEEP")) {
            fs::create_directories(keep);
            fs::copy_file(png, fs::path(keep) / (work.filename().string() + "_" + window + ".png"),
                          fs::copy_options::overwrite_existing);
        }
    }

    fs::path work;
    Screenshot shot;
};

// Layout points of the Intro (see content/Scenes/Interface.scene.json): the slots' row spans
// x -320..320 at y 44..374; a card's buy button rests at y 66..158 of it, raised by 10.
constexpr float kKnifeX = -170.f, kDurationX = 170.f;

TEST_F(Screens, TheIntroShowsTheTitleAndASlotPerUpgradeOnEveryScreen) {
    for (const char* window : {"720x1280", "1080x1920", "1280x720"}) {
        SCOPED_TRACE(window);
        Store(30);  // enough for the duration upgrade (25), not for the knife (50)
        Run(window, 40, 38);
        const ButtonLook green = LookOf(kGreenButton);
        // Both cards, whole and inside the screen: their left and right margins.
        for (float x : {kKnifeX - 141.f, kKnifeX + 141.f, kDurationX - 141.f, kDurationX + 141.f})
            EXPECT_TRUE(Near(shot.AtLayout(x, 110.f), kCard, 6)) << x << ": " << shot.AtLayout(x, 110.f);
        // The affordable button stands raised on its dark side; the other is sunk, its body
        // where the side would be.
        EXPECT_TRUE(Near(shot.AtLayout(kDurationX - 100.f, 70.f), green.side, 8)) << shot.AtLayout(kDurationX - 100.f, 70.f);
        EXPECT_TRUE(Near(shot.AtLayout(kDurationX + 110.f, 120.f), green.face, 8)) << shot.AtLayout(kDurationX + 110.f, 120.f);
        EXPECT_TRUE(Near(shot.AtLayout(kKnifeX - 100.f, 69.f), green.body, 8)) << shot.AtLayout(kKnifeX - 100.f, 69.f);
        EXPECT_TRUE(Near(shot.AtLayout(kKnifeX + 110.f, 110.f), green.face, 8)) << shot.AtLayout(kKnifeX + 110.f, 110.f);
        // Counts of pixels below are for a 720x1280 screen; they grow with the area.
        const float area = shot.Scale() * shot.Scale();
        // The price on each button, white bold digits.
        auto white = [](Rgb c) { return c.r > 235 && c.g > 235 && c.b > 235; };
        EXPECT_GT(shot.CountInLayout(kDurationX - 40.f, 90.f, kDurationX + 90.f, 140.f, white), 300 * area);
        EXPECT_GT(shot.CountInLayout(kKnifeX - 40.f, 80.f, kKnifeX + 90.f, 130.f, white), 300 * area);
        // The title's gold "CHEF" and the white "TAP TO START", large enough to read.
        const float top = shot.h / shot.Scale();  // layout units from bottom to top of the screen
        auto gold = [](Rgb c) { return c.r > 225 && c.g > 150 && c.g < 215 && c.b < 90; };
        EXPECT_GT(shot.CountInLayout(-200.f, top * 0.8f - 110.f, 200.f, top * 0.8f - 10.f, gold), 5000 * area);
        EXPECT_GT(shot.CountInLayout(-220.f, top * 0.56f - 25.f, 220.f, top * 0.56f + 25.f, white), 2500 * area);
        // The coin of the money counter, top right (its centre 260 units from the right edge).
        const Rgb coin = shot.AtPixel(shot.w - (260.f + 22.f) * shot.Scale(), shot.h - 66.f * shot.Scale());
        EXPECT_TRUE(gold(coin)) << coin;
    }
}

// The win panel over the real gameplay scene: the developer panel's "Win level" pressed on
// the Intro.
TEST_F(Screens, TheWinPanelShowsItsCardContinueKeyAndConfetti) {
    // DEV at the left edge, then "Win level" at the top of the menu that opens beside it.
    Run("720x1280", 111, 110, "30 down 40 640\n32 up 40 640\n50 down 203 816\n52 up 203 816\n60 down 40 640\n62 up 40 640\n",
        "--dev");
    // Layout boxes: the card (580x560) is centred on the screen, 640 units up. Confetti falls
    // over everything, so each colour must fill most of its box rather than one pixel.
    const ButtonLook green = LookOf(kGreenButton);
    auto mostly = [&](float x0, float y0, float x1, float y1, Rgb want, int tol) {
        const int hits = shot.CountInLayout(x0, y0, x1, y1, [&](Rgb c) { return Near(c, want, tol); });
        const int all = shot.CountInLayout(x0, y0, x1, y1, [](Rgb) { return true; });
        return hits * 10 >= all * 6;
    };
    EXPECT_TRUE(mostly(-280.f, 380.f, -240.f, 420.f, kCard, 6)) << "the card";
    EXPECT_TRUE(mostly(-310.f, 870.f, -270.f, 890.f, ToRgb({1.f, 0.45f, 0.2f, 1.f}), 6)) << "the ribbon";
    EXPECT_TRUE(mostly(-175.f, 409.f, -140.f, 413.f, green.side, 8)) << "CONTINUE stands raised on its side";
    EXPECT_TRUE(mostly(-175.f, 460.f, -160.f, 480.f, green.face, 8)) << "its face";
    auto white = [](Rgb c) { return c.r > 235 && c.g > 235 && c.b > 235; };
    EXPECT_GT(shot.CountInLayout(-150.f, 440.f, 150.f, 500.f, white), 2000) << "the CONTINUE label";
    EXPECT_GT(shot.CountInLayout(-250.f, 860.f, 250.f, 910.f, white), 3000) << "LEVEL CLEARED!";
    // Confetti: pieces of the panel's colours below the card, over the dimmed screen.
    auto confetti = [](Rgb c) {
        return Near(c, ToRgb({1.f, 0.3f, 0.3f, 1.f}), 10) || Near(c, ToRgb({0.3f, 0.82f, 0.4f, 1.f}), 10) ||
               Near(c, ToRgb({0.25f, 0.6f, 1.f, 1.f}), 10) || Near(c, ToRgb({0.85f, 0.4f, 1.f, 1.f}), 10);
    };
    EXPECT_GT(shot.CountInLayout(-360.f, 0.f, 360.f, 340.f, confetti), 150);
}

// The in-game screen during a drag on the real gameplay scene: the aim arrow stands on the
// shuriken and points where the drag goes, its gold head at the tip; the shuriken rests on
// its knife rail; the time bar, the sound key and the money coin are in place. Two drags from the same press (straight up,
// and to the right and down) in otherwise identical runs show that the arrow turns with it.
TEST_F(Screens, TheAimArrowPointsWhereTheDragGoesOverTheInGameScreen) {
    const Rgb head = ToRgb({1.f, 0.82f, 0.25f, 1.f});
    auto isHead = [&](Rgb c) { return Near(c, head, 8); };
    struct Spot {
        int count = 0;
        float x = 0.f, y = 0.f;  // centroid, screen pixels from the bottom left
    };
    // The head's gold below the top bar (the coin is gold too).
    auto headSpot = [&] {
        Spot s;
        for (int y = 0; y < shot.h - 150; ++y)
            for (int x = 0; x < shot.w; ++x)
                if (isHead(shot.AtPixel(static_cast<float>(x), static_cast<float>(y)))) {
                    ++s.count;
                    s.x += static_cast<float>(x);
                    s.y += static_cast<float>(y);
                }
        if (s.count > 0) {
            s.x /= static_cast<float>(s.count);
            s.y /= static_cast<float>(s.count);
        }
        return s;
    };
    // Tap to start, press at frame 80, drag until frame 100, still held at the shot.
    const std::string start = "40 down 360 640\n42 up 360 640\n80 down 360 500\n";
    // The same seed and frame time in both runs (the frame time once windowed runs honour it).
    const std::string fixed = "--seed 1 --fixed-dt 0.0166667";
    Run("720x1280", 111, 110, start + "90 move 360 600\n100 move 360 680\n", fixed);
    const Spot up = headSpot();
    // The knife rail the resting shuriken sits on: a dark steel bar across the room below the
    // arrow (without it the shuriken seems to float above the hopper).
    const Rgb railSteel{101, 109, 123};  // its dark steel as lit
    int railRow = -1;
    for (int y = 0; y < static_cast<int>(up.y) && railRow < 0; ++y) {
        int steel = 0;
        for (float x = -250.f; x <= 250.f; x += 5.f)
            steel += Near(shot.AtLayout(x, static_cast<float>(y) / shot.Scale()), railSteel, 12) ? 1 : 0;
        if (steel >= 70) railRow = y;  // 70 of the 101 samples: the chef may hang in front of it
    }
    EXPECT_GE(railRow, 0) << "no rail below the shuriken";
    // HUD: the time bar's green fill at the top centre, the sound key's face at the top left,
    // the coin of the money counter at the top right.
    const Rgb fill = ToRgb({0.45f, 0.9f, 0.35f, 1.f});
    EXPECT_TRUE(Near(shot.AtLayout(-86.f, 1280.f - 63.f), fill, 8)) << shot.AtLayout(-86.f, 1280.f - 63.f);
    const ButtonLook blue = LookOf({0.24f, 0.55f, 1.f, 1.f});
    EXPECT_TRUE(Near(shot.AtPixel(66.f, 1280.f - 40.f), blue.face, 8)) << shot.AtPixel(66.f, 1280.f - 40.f);
    auto gold = [](Rgb c) { return c.r > 225 && c.g > 150 && c.g < 215 && c.b < 90; };
    const Rgb coin = shot.AtPixel(shot.w - (260.f + 22.f) * shot.Scale(), shot.h - 66.f * shot.Scale());
    EXPECT_TRUE(gold(coin)) << coin;

    Run("720x1280", 111, 110, start + "90 move 460 450\n100 move 540 420\n", fixed);
    const Spot right = headSpot();

    // The head is drawn (a 64-pixel icon) in both, and turned with the drag: straight above the
    // shuriken for the upward drag, well to the right of and below that for the other.
    EXPECT_GT(up.count, 600);
    EXPECT_GT(right.count, 600);
    EXPECT_NEAR(up.x, 360.f, 40.f) << "the shuriken hangs at the middle of the room";
    EXPECT_GT(right.x - up.x, 100.f);
    EXPECT_GT(up.y - right.y, 150.f);
    EXPECT_TRUE(isHead(shot.AtPixel(right.x, right.y))) << "gold at the tip: " << shot.AtPixel(right.x, right.y);
}


}  // namespace
