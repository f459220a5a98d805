#pragma once
// The OpenGL backend of GraphicsDevice, for the context of a Window (desktop GL 3.3 core or
// GL ES 3.0; shaders are compiled in the matching dialect). Graphics copies of meshes,
// textures and shaders are made on first use and refreshed when their CPU data changes.
#include <memory>

#include "platform/render/graphics_device.h"

namespace platform {

class Window;

// Null (with the reason logged) when the window's context lacks what the renderer needs.
// The window must outlive the device.
[[nodiscard]] std::unique_ptr<GraphicsDevice> CreateGlDevice(Window& window);

}  // namespace platform
