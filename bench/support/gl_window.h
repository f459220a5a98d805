#pragma once
// The one GL window of a benchmark process, opened on first use at 720x1280 with vsync off
// where the driver allows; null when no window can be made (no display and no offscreen
// driver).
#include <memory>

#include "platform/render/window.h"

namespace benchsupport {

inline platform::Window* GlWindow(const char* title) {
    static std::unique_ptr<platform::Window> window = [title] {
        platform::WindowSettings s;
        s.vsync = 0;
        s.title = title;
        return platform::Window::Create(s);
    }();
    return window.get();
}

}  // namespace benchsupport
