#pragma once
// The OpenGL entry points. On the desktop they come through libepoxy, which serves both
// desktop GL 3.3 core and OpenGL ES 3.0, whichever context is current. The browser build
// has no libepoxy: there the WebGL 2 context is OpenGL ES 3.0 and its functions are linked
// directly. Include this, never a GL header.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace platform {

// True for a desktop OpenGL context (GLSL 3.30 shaders), false for OpenGL ES (ESSL 3.00).
inline bool GlIsDesktop() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return epoxy_is_desktop_gl();
#endif
}

// Version of the current context times ten (45 for 4.5, 30 for ES 3.0).
inline int GlVersion() {
#ifdef __EMSCRIPTEN__
    return 30;  // a WebGL 2 context
#else
    return epoxy_gl_version();
#endif
}

}  // namespace platform
