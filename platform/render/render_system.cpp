/*
 * Turns the world's state into one drawn frame per OnRender call. Rigs move first, then the camera
 * copies the live rig, then meshes and contributors fill the shared draw list, which the renderer
 * draws before screenshots are taken and the window is presented. That order matters, since each
 * stage reads what the one before it wrote. The list holds raw pointers to materials and blocks,
 * so their owners must stay alive and unchanged until Render returns. m_frames is the index of the
 * frame being drawn and rises last.
 */
#include "platform/render/render_system.h"

#include <algorithm>

#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/camera_rig.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/window.h"

namespace platform {

// A null device is replaced by the null device. m_renderer keeps a reference to *m_device, so
// m_device has to stay declared before it in the class.
RenderSystem::RenderSystem(World& world, std::unique_ptr<GraphicsDevice> device, Window* window,
                           int windowVsync)
    : m_world(world),
      m_device(device ? std::move(device) : CreateNullDevice()),
      m_window(window),
      m_renderer(*m_device),
      m_appliedVsync(windowVsync) {
    m_world.AddSystem(this, 100);
}

RenderSystem::~RenderSystem() {
    // Only frames that were never reached are reported here; a failed write was already logged
    // when its frame came.
    for (const ScreenshotRequest& shot : m_shots)
        if (!shot.written && m_frames <= shot.frame)
            LogWarn("render: " + shot.path + ": frame " + std::to_string(shot.frame) +
                    " was never rendered (the run drew " + std::to_string(m_frames) +
                    "); no screenshot");
    m_world.RemoveSystem(this);
}

void RenderSystem::RequestScreenshot(std::string path, std::int64_t frame) {
    // A negative frame means the first one, 0.
    m_shots.push_back({std::move(path), frame < 0 ? 0 : frame, false});
}

bool RenderSystem::screenshotWritten() const {
    return !m_shots.empty() &&
           std::all_of(m_shots.begin(), m_shots.end(), [](const ScreenshotRequest& s) { return s.written; });
}

int RenderSystem::AddContributor(Contributor fn, int layer, const void* tag) {
    // Ascending layers; a new contributor goes after those of its layer.
    auto it = std::upper_bound(m_contributors.begin(), m_contributors.end(), layer,
                               [](int l, const ContributorEntry& e) { return l < e.layer; });
    // With layers 100, 200, 200, 1000, a new 200 goes in at index 3, just before the 1000.
    m_contributors.insert(it, ContributorEntry{m_nextKey, layer, tag, std::move(fn)});
    return m_nextKey++;
}

void RenderSystem::RemoveContributor(int key) {
    std::erase_if(m_contributors, [key](const ContributorEntry& c) { return c.key == key; });
}

bool RenderSystem::HasContributor(const void* tag) const {
    // A null tag never matches, so untagged contributors cannot be found this way.
    return tag && std::any_of(m_contributors.begin(), m_contributors.end(),
                              [tag](const ContributorEntry& c) { return c.tag == tag; });
}

void RenderSystem::OnRender() {
    FrameClock& clock = m_world.clock();
    // Compared with the last value asked for, so the window is called only on a change.
    if (m_window && clock.vSyncCount() != m_appliedVsync) {
        m_appliedVsync = clock.vSyncCount();
        m_window->SetVsync(m_appliedVsync);
    }

    // Rigs move after every onLateFrame hook, so they see where their targets ended up.
    const float dt = clock.deltaTime();
    for (CameraRig* rig : m_world.Live<CameraRig>()) rig->UpdateRig(dt);

    Camera* cam = Camera::main(m_world);
    if (cam && cam->followRig) {
        if (CameraRig* rig = CameraRig::Live(m_world)) {
            cam->transform().SetPositionAndRotation(rig->transform().position(),
                                                    rig->transform().rotation());
            // A rig whose field of view is zero or negative leaves the camera's own in place.
            if (rig->fieldOfView > 0.f) cam->fieldOfView = rig->fieldOfView;
        }
    }
    m_view = cam ? cam->View() : Camera::DefaultView(m_world);
    // Set before the contributors run, because they receive this view.
    m_view.viewportSize = m_device->FramebufferSize();

    m_list.Clear();
    for (MeshRenderer* r : m_world.Live<MeshRenderer>()) {
        MeshFilter* f = r->meshFilter();
        if (!f || !f->isActiveAndEnabled()) continue;
        const int n = r->materialCount();
        // The two scratch vectors are reused between renderers and frames; AddRenderer copies the
        // pointers out of them.
        m_slotMaterials.resize(n);
        m_slotBlocks.resize(n);
        for (int i = 0; i < n; ++i) {
            m_slotMaterials[i] = r->material(i);
            m_slotBlocks[i] = r->propertyBlock(i);
        }
        m_list.AddRenderer(*f->mesh(), m_slotMaterials, m_slotBlocks, r->transform().localToWorldMatrix());
    }
    // Particles, other contributors, then the UI (its quads draw in list order, on top).
    // By index: a contributor may add or remove contributors.
    for (std::size_t i = 0; i < m_contributors.size(); ++i) m_contributors[i].fn(m_list, m_view);

    // Without a live light, a default-constructed Lighting is used.
    const Light* light = Light::Live(m_world);
    m_renderer.Render(m_list, m_view, light ? light->ToLighting() : Lighting{},
                      static_cast<float>(clock.time()));

    for (ScreenshotRequest& shot : m_shots) {
        // Tried once either way: m_frames moves past the frame.
        if (shot.written || shot.frame != m_frames) continue;
        if (IsHeadless())
            LogWarn("render: " + shot.path +
                    ": no screenshot in a headless run (no graphics calls are made)");
        else if ((shot.written = m_renderer.SaveScreenshot(shot.path)))
            LogInfo("render: wrote screenshot " + shot.path + " of frame " +
                    std::to_string(m_frames));
    }
    // Presented after the screenshots, which read back the frame just drawn.
    if (m_window) m_window->Present();
    ++m_frames;
}

}  // namespace platform
