// Two games played one after the other in the same process with the same seed and input must
// be the same run frame for frame: nothing a game leaves behind in process-wide state (service
// registries, instance lists, counters, the random source) may change the next one. The
// script starts the game, throws through the falling fruit, continues after the win and
// throws again in the next level.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/flow/game_report.h"
#include "tests/support/game_session.h"

namespace {

std::vector<std::uint64_t> PlayAndHash(int frames) {
    testsupport::GameSessionOptions options;
    options.seed = 11;
    testsupport::GameSession game(options);
    EXPECT_TRUE(game.ok());
    platform::ScriptedInput& pointer = game.pointer();
    pointer.Press(360, 700, 40);
    pointer.Release(360, 700, 42);
    const int drags[][2] = {{0, 220}, {-60, 220}, {60, 220}, {-120, 200}, {120, 200}};
    int at = 120;
    for (int round = 0; round < 2; ++round) {
        for (const auto& d : drags) {
            pointer.Press(360, 400, at);
            for (int i = 1; i <= 6; ++i) pointer.Move(360.f + d[0] * i / 6, 400.f + d[1] * i / 6, at + i);
            pointer.Release(360.f + d[0], 400.f + d[1], at + 8);
            at += 90;
        }
        at = 1000;  // CONTINUE on the win panel, then the next level
        pointer.Press(360, 465, at);
        pointer.Release(360, 465, at + 2);
        at += 80;
    }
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
