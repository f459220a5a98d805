#pragma once
// RenderSystem: draws the world once per frame (the frame loop's render phase). It moves
// the camera rigs, points the main camera at the live rig, collects every live
// MeshRenderer of the loaded scenes into a DrawList, then what the contributors add by draw
// layer (the particle systems and the canvases register themselves as contributors: the
// particles' layer first, the UI's last, on top), renders through Camera::main() (or the
// default camera) and the first live Light, writes a requested screenshot, then presents
// the window. On the null device the same collection happens and no graphics call is made.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/graphics_device.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"

namespace platform {

class Window;

class RenderSystem : public WorldSystem {
public:
    // Registers itself with `world` for its lifetime. `window` (may be null) is presented
    // after each frame and must outlive the system, as must the world. The window takes the
    // clock's vsync count whenever it differs from the last one asked for, starting from
    // `windowVsync`, the interval the window was opened with.
    RenderSystem(World& world, std::unique_ptr<GraphicsDevice> device, Window* window = nullptr,
                 int windowVsync = 1);
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    [[nodiscard]] GraphicsDevice& device() { return *m_device; }
    [[nodiscard]] const GraphicsDevice& device() const { return *m_device; }
    [[nodiscard]] Renderer& renderer() { return m_renderer; }
    [[nodiscard]] Window* window() const { return m_window; }
    [[nodiscard]] bool IsHeadless() const { return m_device->IsHeadless(); }

    // Writes a PNG of the frame with index `frame` (0 = the first frame rendered by this
    // system) to `path`. Requests add up: one run can take pictures of several frames. A
    // headless run logs that it cannot and writes nothing.
    void RequestScreenshot(std::string path, std::int64_t frame);
    struct ScreenshotRequest {
        std::string path;
        std::int64_t frame = 0;
        bool written = false;  // false when its frame came but the file could not be written
    };
    [[nodiscard]] const std::vector<ScreenshotRequest>& screenshots() const { return m_shots; }
    // Whether every requested screenshot was written (false when none was requested).
    [[nodiscard]] bool screenshotWritten() const;

    using Contributor = std::function<void(DrawList&, const CameraView&)>;
    // Draw layers of the contributors, drawn in ascending order after the scene's meshes.
    static constexpr int kParticlesLayer = 100;  // the particle systems
    static constexpr int kDefaultLayer = 200;
    static constexpr int kUiLayer = 1000;        // the canvases: last, so UI draws on top
    // Adds a callback that appends draws to each frame's list, in the order of `layer`
    // (then of adding); `tag` (optional) identifies it for HasContributor. Answers a key for
    // removal.
    int AddContributor(Contributor fn, int layer = kDefaultLayer, const void* tag = nullptr);
    void RemoveContributor(int key);
    [[nodiscard]] bool HasContributor(const void* tag) const;

    // The list and the camera of the last frame (for tests and tools).
    [[nodiscard]] const DrawList& drawList() const { return m_list; }
    [[nodiscard]] const CameraView& lastView() const { return m_view; }
    [[nodiscard]] std::int64_t framesRendered() const { return m_frames; }

    void OnRender() override;

private:
    World& m_world;
    std::unique_ptr<GraphicsDevice> m_device;
    Window* m_window;
    Renderer m_renderer;
    DrawList m_list;
    CameraView m_view;
    std::vector<const Material*> m_slotMaterials;
    std::vector<const MaterialPropertyBlock*> m_slotBlocks;
    struct ContributorEntry {
        int key;
        int layer;
        const void* tag;
        Contributor fn;
    };
    std::vector<ContributorEntry> m_contributors;
    int m_nextKey = 1;
    std::int64_t m_frames = 0;
    int m_appliedVsync = -2;
    std::vector<ScreenshotRequest> m_shots;
};

}  // namespace platform
