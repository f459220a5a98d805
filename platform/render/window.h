#pragma once
// Window: an SDL window with an OpenGL 3.3 core (or OpenGL ES 3.0) context made current on
// the calling thread. Works under X11 and with no display at all through SDL's "offscreen"
// video driver (EGL), which is chosen automatically when neither DISPLAY nor
// WAYLAND_DISPLAY is set and SDL_VIDEODRIVER is not given.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

union SDL_Event;
struct SDL_Window;

namespace platform {

struct WindowSettings {
    int width = 720;    // pixels
    int height = 1280;  // pixels
    std::string title = "Shuriken Chef";
    bool resizable = true;
    bool hidden = false;
    // Swap interval: 0 = no vsync, 1 = every refresh, 2 = every second refresh, -1 = adaptive.
    int vsync = 1;
    // OpenGL ES 3.0 instead of desktop OpenGL 3.3 core.
    bool gles = false;
    // SDL video driver ("x11", "offscreen", ...); empty leaves the choice to SDL.
    std::string videoDriver;
};

class Window {
public:
    // Opens the window and its context; null (with the reason logged) when it cannot.
    static std::unique_ptr<Window> Create(const WindowSettings& settings = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Size in screen coordinates and in pixels of the drawable (equal without HiDPI).
    [[nodiscard]] glm::ivec2 Size() const;
    [[nodiscard]] glm::ivec2 DrawableSize() const;
    void SetTitle(const std::string& title);
    // Sets the swap interval; false (and a warning) when the driver refuses it.
    bool SetVsync(int interval);
    [[nodiscard]] int vsync() const { return m_vsync; }
    [[nodiscard]] bool IsGles() const { return m_gles; }
    // Name of the SDL video driver in use.
    [[nodiscard]] std::string VideoDriver() const;

    // Shows the frame drawn since the last call (swaps buffers). Read pixels before this.
    // Waits until the driver has finished the previous frame, so at most one frame is queued.
    void Present();
    // True for the event that asks this window to close.
    [[nodiscard]] bool IsCloseEvent(const SDL_Event& e) const;

    [[nodiscard]] SDL_Window* handle() const { return m_window; }

private:
    Window() = default;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    void* m_frameFence = nullptr;  // GLsync of the last frame presented
    int m_vsync = 0;
    bool m_gles = false;
};

// Parses "WxH" (e.g. "720x1280"); sizes must be 1..16384.
[[nodiscard]] std::optional<glm::ivec2> ParseWindowSize(std::string_view text);

}  // namespace platform
