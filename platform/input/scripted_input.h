#pragma once
// ScriptedInput: input from a timeline of events by frame number. It is both the replay
// source (built from a parsed replay file, see replay_file.h) and the programmatic driver
// of tests and the bot, which queue events for the next frame(s):
//     driver.Press(100, 200);      // next frame: pointer down at (100, 200)
//     driver.Move(100, 400, 1);    // the frame after: moved
//     driver.Release(100, 400, 2); // two frames after the next: up
// Coordinates are screen pixels, origin bottom left.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/input/input_source.h"

namespace platform {

class ScriptedInput : public InputSource {
public:
    ScriptedInput() = default;
    // A replay: events with their frame numbers, sorted by frame (the order within a frame
    // is the order of delivery).
    explicit ScriptedInput(std::vector<TimedInputEvent> timeline);

    void Poll(std::int64_t frame, std::vector<InputEvent>& out) override;
    // Nothing queued is left to deliver.
    [[nodiscard]] bool finished() const override { return m_cursor == m_timeline.size(); }

    // Queue an event for the next polled frame, or `framesAhead` frames after it. Events of
    // one frame are delivered in the order they were queued.
    void Press(float x, float y, int framesAhead = 0);
    void Move(float x, float y, int framesAhead = 0);
    void Release(float x, float y, int framesAhead = 0);
    void Key(platform::Key key, int framesAhead = 0);
    // By name ("space", "r", ...); false (and nothing queued) for an unknown name.
    bool Key(std::string_view name, int framesAhead = 0);
    void Quit(int framesAhead = 0);
    void Queue(const InputEvent& e, int framesAhead = 0);

    // The frame number the next poll will deliver.
    [[nodiscard]] std::int64_t nextFrame() const { return m_nextFrame; }
    // Frame of the last queued event, -1 when there is none.
    [[nodiscard]] std::int64_t lastFrame() const;
    // Events not yet delivered, in delivery order.
    [[nodiscard]] std::vector<TimedInputEvent> pending() const;

private:
    std::vector<TimedInputEvent> m_timeline;  // sorted by frame, stable
    std::size_t m_cursor = 0;                 // first event not yet delivered
    std::int64_t m_nextFrame = 0;
};

}  // namespace platform
