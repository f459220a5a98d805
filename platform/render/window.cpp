#include "platform/render/window.h"

#include <charconv>
#include <cstdlib>

#include <SDL.h>

#include "platform/log/log.h"
#include "platform/render/gl_api.h"

namespace platform {

namespace {

// Longest wait for the previous frame's commands at a swap: a second (a stalled driver
// must not hang the game).
constexpr GLuint64 kFrameFenceTimeoutNs = 1'000'000'000;

void ChooseDriver(const WindowSettings& s) {
    if (!s.videoDriver.empty()) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, s.videoDriver.c_str());
        return;
    }
#ifndef __EMSCRIPTEN__  // the browser has one driver: its canvas
    // Without any display SDL would try Wayland first and print an error before falling
    // back; go straight to the EGL offscreen driver instead.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
#endif
}

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowSettings& s) {
    ChooseDriver(s);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LogErr(std::string("render: window: cannot start SDL video: ") + SDL_GetError());
        return nullptr;
    }
    SDL_GL_ResetAttributes();
#ifdef __EMSCRIPTEN__
    const bool gles = true;  // WebGL 2 is OpenGL ES 3.0
#else
    const bool gles = s.gles;
#endif
    if (gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
#ifdef __EMSCRIPTEN__
    const bool resizable = false;  // the page scales the canvas; its drawing buffer keeps its size
#else
    const bool resizable = s.resizable;
#endif
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (s.hidden) flags |= SDL_WINDOW_HIDDEN;
    const int w = s.width > 0 ? s.width : 720, h = s.height > 0 ? s.height : 1280;

    std::unique_ptr<Window> win(new Window());
    win->m_gles = gles;
    win->m_window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!win->m_window) {
        LogErr(std::string("render: window: cannot create window: ") + SDL_GetError());
        return nullptr;  // the destructor still releases the video subsystem
    }
    win->m_context = SDL_GL_CreateContext(win->m_window);
    if (!win->m_context) {
        LogErr(std::string("render: window: cannot create ") +
               (gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + " context: " + SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(win->m_window, win->m_context);
#ifndef __EMSCRIPTEN__
    win->SetVsync(s.vsync);  // in the browser, the animation frame paces the loop
#endif
    return win;
}

Window::~Window() {
#ifndef __EMSCRIPTEN__
    if (m_frameFence) glDeleteSync(static_cast<GLsync>(m_frameFence));
#endif
    if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 Window::Size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    return {w, h};
}

glm::ivec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return {w, h};
}

void Window::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(m_window, title.c_str());
}

bool Window::SetVsync(int interval) {
    if (SDL_GL_SetSwapInterval(interval) != 0) {
        LogWarn("render: window: swap interval " + std::to_string(interval) +
                " refused by the driver: " + SDL_GetError());
        return false;
    }
    m_vsync = interval;
    return true;
}

std::string Window::VideoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

void Window::Present() {
    // At most one frame queued in the driver: wait for the previous frame's commands before
    // queueing this one. Nothing else holds the CPU back where the swap does not wait (an
    // offscreen surface, vsync off or refused), and a software rasteriser then falls ever
    // further behind, its queued frames and the buffers they keep piling up in memory.
    // The browser paces frames itself (and its GL cannot wait on a fence).
#ifndef __EMSCRIPTEN__
    if (m_frameFence) {
        auto* fence = static_cast<GLsync>(m_frameFence);
        glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kFrameFenceTimeoutNs);
        glDeleteSync(fence);
    }
    m_frameFence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
#endif
    SDL_GL_SwapWindow(m_window);
}

bool Window::IsCloseEvent(const SDL_Event& e) const {
    if (e.type == SDL_QUIT) return true;
    return e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
           e.window.windowID == SDL_GetWindowID(m_window);
}

std::optional<glm::ivec2> ParseWindowSize(std::string_view text) {
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    auto num = [](std::string_view t, int& out) {
        if (t.empty()) return false;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
        return ec == std::errc() && p == t.data() + t.size() && out >= 1 && out <= 16384;
    };
    int w = 0, h = 0;
    if (!num(text.substr(0, x), w) || !num(text.substr(x + 1), h)) return std::nullopt;
    return glm::ivec2(w, h);
}

}  // namespace platform
