#pragma once
// Input events and the per-frame input state they produce. Every source (live, replay,
// driver) delivers events; InputState::Apply turns them into the same frame semantics:
// - pointer down / up are true for exactly the frame in which the press / release happened;
//   a press and a release within one frame give both in that frame;
// - held is true from the frame of the press through the frame before the release;
// - the position (screen pixels, origin bottom left) is the last one seen, and stays after
//   a release;
// - a key going down is true for that frame only; quit stays requested once asked for.
#include <bitset>
#include <cstdint>

#include <glm/vec2.hpp>

#include "platform/input/key.h"

namespace platform {

enum class InputEventType : std::uint8_t {
    PointerDown,  // primary pointer pressed at `position`
    PointerMove,  // primary pointer (or a hovering mouse) moved to `position`
    PointerUp,    // primary pointer released at `position`
    KeyDown,      // `key` went down (no auto-repeat)
    Quit,         // the window was closed
};

struct InputEvent {
    InputEventType type = InputEventType::PointerMove;
    glm::vec2 position{0.f};  // screen pixels, origin bottom left (pointer events)
    Key key = Key::Space;     // KeyDown only

    static InputEvent Down(glm::vec2 p) { return {InputEventType::PointerDown, p}; }
    static InputEvent Move(glm::vec2 p) { return {InputEventType::PointerMove, p}; }
    static InputEvent Up(glm::vec2 p) { return {InputEventType::PointerUp, p}; }
    static InputEvent KeyPress(Key k) { return {InputEventType::KeyDown, {}, k}; }
    static InputEvent QuitRequest() { return {InputEventType::Quit}; }

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// An event and the frame it belongs to (0 = the first frame the source is polled in).
struct TimedInputEvent {
    std::int64_t frame = 0;
    InputEvent event;

    friend bool operator==(const TimedInputEvent&, const TimedInputEvent&) = default;
};

class InputState {
public:
    // Starts a new frame: clears the one-frame flags (down, up, keys).
    void BeginFrame();
    // Applies one event of the current frame. A press while pressed and a release while
    // released only move the pointer.
    void Apply(const InputEvent& e);
    // Back to released, no flags; the position is kept.
    void Reset();

    [[nodiscard]] bool pointerDown() const { return m_down; }
    [[nodiscard]] bool pointerHeld() const { return m_pressed; }
    [[nodiscard]] bool pointerUp() const { return m_up; }
    [[nodiscard]] glm::vec2 pointerPosition() const { return m_position; }
    [[nodiscard]] bool keyDown(Key k) const { return m_keys.test(static_cast<std::size_t>(k)); }
    [[nodiscard]] bool anyKeyDown() const { return m_keys.any(); }
    [[nodiscard]] bool quitRequested() const { return m_quit; }

    friend bool operator==(const InputState&, const InputState&) = default;

private:
    glm::vec2 m_position{0.f};
    std::bitset<kKeyCount> m_keys;
    bool m_down = false;
    bool m_up = false;
    bool m_pressed = false;  // true between a press and its release
    bool m_quit = false;
};

}  // namespace platform
