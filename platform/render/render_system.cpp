#include "platform/render/render_system.h"

#include "platform/log/log.h"
#include "platform/particles/particle_draw.h"
#include "platform/render/camera.h"
#include "platform/render/camera_rig.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/window.h"
#include "platform/ui/ui_system.h"

namespace platform {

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
    if (!m_shotPath.empty() && !m_shotWritten && m_frames <= m_shotFrame)
        LogWarn("render: " + m_shotPath + ": frame " + std::to_string(m_shotFrame) +
                " was never rendered (the run drew " + std::to_string(m_frames) +
                "); no screenshot");
    m_world.RemoveSystem(this);
}

void RenderSystem::RequestScreenshot(std::string path, std::int64_t frame) {
    m_shotPath = std::move(path);
    m_shotFrame = frame < 0 ? 0 : frame;
    m_shotWritten = false;
}

int RenderSystem::AddContributor(Contributor fn) {
    m_contributors.emplace_back(m_nextKey, std::move(fn));
    return m_nextKey++;
}

void RenderSystem::RemoveContributor(int key) {
    std::erase_if(m_contributors, [key](const auto& c) { return c.first == key; });
}

void RenderSystem::OnRender() {
    FrameClock& clock = m_world.clock();
    if (m_window && clock.vSyncCount() != m_appliedVsync) {
        m_appliedVsync = clock.vSyncCount();
        m_window->SetVsync(m_appliedVsync);
    }

    // Rigs move after every onLateFrame hook, so they see where their targets ended up.
    m_world.ForEachComponent(
        [dt = clock.deltaTime()](GameComponent& c) {
            if (auto* rig = dynamic_cast<CameraRig*>(&c); rig && rig->isActiveAndEnabled())
                rig->UpdateRig(dt);
        },
        false);

    Camera* cam = Camera::main(m_world);
    if (cam && cam->followRig) {
        if (CameraRig* rig = CameraRig::Live(m_world)) {
            cam->transform().SetPositionAndRotation(rig->transform().position(),
                                                    rig->transform().rotation());
            if (rig->fieldOfView > 0.f) cam->fieldOfView = rig->fieldOfView;
        }
    }
    m_view = cam ? cam->View() : Camera::DefaultView(m_world);
    m_view.viewportSize = m_device->FramebufferSize();

    m_list.Clear();
    m_world.ForEachComponent(
        [this](GameComponent& c) {
            auto* r = dynamic_cast<MeshRenderer*>(&c);
            if (!r || !r->isActiveAndEnabled()) return;
            MeshFilter* f = r->meshFilter();
            if (!f || !f->isActiveAndEnabled()) return;
            const int n = r->materialCount();
            m_slotMaterials.resize(n);
            m_slotBlocks.resize(n);
            for (int i = 0; i < n; ++i) {
                m_slotMaterials[i] = r->material(i);
                m_slotBlocks[i] = r->propertyBlock(i);
            }
            m_list.AddRenderer(*f->mesh(), m_slotMaterials, m_slotBlocks,
                               r->transform().localToWorldMatrix());
        },
        false);
    CollectParticles(m_world, m_view, m_list);
    for (auto& [key, fn] : m_contributors) fn(m_list, m_view);
    CollectUi(m_world, m_view.viewportSize, m_list);  // last: UI quads draw in list order

    const Light* light = Light::Live(m_world);
    m_renderer.Render(m_list, m_view, light ? light->ToLighting() : Lighting{},
                      static_cast<float>(clock.time()));

    if (!m_shotPath.empty() && !m_shotWritten && m_frames == m_shotFrame) {
        // Tried once either way: m_frames moves past the frame.
        if (IsHeadless())
            LogWarn("render: " + m_shotPath +
                    ": no screenshot in a headless run (no graphics calls are made)");
        else if ((m_shotWritten = m_renderer.SaveScreenshot(m_shotPath)))
            LogInfo("render: wrote screenshot " + m_shotPath + " of frame " +
                    std::to_string(m_frames));
    }
    if (m_window) m_window->Present();
    ++m_frames;
}

}  // namespace platform
