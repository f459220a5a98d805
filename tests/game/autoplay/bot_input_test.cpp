// The bot's input source and touch: what the bot queues reaches the game through the same
// input system and recorder as a live finger, and a live finger plays the whole game.
#include <SDL.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "game/autoplay/bot_input.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_report.h"
#include "game/player/player_controller.h"
#include "platform/input/input_recorder.h"
#include "platform/input/input_system.h"
#include "platform/input/replay_file.h"
#include "platform/input/sdl_input.h"
#include "platform/physics/rigid_body.h"
#include "tests/support/game_session.h"

namespace {

using platform::InputEvent;

// A live source that delivers a fixed list of events on its first poll.
class FakeLive : public platform::InputSource {
public:
    explicit FakeLive(std::vector<InputEvent> events) : m_events(std::move(events)) {}
    // Appends to what is already in `out` and then empties its own list, so a second poll adds
    // nothing.
    void Poll(std::int64_t, std::vector<InputEvent>& out) override {
        out.insert(out.end(), m_events.begin(), m_events.end());
        m_events.clear();
    }

private:
    std::vector<InputEvent> m_events;
};

TEST(BotInput, OwnsThePointerKeepsLiveKeysAndQuitAndIsRecorded) {
    // The process id keeps test runs going on at the same time from writing to one file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("sc_bot_input_record_" + std::to_string(::getpid()) + ".txt");
    platform::InputSystem input;
    // Ownership passes to the bot, then to the recorder and at last to the input system. The raw
    // pointers `live` and `driver` only look on, and are valid until the source is replaced.
    auto* live = new FakeLive({InputEvent::Down({5, 5}), InputEvent::KeyPress(platform::Key::R),
                               InputEvent::Up({5, 5}), InputEvent::QuitRequest()});
    auto bot = std::make_unique<BotInput>(std::unique_ptr<platform::InputSource>(live));
    BotInput* driver = bot.get();
    input.SetSource(platform::InputRecorder::Wrap(std::move(bot), file.string()));
    // The bot finds its driver through the recorder; the live source is further down.
    ASSERT_EQ(input.SourceAs<platform::ScriptedInput>(), driver);
    EXPECT_EQ(input.SourceAs<FakeLive>(), live);
    EXPECT_NE(input.SourceAs<platform::InputRecorder>(), nullptr);
    EXPECT_FALSE(input.SourceFinished()) << "the bot never runs out";

    // These calls only queue events; the game sees them when OnPollInput polls the source.
    driver->Press(100, 200);
    // The 2 holds the release back by two frames: pressed in frame 0, it arrives with the third
    // poll and is recorded under frame 2.
    driver->Release(300, 400, 2);
    // The live source delivers all four of its events in this poll. Its press at (5, 5) must be
    // dropped, while its key and quit request get through.
    input.OnPollInput();
    EXPECT_TRUE(input.PointerDown()) << "the bot's press";
    EXPECT_EQ(input.PointerPosition(), glm::vec2(100, 200)) << "not the live pointer";
    EXPECT_TRUE(input.KeyDown(platform::Key::R)) << "a live key still counts";
    EXPECT_TRUE(input.QuitRequested()) << "and so does closing the window";
    input.OnPollInput();
    input.OnPollInput();
    EXPECT_TRUE(input.PointerUp());
    EXPECT_EQ(input.PointerPosition(), glm::vec2(300, 400));
    input.SetSource(nullptr);  // closes the record

    const platform::ReplayParseResult replay = platform::ReadReplay(file.string());
    ASSERT_TRUE(replay.ok()) << replay.error;
    // The comparison includes order: within frame 0 the live events that were kept come before the
    // bot's press. The live pointer events must be missing altogether.
    std::vector<platform::TimedInputEvent> expected = {{0, InputEvent::KeyPress(platform::Key::R)},
                                                       {0, InputEvent::QuitRequest()},
                                                       {0, InputEvent::Down({100, 200})},
                                                       {2, InputEvent::Up({300, 400})}};
    EXPECT_EQ(replay.events, expected) << "the record holds what the game saw, the bot's pointer included";
    std::filesystem::remove(file);
}

// Touch plays the game as the mouse does: a tap on the Intro starts it, a finger drag throws.
TEST(Touch, AFingerStartsTheLevelAndThrowsTheShuriken) {
    testsupport::GameSession game;
    ASSERT_TRUE(game.ok());
    // The level may take some frames to come up, so this waits for its name, for at most 30
    // frames.
    ASSERT_TRUE(game.FramesUntil([&] { return game.gameManager() && !game.gameManager()->LevelName().empty(); }, 30));
    std::unique_ptr<platform::SdlInput> live = platform::SdlInput::Create();
    if (!live) GTEST_SKIP() << "SDL events unavailable: " << SDL_GetError();
    // The SDL queue is shared by the whole process; leftover events would otherwise be read as
    // part of this touch.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    game.input().SetScreenSize({720, 1280});
    game.input().SetSource(std::move(live));

    // The fixed touch and finger ids make the events one continuous touch. SDL_PushEvent returns 1
    // only when the event was queued, and a failed ASSERT here leaves just the lambda, not the
    // test.
    auto finger = [](Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 4;
        e.tfinger.x = x;  // 0..1 from the left
        e.tfinger.y = y;  // 0..1 from the top
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    finger(SDL_FINGERDOWN, 0.5f, 0.4f);
    game.Frames(2);
    // Lifted at the point where it went down, so this is a tap without a drag.
    finger(SDL_FINGERUP, 0.5f, 0.4f);
    game.Frames(3);
    ASSERT_EQ(game.gameManager()->CurrentGameState(), GameState::InGame) << "the tap on the Intro started the level";
    // The counter may already hold earlier throws, so the test compares the difference.
    const int throwsBefore = GameReport::Counters().throws;

    finger(SDL_FINGERDOWN, 0.5f, 0.5f);
    // One frame by itself, so that aiming is seen to start from the press, before the finger
    // moves.
    game.Frames(1);
    EXPECT_TRUE(game.player()->isAiming());
    for (int i = 1; i <= 5; ++i) {
        // At i = 5 the finger is at (0.65, 0.4), the same point it is lifted from below. On the
        // 720 x 1280 screen the whole drag is 108 pixels right and 128 up.
        finger(SDL_FINGERMOTION, 0.5f + 0.03f * i, 0.5f - 0.02f * i);  // up and to the right
        game.Frames(1);
    }
    finger(SDL_FINGERUP, 0.65f, 0.4f);
    game.Frames(1);
    EXPECT_FALSE(game.player()->isAiming());
    EXPECT_EQ(GameReport::Counters().throws, throwsBefore + 1);
    const glm::vec3 v = game.player()->GetShurikenRigid()->velocity();
    EXPECT_GT(v.x, 1.f) << "thrown the way the finger dragged: right";
    // Finger y shrinks towards the top of the screen while world y grows upwards, so the drag from
    // 0.5 to 0.4 must give a positive velocity.
    EXPECT_GT(v.y, 1.f) << "and up";
    game.input().SetSource(nullptr);
    // Leaves no touch events in the shared queue for a later test.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace
