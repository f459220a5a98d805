#pragma once
// SdlInput: the live source. Polls SDL's event queue once per frame and turns the left
// mouse button and the first touch into the primary pointer (origin bottom left: SDL's
// top-left y is flipped with the height of the event's window), key presses into key
// events (auto-repeat ignored) and a window close into quit. Use it once a window exists;
// it is the only place that drains SDL's event queue, and hands every event to an
// optional observer for other modules (window resize, text input).
#include <SDL.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/input/input_source.h"

namespace platform {

class SdlInput : public InputSource {
public:
    // Starts SDL's event subsystem; null (with the SDL error logged) when it cannot.
    [[nodiscard]] static std::unique_ptr<SdlInput> Create();
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    void Poll(std::int64_t frame, std::vector<InputEvent>& out) override;
    // Fallback size for the flip and for touch coordinates when the event's window cannot
    // be asked (no video subsystem); window resize events update it too.
    void SetScreenSize(glm::ivec2 size) override { m_size = size; }
    [[nodiscard]] glm::ivec2 screenSize() const { return m_size; }

    // Called with every SDL event polled, before it is translated. Empty to remove.
    void SetEventObserver(std::function<void(const SDL_Event&)> observer) {
        m_observer = std::move(observer);
    }

    // The key of an SDL key code; empty for keys the input module does not report.
    [[nodiscard]] static std::optional<Key> KeyFromSdl(SDL_Keycode code);

private:
    SdlInput() = default;
    void Translate(const SDL_Event& e, std::vector<InputEvent>& out);
    enum class Owner { None, Mouse, Touch };
    // The size of the event's window, or the fallback size.
    glm::ivec2 WindowSize(Uint32 windowId);
    static void Push(std::vector<InputEvent>& out, std::size_t firstOfFrame, const InputEvent& e);

    std::function<void(const SDL_Event&)> m_observer;
    glm::ivec2 m_size{720, 1280};
    Owner m_owner = Owner::None;
    SDL_TouchID m_touch = 0;
    SDL_FingerID m_finger = 0;
    glm::vec2 m_last{0.f};
    std::size_t m_frameStart = 0;  // index in `out` of this poll's first event
};

}  // namespace platform
