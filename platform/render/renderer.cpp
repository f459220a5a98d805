#include "platform/render/renderer.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include <algorithm>

#include <stb_image_write.h>

#include "platform/log/log.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace platform {

void DrawList::AddMesh(const Mesh& mesh, int subMesh, const Material& material,
                       const MaterialPropertyBlock* block, const glm::mat4& model) {
    m_meshes.push_back({&mesh, subMesh, &material, block, model});
}

void DrawList::AddRenderer(const Mesh& mesh, std::span<const Material* const> materials,
                           std::span<const MaterialPropertyBlock* const> blocks,
                           const glm::mat4& model) {
    const std::size_t n = std::min<std::size_t>(materials.size(), mesh.SubMeshCount());
    for (std::size_t i = 0; i < n; ++i) {
        if (!materials[i]) continue;
        AddMesh(mesh, static_cast<int>(i), *materials[i], i < blocks.size() ? blocks[i] : nullptr,
                model);
    }
}

void DrawList::AddParticles(std::span<const Particle> particles, const Material& material) {
    if (particles.empty()) return;
    m_batches.push_back({m_particles.size(), particles.size(), &material});
    m_particles.insert(m_particles.end(), particles.begin(), particles.end());
}

void DrawList::Clear() {
    m_meshes.clear();
    m_batches.clear();
    m_particles.clear();
    m_ui.clear();
}

void Renderer::Render(const DrawList& list, const CameraView& cameraIn, const Lighting& lighting,
                      float timeSeconds) {
    CameraView camera = cameraIn;
    camera.viewportSize = m_device.FramebufferSize();
    FrameConstants f;
    f.view = camera.ViewMatrix();
    f.projection = camera.ProjectionMatrix();
    f.viewProjection = f.projection * f.view;
    f.cameraPosition = camera.position;
    f.cameraRight = camera.Right();
    f.cameraUp = camera.Up();
    f.lighting = lighting;
    f.clearColor = camera.backgroundColor;
    f.time = timeSeconds;
    m_device.BeginFrame(f);

    const glm::vec3 eye = camera.position, fwd = camera.Forward();
    auto depth = [&](glm::vec3 p) { return glm::dot(p - eye, fwd); };

    m_opaque.clear();
    m_transparent.clear();
    const auto meshes = list.meshes();
    for (std::uint32_t i = 0; i < meshes.size(); ++i) {
        const auto& it = meshes[i];
        const float d = depth(glm::vec3(it.model * glm::vec4(it.mesh->bounds().Center(), 1.f)));
        (it.material->state.blend == BlendMode::Opaque ? m_opaque : m_transparent)
            .push_back({d, i, false});
    }
    const auto batches = list.particleBatches();
    const auto parts = list.particles();
    for (std::uint32_t i = 0; i < batches.size(); ++i) {
        glm::vec3 c(0.f);
        for (std::size_t k = 0; k < batches[i].count; ++k)
            c += parts[batches[i].first + k].position;
        m_transparent.push_back({depth(c / static_cast<float>(batches[i].count)), i, true});
    }

    // Opaque: grouped to save state changes, near first within a group so depth testing
    // rejects hidden fragments early.
    std::sort(m_opaque.begin(), m_opaque.end(), [&](const Order& a, const Order& b) {
        const Material& ma = *meshes[a.index].material;
        const Material& mb = *meshes[b.index].material;
        if (ma.renderOrder != mb.renderOrder) return ma.renderOrder < mb.renderOrder;
        if (&ma.shader() != &mb.shader()) return &ma.shader() < &mb.shader();
        if (&ma != &mb) return &ma < &mb;
        return a.key < b.key;
    });
    auto orderOf = [&](const Order& o) {
        return o.particles ? batches[o.index].material->renderOrder
                           : meshes[o.index].material->renderOrder;
    };
    // std::sort with a full tie-break: stable_sort would allocate a buffer every frame.
    std::sort(m_transparent.begin(), m_transparent.end(), [&](const Order& a, const Order& b) {
        const int ra = orderOf(a), rb = orderOf(b);
        if (ra != rb) return ra < rb;
        if (a.key != b.key) return a.key > b.key;
        if (a.particles != b.particles) return a.particles < b.particles;
        return a.index < b.index;
    });

    for (const Order& o : m_opaque) {
        const auto& it = meshes[o.index];
        m_device.DrawMesh(*it.mesh, it.subMesh, *it.material, it.block, it.model);
    }
    for (const Order& o : m_transparent) {
        if (o.particles) {
            const auto& b = batches[o.index];
            m_device.DrawParticles(parts.subspan(b.first, b.count), *b.material);
        } else {
            const auto& it = meshes[o.index];
            m_device.DrawMesh(*it.mesh, it.subMesh, *it.material, it.block, it.model);
        }
    }
    m_device.DrawUi(list.uiQuads());
}

bool Renderer::ReadPixels(std::vector<std::uint8_t>& rgba, glm::ivec2& size) {
    return m_device.ReadPixels(rgba, size);
}

bool Renderer::SaveScreenshot(const std::string& path) {
    glm::ivec2 size;
    if (!m_device.ReadPixels(m_pixels, size)) {
        LogErr("render: " + path + ": no pixels to save (" + m_device.Description() + " device)");
        return false;
    }
    return WritePng(path, size, m_pixels);
}

bool WritePng(const std::string& path, glm::ivec2 size, std::span<const std::uint8_t> rgba) {
    if (size.x <= 0 || size.y <= 0 ||
        rgba.size() != static_cast<std::size_t>(size.x) * size.y * 4) {
        LogErr("render: " + path + ": pixel data does not match the image size");
        return false;
    }
    // Device rows run bottom first; PNG rows top first.
    // Encoded in memory, then written with every error checked (stb ignores a failed close,
    // so a full disk would pass for success).
    std::vector<unsigned char> png;
    stbi_flip_vertically_on_write(1);
    const int ok = stbi_write_png_to_func(
        [](void* out, void* data, int n) {
            auto* bytes = static_cast<unsigned char*>(data);
            static_cast<std::vector<unsigned char>*>(out)->insert(static_cast<std::vector<unsigned char>*>(out)->end(), bytes, bytes + n);
        },
        &png, size.x, size.y, 4, rgba.data(), size.x * 4);
    stbi_flip_vertically_on_write(0);
    std::ofstream file;
    if (ok) {
        file.open(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        file.close();
    }
    if (!ok || !file) {
        LogErr("render: " + path + ": cannot write PNG" + (ok ? std::string(": ") + std::strerror(errno) : std::string()));
        return false;
    }
    return true;
}

}  // namespace platform
