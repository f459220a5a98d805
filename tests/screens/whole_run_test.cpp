// One scripted run of the whole game as a player sees it: the real executable plays a replay
// offscreen and pictures five moments of it — aiming, a slice's flash, pieces riding the
// shredder, the juice glass with juice in it and the win panel — and the pixels must show each.
// Which frames those are, and where on the screen things are, comes from the same replay
// played in-process first (headless, the same systems and start-up), which also proves the
// two runs are the same run: its per-frame state hashes must equal the executable's report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/flow/game_manager.h"
#include "game/flow/game_report.h"
#include "game/fruit/shredder_controller.h"
#include "game/fruit/sliced_fruit.h"
#include "game/juice/fruit_juice_filler.h"
#include "game/player/player_controller.h"
#include "platform/input/replay_file.h"
#include "platform/render/camera.h"
#include "tests/screens/screenshot.h"
#include "tests/support/game_session.h"
#include "tests/support/throw_script.h"

namespace fs = std::filesystem;
using namespace screens;

namespace {

// Half the reference screen keeps software rendering quick; the layout scales with it.
constexpr int kWidth = 360, kHeight = 640;
constexpr std::uint64_t kSeed = 7;

// Start, then throws up through the arc of spawn points, each dragged over six frames.
std::string Script() {
    testsupport::ThrowScript script;
    script.startX = 180;  // "TAP TO START"
    script.startY = 350;
    script.pressX = 180;
    script.pressY = 200;
    script.throws = testsupport::EvenlySpaced(
        120, 90,
        {{0, 110}, {-30, 110}, {30, 110}, {0, 100}, {-60, 100}, {60, 100}, {15, 115}, {-15, 115}});
    return testsupport::ReplayText(script.Events());
}

glm::vec2 ToScreen(platform::World& world, glm::vec3 p) {
    const platform::Camera* cam = platform::Camera::main(world);
    const glm::vec3 s = cam ? cam->WorldToScreenPoint(p) : glm::vec3(-1.f);
    return {s.x, s.y};
}
bool OnScreen(glm::vec2 p, float margin) {
    return p.x >= margin && p.y >= margin && p.x <= kWidth - margin && p.y <= kHeight - margin;
}

// The moments to picture, found by watching the in-process run.
struct Moments {
    std::vector<std::string> hashes;  // per frame, as the report writes them
    int aim = -1;                     // the last frame of the first drag
    glm::vec2 arrowPoint{0.f};        // halfway along the aim arrow there
    int beforeSlice = -1, slice = -1; // a frame before the first cut, and the frame after it
    glm::vec2 slicePoint{0.f};        // where its pieces are
    int shredder = -1;                // most pieces riding the shredder, all well on screen
    std::vector<glm::vec2> riding;
    int glass = -1;                   // the last frame in play: the fullest glass
    glm::vec2 juicePoint{0.f};        // low in the glass
    platform::Color juice;            // the colour of its lowest band
    int win = -1;                     // a second into the win panel
    int frames = 0;
};

bool UnderShredder(const platform::Transform& t, const platform::Transform& shredder) {
    for (const platform::Transform* p = t.parent(); p; p = p->parent())
        if (p == &shredder) return true;
    return false;
}

Moments Watch(const fs::path& script) {
    Moments m;
    testsupport::GameSessionOptions options;
    options.seed = kSeed;
    options.screenWidth = kWidth;
    options.screenHeight = kHeight;
    testsupport::GameSession game(options);
    EXPECT_TRUE(game.ok());
    platform::ReplayParseResult replay = platform::ReadReplay(script.string());
    EXPECT_TRUE(replay.ok()) << replay.error;
    for (const platform::TimedInputEvent& e : replay.events) game.pointer().Queue(e.event, static_cast<int>(e.frame));
    platform::World& world = game.world();

    int sliced = 0, mostRiding = 0, gameOverAt = -1;
    for (int frame = 0; frame < 2000 && (gameOverAt < 0 || frame <= gameOverAt + 60); ++frame) {
        game.Frames(1);
        m.hashes.push_back(GameChecksum::FrameText(GameChecksum::HashState(world)));
        const GameManager* gm = game.gameManager();
        PlayerController* player = game.player();
        if (!gm || !player) continue;
        const bool inGame = gm->CurrentGameState() == GameState::InGame;
        if (m.aim < 0 && inGame && player->isAiming() && glm::length(player->GetPotentialVelocity()) > 10.f &&
            replay.events.size() > 8 && frame == replay.events[8].frame) {  // the first drag's last move
            m.aim = frame;
            const glm::vec2 at = ToScreen(world, player->GetShurikenRigid()->transform().position());
            const glm::vec3 v = player->GetPotentialVelocity();
            // The arrow starts 34 layout units out and is 9 per unit of speed long.
            const float scale = std::min(kWidth / 720.f, kHeight / 1280.f);
            m.arrowPoint = at + glm::normalize(glm::vec2(v.x, v.y)) * (34.f + 4.5f * glm::length(v)) * scale;
        }
        const int cuts = GameReport::Counters().fruitSliced;
        if (m.slice < 0 && cuts > sliced) {
            glm::vec3 sum(0.f);
            int n = 0;
            for (SlicedFruit* p : world.Live<SlicedFruit>()) {
                sum += p->transform().position();
                ++n;
            }
            const glm::vec2 at = ToScreen(world, sum / float(std::max(n, 1)));
            if (n > 0 && OnScreen(at, 20.f) && frame > 12) {
                m.slice = frame + 1;
                m.beforeSlice = frame - 12;
                m.slicePoint = at;
            }
        }
        sliced = cuts;
        if (inGame) {
            if (const ShredderController* shredder = world.Live<ShredderController>().first()) {
                std::vector<glm::vec2> riding;
                bool allSeen = true;
                for (SlicedFruit* p : world.Live<SlicedFruit>())
                    if (UnderShredder(p->transform(), shredder->transform())) {
                        riding.push_back(ToScreen(world, p->transform().position()));
                        // Well inside the screen: the camera may have followed a high throw up.
                        allSeen = allSeen && OnScreen(riding.back(), 4.f) && riding.back().y > kHeight * 0.05f;
                    }
                if (allSeen && static_cast<int>(riding.size()) > mostRiding) {
                    mostRiding = static_cast<int>(riding.size());
                    m.shredder = frame;
                    m.riding = riding;
                }
            }
            const auto& glasses = FruitJuiceFiller::instances();
            if (!glasses.empty() && glasses.front() && glasses.front()->juiceIndex > 0) {
                const FruitJuiceFiller& g = *glasses.front();
                m.glass = frame;
                // The juice cylinder is 1.15 tall about its centre; its lowest band starts at the bottom.
                m.juicePoint = ToScreen(world, g.transform().position() + glm::vec3(0.f, -0.575f + 0.06f, 0.f));
                m.juice = g.fillMap->GetPixel(0, 0);
            }
        }
        if (gameOverAt < 0 && gm->CurrentGameState() == GameState::GameOver) {
            gameOverAt = frame;
            m.win = frame + 60;
        }
        m.frames = frame + 1;
    }
    return m;
}

class WholeRun : public ::testing::Test {
protected:
    void SetUp() override {
        work = fs::path(SC_SCREENS_WORK) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(work);
        fs::create_directories(work / "data");
    }
    fs::path work;
};

TEST_F(WholeRun, AimSliceShredderGlassAndWinPanelShowInOneRun) {
    const fs::path script = work / "input.txt";
    std::ofstream(script) << Script();
    const Moments m = Watch(script);
    ASSERT_GE(m.aim, 0) << "the first drag never aimed";
    ASSERT_GE(m.slice, 0) << "no fruit was cut on screen";
    ASSERT_GE(m.shredder, 0) << "no piece rode the shredder";
    ASSERT_GE(m.glass, 0) << "the glass never filled";
    ASSERT_GE(m.win, 0) << "the level was not won";

    std::vector<int> shots{m.aim, m.beforeSlice, m.slice, m.shredder, m.glass, m.win};
    std::sort(shots.begin(), shots.end());
    shots.erase(std::unique(shots.begin(), shots.end()), shots.end());
    std::string list;
    for (int f : shots) list += (list.empty() ? "" : ",") + std::to_string(f);
    const fs::path png = work / "shot.png", report = work / "report.json";
    const std::string cmd = std::string(SC_GAME_EXE) + " --window " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                            " --seed " + std::to_string(kSeed) + " --frames " + std::to_string(m.frames) +
                            " --screenshot " + png.string() + " --screenshot-frame " + list + " --data-dir " +
                            (work / "data").string() + " --input " + script.string() + " --report " + report.string() +
                            " --mute > " + (work / "log.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    // The rendered run is the run that was watched, frame for frame.
    std::ifstream in(report);
    ASSERT_TRUE(in) << "the run wrote no report " << report << " (its output: " << work / "log.txt"
                    << ")";
    const nlohmann::json r = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    ASSERT_FALSE(r.is_discarded()) << "the report " << report << " is not JSON";
    const std::vector<std::string> rendered = r.at("game").at("checksum").at("perFrame");
    ASSERT_EQ(rendered.size(), m.hashes.size());
    for (std::size_t i = 0; i < rendered.size(); ++i) ASSERT_EQ(rendered[i], m.hashes[i]) << "the runs part at frame " << i;
    EXPECT_EQ(r.at("log").at("error"), 0);

    auto load = [&](int frame) {
        Screenshot s;
        const fs::path file = work / ("shot-" + std::to_string(frame) + ".png");
        EXPECT_TRUE(s.Load(file)) << file;
        if (const char* keep = std::getenv("SC_SCREENS_KEEP")) {
            fs::create_directories(keep);
            fs::copy_file(file, fs::path(keep) / ("whole-run-" + file.filename().string()), fs::copy_options::overwrite_existing);
        }
        return s;
    };
    // Pixels within `radius` of a screen point that satisfy `pred`.
    auto countNear = [](const Screenshot& s, glm::vec2 at, float radius, auto pred) {
        int n = 0;
        for (float y = at.y - radius; y <= at.y + radius; y += 1.f)
            for (float x = at.x - radius; x <= at.x + radius; x += 1.f) n += pred(s.AtPixel(x, y)) ? 1 : 0;
        return n;
    };
    auto white = [](Rgb c) { return c.r > 225 && c.g > 225 && c.b > 225; };

    {
        SCOPED_TRACE("aiming: the white arrow lies along the drag");
        const Screenshot s = load(m.aim);
        EXPECT_GE(countNear(s, m.arrowPoint, 3.f, white), 30) << s.AtPixel(m.arrowPoint.x, m.arrowPoint.y);
    }
    {
        SCOPED_TRACE("the slice flashes white where the fruit was cut");
        const Screenshot before = load(m.beforeSlice), after = load(m.slice);
        // A white disc about 30 pixels across around the pieces (which cover its middle).
        const int flash = countNear(after, m.slicePoint, 24.f, white), earlier = countNear(before, m.slicePoint, 24.f, white);
        EXPECT_GT(flash, 800) << "at (" << m.slicePoint.x << ", " << m.slicePoint.y << ")";
        EXPECT_GT(flash, earlier + 500);
    }
    {
        SCOPED_TRACE("pieces ride the shredder in their fruit's colours");
        const Screenshot s = load(m.shredder);
        // The rollers are grey and white steel; skin, flesh and rind are coloured (pale lemon
        // flesh is the least: about (255, 255, 196)).
        auto fruity = [](Rgb c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 40; };
        int seen = 0;
        for (glm::vec2 p : m.riding) seen += countNear(s, p, 1.f, fruity) >= 5 ? 1 : 0;
        std::ostringstream where;
        for (glm::vec2 p : m.riding) where << " (" << p.x << ", " << p.y << ") " << s.AtPixel(p.x, p.y);
        EXPECT_GE(seen * 2, static_cast<int>(m.riding.size())) << seen << " of " << m.riding.size() << " pieces:" << where.str();
    }
    {
        SCOPED_TRACE("the glass holds juice of its first band's colour");
        const Screenshot s = load(m.glass);
        const Rgb juice = ToRgb(m.juice);
        EXPECT_GE(countNear(s, m.juicePoint, 2.f, [&](Rgb c) { return Near(c, juice, 60); }), 13)
            << s.AtPixel(m.juicePoint.x, m.juicePoint.y) << " vs " << juice;
    }
    {
        SCOPED_TRACE("the win panel: its cream card and the orange ribbon");
        const Screenshot s = load(m.win);
        const Rgb card = ToRgb({1.f, 0.965f, 0.9f, 1.f}), ribbon = ToRgb({1.f, 0.45f, 0.2f, 1.f});
        auto share = [&](float x0, float y0, float x1, float y1, Rgb want) {
            const int hits = s.CountInLayout(x0, y0, x1, y1, [&](Rgb c) { return Near(c, want, 8); });
            const int all = s.CountInLayout(x0, y0, x1, y1, [](Rgb) { return true; });
            return hits / float(std::max(all, 1));
        };
        EXPECT_GT(share(-280.f, 380.f, -240.f, 420.f, card), 0.6f);
        EXPECT_GT(share(-310.f, 870.f, -270.f, 890.f, ribbon), 0.6f);
    }
}

}  // namespace
