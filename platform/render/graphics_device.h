#pragma once
// GraphicsDevice: what the renderer needs from a graphics API. Two backends: OpenGL
// (gl_device.h, needs a Window) and null (no graphics call at all, for headless runs; it
// counts what it was asked to draw).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/math/color.h"

namespace platform {

class Mesh;
class Material;
class MaterialPropertyBlock;
class Texture2D;

// One directional light and an ambient term.
struct Lighting {
    glm::vec3 directionToLight{-0.4f, 0.8f, -0.45f};  // normalised on use
    Color lightColor{1.f, 0.97f, 0.92f, 1.f};
    Color ambient{0.38f, 0.4f, 0.46f, 1.f};
};

// Per-frame values every draw of a frame shares.
struct FrameConstants {
    glm::mat4 view{1.f};
    glm::mat4 projection{1.f};
    glm::mat4 viewProjection{1.f};
    glm::vec3 cameraPosition{0.f};
    glm::vec3 cameraRight{1.f, 0.f, 0.f};
    glm::vec3 cameraUp{0.f, 1.f, 0.f};
    Lighting lighting;
    Color clearColor;
    float time = 0.f;  // seconds, for animated shaders
    // The 3D scene's resolution as a fraction of the surface's (0.25..1); the device draws
    // it that small and scales it up at EndScene, before the UI, which stays sharp.
    float renderScale = 1.f;
};

// A camera-facing particle quad.
struct Particle {
    glm::vec3 position{0.f};  // world
    float size = 1.f;         // edge length, world units
    Color color = Color::White();
    float rotation = 0.f;  // radians, around the view axis
};

// A screen-space quad in pixels, origin bottom-left. A null texture draws the colour.
// `min`/`max` (and the corner radius) are in the quad's own frame: frame point p is drawn
// at origin + axisX·p.x + axisY·p.y. The default frame is the screen itself (an upright
// quad); a rotated UI rect gets unit axes along its sides, so it draws as a rotated
// rectangle (a parallelogram when the axes are not perpendicular).
struct UiQuad {
    glm::vec2 min{0.f};
    glm::vec2 max{0.f};
    glm::vec2 uvMin{0.f};
    glm::vec2 uvMax{1.f};
    Color color = Color::White();
    const Texture2D* texture = nullptr;  // valid until the frame is rendered
    float cornerRadius = 0.f;            // pixels
    glm::vec2 origin{0.f};               // screen pixels
    glm::vec2 axisX{1.f, 0.f};
    glm::vec2 axisY{0.f, 1.f};

    // Screen position of frame point `p`.
    [[nodiscard]] glm::vec2 ToScreen(glm::vec2 p) const {
        return origin + axisX * p.x + axisY * p.y;
    }
    // Screen corner k of 0..3: frame (min.x, min.y), (max.x, min.y), (max.x, max.y),
    // (min.x, max.y); uv runs uvMin..uvMax the same way.
    [[nodiscard]] glm::vec2 Corner(int k) const {
        return ToScreen({k == 1 || k == 2 ? max.x : min.x, k >= 2 ? max.y : min.y});
    }
};

// Running totals since the device was made.
struct DeviceStats {
    std::uint64_t frames = 0;
    std::uint64_t meshDraws = 0;    // mesh instances drawn
    std::uint64_t meshBatches = 0;  // instanced mesh draws (one graphics call each)
    std::uint64_t particleBatches = 0;
    std::uint64_t particles = 0;
    std::uint64_t uiBatches = 0;
    std::uint64_t uiQuads = 0;
    std::uint64_t triangles = 0;  // submitted by all draws (meshes, particles, UI)

    // Graphics draw calls of every kind.
    [[nodiscard]] std::uint64_t drawCalls() const {
        return meshBatches + particleBatches + uiBatches;
    }
};

// Graphics objects alive that a device made for CPU resources: mesh buffer sets (a vertex
// array with its vertex and index buffers), textures and shader programs. The device's own
// streaming buffers are not counted.
struct GpuObjectCounts {
    std::int64_t meshes = 0;
    std::int64_t textures = 0;
    std::int64_t programs = 0;
    friend bool operator==(const GpuObjectCounts&, const GpuObjectCounts&) = default;
};

class GraphicsDevice {
public:
    virtual ~GraphicsDevice() = default;

    // True when nothing is drawn (null backend).
    [[nodiscard]] virtual bool IsHeadless() const = 0;
    // Human-readable backend, e.g. "OpenGL 4.5 (Core Profile) Mesa" or "null".
    [[nodiscard]] virtual std::string Description() const = 0;
    // Size of the surface drawn to, in pixels.
    [[nodiscard]] virtual glm::ivec2 FramebufferSize() const = 0;

    // Starts a frame: sets the viewport to the whole surface and clears colour and depth.
    virtual void BeginFrame(const FrameConstants& frame) = 0;
    // Draws sub-mesh `subMesh` with `material`; `block` (may be null) overrides its values.
    virtual void DrawMesh(const Mesh& mesh, int subMesh, const Material& material,
                          const MaterialPropertyBlock* block, const glm::mat4& model) = 0;
    // Draws the sub-mesh once per model matrix, in order, all with the same material and
    // block: one instanced draw call where the backend has them (this default draws them
    // one by one).
    virtual void DrawMeshInstances(const Mesh& mesh, int subMesh, const Material& material,
                                   const MaterialPropertyBlock* block,
                                   std::span<const glm::mat4> models) {
        for (const glm::mat4& m : models) DrawMesh(mesh, subMesh, material, block, m);
    }
    virtual void DrawParticles(std::span<const Particle> particles, const Material& material) = 0;
    // Draws quads in order over everything drawn before (no depth test).
    virtual void DrawUi(std::span<const UiQuad> quads) = 0;
    // Ends the 3D part of a frame (meshes, particles): a scene drawn at a lower render
    // scale is scaled up onto the surface here. Call before DrawUi.
    virtual void EndScene() {}
    // Reads the surface drawn so far (call before presenting) as RGBA8, rows bottom first.
    // False (and `rgba` empty) when nothing can be read.
    virtual bool ReadPixels(std::vector<std::uint8_t>& rgba, glm::ivec2& size) = 0;
    // Waits until everything submitted has been drawn (for timing; drivers defer work).
    virtual void Finish() {}
    // What this device holds on the graphics side now (all zero for the null device).
    [[nodiscard]] virtual GpuObjectCounts LiveObjects() const { return {}; }

    [[nodiscard]] const DeviceStats& stats() const { return m_stats; }

protected:
    DeviceStats m_stats;
};

// A device that draws nothing and calls no graphics function; `size` is what it reports
// as its surface.
[[nodiscard]] std::unique_ptr<GraphicsDevice> CreateNullDevice(glm::ivec2 size = {720, 1280});

}  // namespace platform
