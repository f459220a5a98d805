// Two games played one after the other in the same process with the same seed and input must
// be the same run frame for frame: nothing a game leaves behind in process-wide state (service
// registries, instance lists, counters, the random source) may change the next one. The
// script starts the game, throws through the falling fruit, continues after the win and
// throws again in the next level.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/flow/game_report.h"
#include "tests/support/game_session.h"
#include "tests/support/throw_script.h"

namespace {

std::vector<std::uint64_t> PlayAndHash(int frames) {
    testsupport::GameSessionOptions options;
    options.seed = 11;
    testsupport::GameSession game(options);
    EXPECT_TRUE(game.ok());
    // Five throws in each level, CONTINUE on the win panel between them.
    const std::vector<std::pair<int, int>> drags = {
        {0, 220}, {-60, 220}, {60, 220}, {-120, 200}, {120, 200}};
    testsupport::ThrowScript script;
    script.throws = testsupport::EvenlySpaced(120, 90, drags);
    const std::vector<testsupport::ScriptedThrow> level2 =
        testsupport::EvenlySpaced(1080, 90, drags);
    script.throws.insert(script.throws.end(), level2.begin(), level2.end());
    script.continueFrame = 1000;
    testsupport::Queue(game.pointer(), script.Events());
    std::vector<std::uint64_t> hashes;
    hashes.reserve(frames);
    for (int f = 0; f < frames; ++f) {
        game.Frames(1);
        hashes.push_back(GameChecksum::HashState(game.world()));
    }
    return hashes;
}

TEST(ReplaySession, TwoGamesInOneProcessWithTheSameInputAgreeFrameForFrame) {
    const std::vector<std::uint64_t> first = PlayAndHash(1500);
    const nlohmann::json firstReport = GameReport::Build();
    const std::vector<std::uint64_t> second = PlayAndHash(1500);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "the games part at frame " << i;
    EXPECT_GE(firstReport.at("levels").size(), 2u) << "the script played into the second level";
}

}  // namespace
