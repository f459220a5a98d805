#pragma once
// InputSystem: the world system that polls the active input source first thing each frame
// and holds the frame's primary pointer and keyboard state (semantics in input_state.h).
// Everything above the platform reads input here:
//     auto* input = world.FindSystem<InputSystem>();
//     if (input->PointerDown()) aimFrom = input->PointerPosition();
// The world does not own it; the app creates it and calls world.AddSystem(&input).
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/input/input_source.h"
#include "platform/input/input_state.h"
#include "platform/scene/world.h"

namespace platform {

class InputSystem : public WorldSystem {
public:
    // Without a source nothing is ever pressed.
    explicit InputSystem(std::unique_ptr<InputSource> source = nullptr);

    // Replaces the source. Its frames count from 0 at the next poll; the pointer counts as
    // released (no up is reported) and its position is kept.
    void SetSource(std::unique_ptr<InputSource> source);
    [[nodiscard]] InputSource* source() const { return m_source.get(); }
    // The source as T (e.g. ScriptedInput for the driver), looking through wrappers such as
    // the recorder; null when no source in the chain is a T.
    template <class T>
    [[nodiscard]] T* SourceAs() const {
        for (InputSource* s = m_source.get(); s; s = s->wrappedSource())
            if (T* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }

    // Screen size in pixels, passed on to the source (now and on SetSource). Default 720×1280.
    void SetScreenSize(glm::ivec2 size);
    [[nodiscard]] glm::ivec2 screenSize() const { return m_screenSize; }

    void OnPollInput() override;

    // ---- this frame's state ----
    [[nodiscard]] const InputState& state() const { return m_state; }
    // The primary pointer (left mouse button or first touch) went down this frame.
    [[nodiscard]] bool PointerDown() const { return m_state.pointerDown(); }
    // Held: from the frame of the press through the frame before the release.
    [[nodiscard]] bool PointerHeld() const { return m_state.pointerHeld(); }
    // Released this frame.
    [[nodiscard]] bool PointerUp() const { return m_state.pointerUp(); }
    // Last known pointer position, screen pixels, origin bottom left.
    [[nodiscard]] glm::vec2 PointerPosition() const { return m_state.pointerPosition(); }
    [[nodiscard]] bool KeyDown(Key key) const { return m_state.keyDown(key); }
    // By name ("space", "r", "escape"); false for an unknown name.
    [[nodiscard]] bool KeyDown(std::string_view name) const;
    // The window was closed (stays true).
    [[nodiscard]] bool QuitRequested() const { return m_state.quitRequested(); }

    // Frames in which the pointer went down / was released, since the system was made
    // (for run reports).
    [[nodiscard]] std::int64_t pointerPresses() const { return m_presses; }
    [[nodiscard]] std::int64_t pointerReleases() const { return m_releases; }
    // Frames polled with the current source.
    [[nodiscard]] std::int64_t framesPolled() const { return m_frame; }
    // The source will deliver nothing more (a replay past its end); true without a source.
    [[nodiscard]] bool SourceFinished() const { return !m_source || m_source->finished(); }

private:
    std::unique_ptr<InputSource> m_source;
    InputState m_state;
    std::vector<InputEvent> m_events;  // reused every frame
    glm::ivec2 m_screenSize{720, 1280};
    std::int64_t m_frame = 0;
    std::int64_t m_presses = 0, m_releases = 0;
};

}  // namespace platform
