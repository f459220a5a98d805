// Whole runs of the real executable, headless: a scripted session (start, eight throws up
// through the falling fruit, level 1 won, CONTINUE, six throws in level 2) is played with
// --record-input, the record is replayed twice, and the reports must agree frame for frame;
// so must a recorded --autoplay session replayed without the bot.
// The report's per-frame state hashes name the first frame at which two runs part, so a
// failure says where to look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/prefs/prefs_store.h"
#include "tests/support/throw_script.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kFrames = 1700;  // level 1 is won at about frame 900, level 2 runs from about 1000

// Up and a little to either side: the shuriken crosses the arc of spawn points and the fruit
// falling from it, hits the ceiling and comes back down.
// clang-format off
const std::vector<testsupport::ScriptedThrow> kThrows = {
    {120, 0, 220},  {210, -60, 220},  {300, 60, 220},  {390, 0, 200},
    {480, -120, 200}, {570, 120, 200}, {660, 30, 230}, {750, -30, 230},
    // level 2, after CONTINUE at frame 1000
    {1080, 0, 220}, {1170, -60, 220}, {1260, 60, 220}, {1350, 0, 200},
    {1440, -120, 200}, {1530, 120, 200}};
// clang-format on
constexpr int kContinueFrame = 1000;
constexpr int kReleaseDelay = testsupport::ThrowScript::kReleaseDelay;

// The session as a replay file; `shift` moves the event `shiftLine` (0-based) by that many
// frames, for the sensitivity check.
std::string SessionScript(int shiftLine = -1, int shift = 0) {
    testsupport::ThrowScript script;  // the start tap on "TAP TO START" (texts let presses through)
    script.throws = kThrows;
    script.continueFrame = kContinueFrame;  // the win panel's CONTINUE key
    std::vector<platform::TimedInputEvent> events = script.Events();
    if (shiftLine >= 0) events.at(shiftLine).frame += shift;
    return testsupport::ReplayText(events);
}

struct RunResult {
    json report;
    json game;
    int storedMoney = -1;
};

// The frame at which two runs' states first differ (null when every frame agrees).
std::optional<int> FirstDivergence(const json& a, const json& b) {
    const json& pa = a.at("checksum").at("perFrame");
    const json& pb = b.at("checksum").at("perFrame");
    const std::size_t n = std::min(pa.size(), pb.size());
    for (std::size_t i = 0; i < n; ++i)
        if (pa[i] != pb[i]) return static_cast<int>(i);
    if (pa.size() != pb.size()) return static_cast<int>(n);
    return std::nullopt;
}

std::string Describe(const std::optional<int>& frame) {
    return frame ? "the runs part at frame " + std::to_string(*frame) : std::string("every frame agrees");
}

class Replay : public ::testing::Test {
protected:
    void SetUp() override {
        work = fs::path(SC_REPLAY_WORK) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(work);
        fs::create_directories(work);
    }
    // One headless run from an empty settings folder (stored money and level would change
    // the run): `input` played (none when empty), `args` added.
    RunResult Play(const std::string& name, const fs::path& input, const std::string& args = "") {
        const fs::path data = work / (name + "-data");
        const fs::path report = work / (name + ".json");
        const std::string cmd = std::string(SC_GAME_EXE) + " --headless --frames " + std::to_string(kFrames) +
                                " --data-dir " + data.string() + (input.empty() ? "" : " --input " + input.string()) + " --report " +
                                report.string() + " " + args + " > " + (work / (name + ".log")).string() + " 2>&1";
        RunResult run;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(report);
        if (!in) {
            ADD_FAILURE() << "no report from " << cmd;
            return run;
        }
        run.report = json::parse(in);
        run.game = run.report.at("game");
        std::unique_ptr<platform::PrefsStore> prefs = platform::PrefsStore::Open(data);
        if (prefs) run.storedMoney = prefs->GetInt("CurrentMoney", -1);
        return run;
    }
    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path p = work / name;
        std::ofstream(p) << text;
        return p;
    }

    fs::path work;
};

