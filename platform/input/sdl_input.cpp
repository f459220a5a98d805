/*
 * Drains SDL's queue on each Poll and appends the translated events to the caller's vector. An
 * event goes to the observer, if one is set, then through Translate, which emits its results by
 * way of Push. One pointer is reported at a time: m_owner records whether the mouse or a finger
 * holds it, and other presses are ignored until release or focus loss. m_last keeps the latest
 * pointer position for the release made up on focus loss, and m_size the last known window size
 * for the flip.
 */
#include "platform/input/sdl_input.h"

#include <string>

#include "platform/log/log.h"

namespace platform {

std::unique_ptr<SdlInput> SdlInput::Create() {
    // SDL counts subsystem starts, so this one is paired with the quit in the destructor and
    // leaves other users of the event subsystem running.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        LogErr(std::string("input: cannot start SDL events: ") + SDL_GetError());
        return nullptr;
    }
    // The constructor is private, which std::make_unique cannot reach.
    return std::unique_ptr<SdlInput>(new SdlInput());
}

SdlInput::~SdlInput() {
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void SdlInput::Poll(std::int64_t frame, std::vector<InputEvent>& out) {
    // The vector may already hold events from before this poll; Push must not merge a move into
    // those.
    m_frameStart = out.size();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (m_observer) m_observer(e);
        Translate(e, out);
    }
}

glm::ivec2 SdlInput::WindowSize(Uint32 windowId) {
    if (windowId != 0 && SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
            int width = 0, height = 0;
            SDL_GetWindowSize(w, &width, &height);
            // A size of zero keeps the previous one, so the flip and the touch scaling still have
            // a usable height and width.
            if (width > 0 && height > 0) m_size = {width, height};
        }
    }
    return m_size;
}

// Consecutive moves within one poll collapse into the last one: the state only keeps the
// latest position, and a recorded replay stays small.
void SdlInput::Push(std::vector<InputEvent>& out, std::size_t firstOfFrame, const InputEvent& e) {
    // Only a move directly after a move is replaced: move, move, down, move becomes move, down,
    // move, so a press keeps its place between the positions around it.
    if (e.type == InputEventType::PointerMove && out.size() > firstOfFrame &&
        out.back().type == InputEventType::PointerMove) {
        out.back() = e;
        return;
    }
    out.push_back(e);
}

void SdlInput::Translate(const SDL_Event& e, std::vector<InputEvent>& out) {
    auto mousePoint = [&](Uint32 window, int x, int y) {
        const glm::ivec2 size = WindowSize(window);
        return glm::vec2(static_cast<float>(x), static_cast<float>(size.y - y));
    };
    // SDL gives touch positions as fractions of the window with y downwards: (0.5, 0.25) in a 720
    // by 1280 window becomes (360, 960).
    auto touchPoint = [&](const SDL_TouchFingerEvent& t) {
        const glm::vec2 size = WindowSize(t.windowID);
        return glm::vec2(t.x * size.x, (1.f - t.y) * size.y);
    };
    // Mouse events that SDL synthesises from touches are skipped: the touch itself counts.
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (m_owner != Owner::None) break;
            m_owner = Owner::Mouse;
            m_last = mousePoint(e.button.windowID, e.button.x, e.button.y);
            Push(out, m_frameStart, InputEvent::Down(m_last));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // After focus loss has already ended the press, the owner is None and a late button
            // release stops here, so no second up is sent.
            if (m_owner != Owner::Mouse) break;
            m_owner = Owner::None;
            m_last = mousePoint(e.button.windowID, e.button.x, e.button.y);
            Push(out, m_frameStart, InputEvent::Up(m_last));
            break;
        case SDL_MOUSEMOTION:
            // Moves with no button held are reported too; only a finger holding the pointer
            // silences the mouse.
            if (e.motion.which == SDL_TOUCH_MOUSEID || m_owner == Owner::Touch) break;
            m_last = mousePoint(e.motion.windowID, e.motion.x, e.motion.y);
            Push(out, m_frameStart, InputEvent::Move(m_last));
            break;
        case SDL_FINGERDOWN:
            if (m_owner != Owner::None) break;
            m_owner = Owner::Touch;
            // Both ids are kept because a finger is matched by device and finger together; motion
            // and release of any other finger are dropped.
            m_touch = e.tfinger.touchId;
            m_finger = e.tfinger.fingerId;
            m_last = touchPoint(e.tfinger);
            Push(out, m_frameStart, InputEvent::Down(m_last));
            break;
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            if (m_owner != Owner::Touch || e.tfinger.touchId != m_touch ||
                e.tfinger.fingerId != m_finger)
                break;
            m_last = touchPoint(e.tfinger);
            if (e.type == SDL_FINGERUP) {
                m_owner = Owner::None;
                Push(out, m_frameStart, InputEvent::Up(m_last));
            } else {
                Push(out, m_frameStart, InputEvent::Move(m_last));
            }
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            if (const auto key = KeyFromSdl(e.key.keysym.sym))
                Push(out, m_frameStart, InputEvent::KeyPress(*key));
            break;
        case SDL_QUIT:
            Push(out, m_frameStart, InputEvent::QuitRequest());
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    // Stored for events whose window cannot be asked; WindowSize overwrites it
                    // when it can.
                    if (e.window.data1 > 0 && e.window.data2 > 0)
                        m_size = {e.window.data1, e.window.data2};
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    Push(out, m_frameStart, InputEvent::QuitRequest());
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // The release may happen outside the window and never reach us: end the
                    // press here rather than leave the pointer held for good.
                    if (m_owner != Owner::None) {
                        // The focus event carries no pointer position, so the up is sent at the
                        // last one seen. Clearing the owner lets the next press, from mouse or
                        // finger, start afresh.
                        m_owner = Owner::None;
                        Push(out, m_frameStart, InputEvent::Up(m_last));
                    }
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

std::optional<Key> SdlInput::KeyFromSdl(SDL_Keycode code) {
    // The three range mappings add an offset to the first key, so Key must list A to Z, Num0 to
    // Num9 and F1 to F12 as unbroken ascending runs. SDLK_c, for example, is 2 past SDLK_a and
    // gives Key::A + 2.
    if (code >= SDLK_a && code <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    switch (code) {
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Escape;  // Android back button
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        default:
            return std::nullopt;
    }
}

}  // namespace platform
