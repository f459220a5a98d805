/*
 * Feeds hand-built SDL events through a live source and checks the pointer, key and quit state the
 * input system reports. Events wait in SDL's process-wide queue until Frame() polls them, so all
 * events pushed between two Frame() calls merge into one frame's state. That queue outlives a
 * single test, which is why the fixture empties it before and after each one. SDL measures y
 * downwards from the top, while the expected positions measure it upwards from the bottom. The
 * last test sends the same kind of input through a recorder and compares the replay with the live
 * states.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/input/input_recorder.h"
#include "platform/input/input_system.h"
#include "platform/input/replay_file.h"
#include "platform/input/sdl_input.h"
#include "platform/log/log.h"
#include "tests/platform/input/input_test_support.h"

namespace platform {
namespace {

// Pushes synthetic SDL events through the live source. Needs only SDL's event subsystem.
class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto live = SdlInput::Create();
        if (!live) GTEST_SKIP() << "SDL events unavailable: " << SDL_GetError();
        // Drops whatever is already queued, so the first Frame() sees only what the test pushes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // The raw pointer is taken before the move hands the source to input. A test that calls
        // SetSource again must not use sdl afterwards.
        sdl = live.get();
        input.SetScreenSize({720, 1280});
        input.SetSource(std::move(live));
    }
    void TearDown() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

    // SDL_PushEvent returns 1 only if the event was queued; 0 means a filter dropped it. A failed
    // ASSERT leaves just this helper, so the calling test still runs on.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT,
                       Uint32 which = 0) {
        // Zeroing leaves windowID at 0, which names no window, so the flip falls back on the size
        // given to the input system.
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
    static void Motion(int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        Push(e);
    }
    // SDL reports touch positions as fractions of the window from 0 to 1, not as pixels like the
    // mouse.
    static void Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    }
    static void KeyEvent(SDL_Keycode code, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.repeat = repeat;
        e.key.keysym.sym = code;
        Push(e);
    }
    static void WindowEvent(Uint8 event, int data1 = 0, int data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.data1 = data1;
        e.window.data2 = data2;
        Push(e);
    }
    void Frame() { input.OnPollInput(); }

    InputSystem input;
    SdlInput* sdl = nullptr;
};

TEST_F(SdlInputTest, LeftMouseIsThePointerWithYFlipped) {
    Button(SDL_MOUSEBUTTONDOWN, 100, 200);
    Frame();
    EXPECT_TRUE(input.PointerDown());
    EXPECT_TRUE(input.PointerHeld());
    EXPECT_EQ(input.PointerPosition(), glm::vec2(100, 1080));

    // Both motions fall into one frame and the later one wins: y 1280 flips to 1280 - 1280 = 0.
    Motion(150, 0);
    Motion(160, 1280);
    Frame();
    EXPECT_FALSE(input.PointerDown());
    EXPECT_TRUE(input.PointerHeld());
    EXPECT_EQ(input.PointerPosition(), glm::vec2(160, 0));

    // The release carries its own position, so the pointer moves to y 1280 - 1000 = 280 without a
    // motion event.
    Button(SDL_MOUSEBUTTONUP, 170, 1000);
    Frame();
    EXPECT_TRUE(input.PointerUp());
    EXPECT_FALSE(input.PointerHeld());
    EXPECT_EQ(input.PointerPosition(), glm::vec2(170, 280));
}

TEST_F(SdlInputTest, OtherButtonsAndTouchSynthesisedMouseAreIgnored) {
    Button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT);
    // SDL tags the mouse events it makes out of touches with this id. Accepting them would count
    // one touch twice.
    Button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    Motion(20, 20, SDL_TOUCH_MOUSEID);
    Frame();
    EXPECT_FALSE(input.PointerDown());
    EXPECT_EQ(input.PointerPosition(), glm::vec2(0, 0));
}

TEST_F(SdlInputTest, FirstTouchIsThePointerInScreenPixels) {
    // x is 0.25 * 720 = 180 and y is (1 - 0.75) * 1280 = 320.
    Finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f);
    Frame();
    EXPECT_TRUE(input.PointerDown());
    EXPECT_EQ(input.PointerPosition(), glm::vec2(180, 320));

    // A second finger neither moves nor releases the pointer.
    Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);
    Finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f);
    Finger(SDL_FINGERUP, 8, 0.8f, 0.8f);
    Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f);
    Frame();
    EXPECT_FALSE(input.PointerDown());
    EXPECT_TRUE(input.PointerHeld());
    EXPECT_EQ(input.PointerPosition(), glm::vec2(360, 640));

    // While a finger owns the pointer, a mouse press changes nothing.
    Button(SDL_MOUSEBUTTONDOWN, 1, 1);
    Motion(2, 2);
    Button(SDL_MOUSEBUTTONUP, 1, 1);
    // The lift also updates the position: y 0 is the top edge, so it becomes 1280. An x of 360
    // shows that the mouse motion to 2 was ignored.
    Finger(SDL_FINGERUP, 7, 0.5f, 0.0f);
    Frame();
    EXPECT_TRUE(input.PointerUp());
    EXPECT_EQ(input.PointerPosition(), glm::vec2(360, 1280));

    // The next touch, with any finger id, becomes the pointer.
    Finger(SDL_FINGERDOWN, 9, 0.f, 1.f);
    Frame();
    EXPECT_TRUE(input.PointerDown());
    EXPECT_EQ(input.PointerPosition(), glm::vec2(0, 0));
}

TEST_F(SdlInputTest, ResizeChangesTheFlipAndTouchScale) {
    WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1000, 500);
    Button(SDL_MOUSEBUTTONDOWN, 10, 100);
    Frame();
    EXPECT_EQ(input.PointerPosition(), glm::vec2(10, 400));
    EXPECT_EQ(sdl->screenSize(), glm::ivec2(1000, 500));
    // The button goes up before the finger goes down, so the touch starts with no other pointer
    // held. It then scales by the new size: 0.5 * 1000 and 0.5 * 500.
    Button(SDL_MOUSEBUTTONUP, 10, 100);
    Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    Frame();
    EXPECT_EQ(input.PointerPosition(), glm::vec2(500, 250));
}

TEST_F(SdlInputTest, KeysWithoutRepeatAndQuit) {
    KeyEvent(SDLK_r);
    KeyEvent(SDLK_SPACE, 1);  // auto-repeat
    KeyEvent(SDLK_F5);
    KeyEvent(SDLK_CAPSLOCK);  // not reported
    Frame();
    EXPECT_TRUE(input.KeyDown("r"));
    EXPECT_TRUE(input.KeyDown(Key::F5));
    EXPECT_FALSE(input.KeyDown(Key::Space));
    EXPECT_FALSE(input.QuitRequested());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    Frame();
    EXPECT_TRUE(input.QuitRequested());
    // No key-up was pushed for r, yet KeyDown is false again, because it covers only the frame in
    // which the press arrived.
    EXPECT_FALSE(input.KeyDown("r"));
}

TEST_F(SdlInputTest, LosingFocusWhileHeldReleasesThePointer) {
    Button(SDL_MOUSEBUTTONDOWN, 50, 80);
    Frame();
    // A focus event has no position, so the release is reported at the last known one: 1280 - 80 =
    // 1200.
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Frame();
    EXPECT_TRUE(input.PointerUp());
    EXPECT_FALSE(input.PointerHeld());
    EXPECT_EQ(input.PointerPosition(), glm::vec2(50, 1200));
    // The late release from outside the window reports nothing more.
    Button(SDL_MOUSEBUTTONUP, 50, 80);
    Frame();
    EXPECT_FALSE(input.PointerUp());
}

TEST_F(SdlInputTest, ObserverSeesEveryPolledEvent) {
    std::vector<Uint32> types;
    // The callback refers to a local vector, so no Frame() may run after this body ends.
    sdl->SetEventObserver([&](const SDL_Event& e) { types.push_back(e.type); });
    WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 10, 10);
    // Caps Lock produces no key state, but the observer still gets the event.
    KeyEvent(SDLK_CAPSLOCK);
    Frame();
    EXPECT_EQ(types, (std::vector<Uint32>{SDL_WINDOWEVENT, SDL_KEYDOWN}));
}

// With a real window, the flip uses that window's height whatever the fallback says.
TEST_F(SdlInputTest, FlipUsesTheEventsWindowHeight) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no video driver: " << SDL_GetError();
    SDL_Window* w = SDL_CreateWindow("input test", 0, 0, 300, 400, SDL_WINDOW_HIDDEN);
    if (!w) {
        // The subsystem is reference counted, so this early exit has to undo the successful init
        // too.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << "cannot create a window: " << SDL_GetError();
    }
    // Creating a window can queue events of its own, which must not reach the Frame() below.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.windowID = SDL_GetWindowID(w);
    e.button.x = 30;
    e.button.y = 100;
    Push(e);
    Frame();
    // 400 - 100 = 300; the fallback height of 1280 would give 1180.
    EXPECT_EQ(input.PointerPosition(), glm::vec2(30, 300));
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A live run recorded and played back gives the same state in every frame.
TEST_F(SdlInputTest, RecordedLiveRunReplaysIdentically) {
    inputtest::TempFile file("live.txt");
    input.SetSource(InputRecorder::Wrap(SdlInput::Create(), file.path()));
    std::vector<InputState> live;
    auto frame = [&] {
        Frame();
        live.push_back(input.state());
    };
    // Frames without events stand at the start, in the middle and at the end. The replay must keep
    // them, or later states would shift.
    frame();
    Finger(SDL_FINGERDOWN, 3, 0.123457f, 0.987654f);  // positions that are not whole pixels
    frame();
    Finger(SDL_FINGERMOTION, 3, 0.3333333f, 0.6666667f);
    Finger(SDL_FINGERMOTION, 3, 0.4f, 0.6f);
    KeyEvent(SDLK_r);
    frame();
    frame();
    // The finger lets go and the mouse takes over within the same frame.
    Finger(SDL_FINGERUP, 3, 0.41f, 0.59f);
    Button(SDL_MOUSEBUTTONDOWN, 33, 44);
    frame();
    // Release, press and release in one frame: this becomes live[5], with down and up both set but
    // held clear.
    Button(SDL_MOUSEBUTTONUP, 35, 47);
    Button(SDL_MOUSEBUTTONDOWN, 36, 48);
    Button(SDL_MOUSEBUTTONUP, 36, 48);
    frame();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    frame();
    frame();
    input.SetSource(nullptr);  // closes the record file

    auto replay = LoadReplay(file.path());
    ASSERT_NE(replay, nullptr) << file.Read();
    InputSystem played(std::move(replay));
    const auto states = inputtest::RunFrames(played, static_cast<int>(live.size()));
    for (std::size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(states[i], live[i]) << "frame " << i << "\n" << file.Read();
    }
    // Checks that the live run really held input, since two blank runs would also compare equal.
    EXPECT_TRUE(live[1].pointerDown());
    EXPECT_TRUE(live[5].pointerDown() && live[5].pointerUp() && !live[5].pointerHeld());
}

}  // namespace
}  // namespace platform