TEST_F(Replay, ARecordedSessionReplaysFrameForFrame) {
    const fs::path script = Write("script.txt", SessionScript());
    const fs::path record = work / "record.txt";
    const RunResult played = Play("played", script, "--seed 7 --record-input " + record.string());
    // The session did what it was written for: it started, threw, sliced fruit whose pieces
    // paid in the blender, won level 1 and went on to level 2 (a fresh gameplay scene).
    ASSERT_TRUE(played.game.is_object());
    EXPECT_GE(played.game.at("throws"), 12);
    EXPECT_EQ(played.game.at("levelIndex"), 1);
    EXPECT_EQ(played.game.at("state"), "InGame");
    ASSERT_EQ(played.game.at("levels").size(), 2u);
    for (const json& level : played.game.at("levels")) EXPECT_GT(level.at("fruitSliced"), 0) << level;
    EXPECT_GT(played.storedMoney, 0) << "no piece reached the blender";
    EXPECT_EQ(played.game.at("checksum").at("frames"), kFrames);
    EXPECT_EQ(played.game.at("checksum").at("perFrame").size(), static_cast<std::size_t>(kFrames));
    EXPECT_EQ(played.report.at("log").at("error"), 0);

    const RunResult first = Play("replay-1", record, "--seed 7");
    const RunResult second = Play("replay-2", record, "--seed 7");
    EXPECT_EQ(first.game, second.game) << Describe(FirstDivergence(first.game, second.game));
    EXPECT_EQ(played.game, first.game) << Describe(FirstDivergence(played.game, first.game));
    EXPECT_EQ(played.storedMoney, first.storedMoney);
    EXPECT_EQ(first.storedMoney, second.storedMoney);
    EXPECT_EQ(first.report.at("input"), second.report.at("input"));
}

// The bot plays through the pointer: its recorded presses and drags, replayed without it,
// are the same game (it reads the game's state to aim, so this also covers what it reads).
TEST_F(Replay, ABotSessionReplaysFrameForFrame) {
    const fs::path record = work / "bot-record.txt";
    const RunResult bot = Play("bot", "", "--seed 3 --autoplay --record-input " + record.string());
    ASSERT_TRUE(bot.game.is_object());
    EXPECT_GT(bot.game.at("throws"), 10);
    EXPECT_GT(bot.game.at("fruitSliced"), 10);
    EXPECT_GE(bot.game.at("levels").size(), 2u) << "the bot won level 1 and went on";
    const RunResult first = Play("bot-replay-1", record, "--seed 3");
    const RunResult second = Play("bot-replay-2", record, "--seed 3");
    EXPECT_EQ(bot.game, first.game) << Describe(FirstDivergence(bot.game, first.game));
    EXPECT_EQ(first.game, second.game) << Describe(FirstDivergence(first.game, second.game));
    EXPECT_EQ(bot.storedMoney, first.storedMoney);
}

// The checksum sees a real divergence: one event a frame late changes the run from that
// frame on; another seed changes where the fruit appear.
TEST_F(Replay, OneEventAFrameLateOrAnotherSeedShowsFromItsFrame) {
    const RunResult base = Play("base", Write("base.txt", SessionScript()), "--seed 7");
    ASSERT_TRUE(base.game.is_object());
    // Events in script order: the start tap (0, 1), then eight per throw (down, six moves, up).
    const int thirdPress = 2 + 2 * 8, thirdRelease = thirdPress + 7;
    const struct {
        const char* name;
        int line;
        int firstDifferentFrame;
    } cases[] = {
        {"third-press", thirdPress, kThrows[2].frame},                   // slow motion begins a frame later
        {"third-release", thirdRelease, kThrows[2].frame + kReleaseDelay}, // the throw leaves a frame later
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult moved = Play(c.name, Write(std::string(c.name) + ".txt", SessionScript(c.line, 1)), "--seed 7");
        ASSERT_TRUE(moved.game.is_object());
        EXPECT_NE(moved.game.at("checksum").at("value"), base.game.at("checksum").at("value"));
        EXPECT_EQ(FirstDivergence(base.game, moved.game), c.firstDifferentFrame);
    }
    const RunResult seeded = Play("seed-8", work / "base.txt", "--seed 8");
    ASSERT_TRUE(seeded.game.is_object());
    const std::optional<int> parted = FirstDivergence(base.game, seeded.game);
    ASSERT_TRUE(parted.has_value()) << "another seed gave the same run";
    EXPECT_GT(*parted, 40) << "nothing random happens before the level starts";
    EXPECT_LT(*parted, kThrows[0].frame) << "the first fruit appear before the first throw";
}

}  // namespace
