/*
 * Collects a frame's draws in a DrawList and replays them through a GraphicsDevice in an order
 * that suits depth testing and blending. Render sets up the frame constants, picks a level of
 * detail per mesh, and splits the items into opaque and transparent. Opaque items are grouped into
 * instanced batches, transparent ones go far to near with the particles, and the UI comes last.
 * The sort entries hold indices into the list, so the list must not change during Render.
 * Screenshots read the device's pixels back and encode them as PNG.
 */
#include "platform/render/renderer.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include <algorithm>
#include <cmath>

#include <glm/trigonometric.hpp>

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
    // With 3 materials and 2 sub-meshes only slots 0 and 1 are drawn; a sub-mesh beyond the
    // materials is not drawn either.
    const std::size_t n = std::min<std::size_t>(materials.size(), mesh.SubMeshCount());
    for (std::size_t i = 0; i < n; ++i) {
        if (!materials[i]) continue;
        // The block list may be shorter than the material list; the missing entries count as no
        // block.
        AddMesh(mesh, static_cast<int>(i), *materials[i], i < blocks.size() ? blocks[i] : nullptr,
                model);
    }
}

void DrawList::AddParticles(std::span<const Particle> particles, const Material& material) {
    if (particles.empty()) return;
    // The range is recorded before the copy, while m_particles.size() is still the index of the
    // first new particle: 10 particles added after 40 give {40, 10}. An index also survives the
    // vector's reallocation, which a pointer would not.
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
    // Has to come before the matrices and the pixel scale below, which are worked out from this
    // camera copy.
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
    f.renderScale = std::clamp(settings.renderScale, 0.25f, 1.f);
    m_device.BeginFrame(f);

    // Depth is the signed distance along the view direction, not the straight-line distance to the
    // eye; it is negative behind the camera.
    const glm::vec3 eye = camera.position, fwd = camera.Forward();
    auto depth = [&](glm::vec3 p) { return glm::dot(p - eye, fwd); };
    // Pixels per world unit at distance 1 (perspective) or anywhere (orthographic).
    const float pixelsPerUnit =
        camera.orthographic
            ? static_cast<float>(camera.viewportSize.y) / (2.f * std::max(camera.orthographicSize, 1e-6f))
            : static_cast<float>(camera.viewportSize.y) /
                  (2.f * std::tan(glm::radians(std::clamp(camera.fieldOfView, 1e-3f, 179.f)) * 0.5f));

    m_opaque.clear();
    m_transparent.clear();
    const auto meshes = list.meshes();
    for (std::uint32_t i = 0; i < meshes.size(); ++i) {
        const auto& it = meshes[i];
        const Bounds& b = it.mesh->bounds();
        // The bounds are in mesh space, so their centre goes through the model matrix before its
        // depth is taken.
        const float d = depth(glm::vec3(it.model * glm::vec4(b.Center(), 1.f)));
        const Mesh* mesh = it.mesh;
        // Meshes without a coarser level skip the size estimate and are drawn as given.
        if (settings.levelsOfDetail && mesh->coarser()) {
            // On-screen radius: the largest half extent, scaled by the largest axis scale.
            const glm::vec3 half = b.Size() * 0.5f;
            // The lengths of the first three matrix columns are the scales along the mesh's axes.
            const float scale = std::max({glm::length(glm::vec3(it.model[0])),
                                          glm::length(glm::vec3(it.model[1])),
                                          glm::length(glm::vec3(it.model[2]))});
            const float radius = std::max({half.x, half.y, half.z}) * scale;
            // A half extent of 0.5 at scale 2 gives radius 1. In perspective, a 1080 pixel high
            // view with a 90 degree field of view has 540 pixels per unit, so at depth 4 that is
            // 135 pixels. Orthographic size does not depend on depth. A mesh that reaches the
            // camera plane or lies behind it (d <= radius) keeps its full detail, which also
            // avoids dividing by a depth near zero.
            if (camera.orthographic)
                mesh = &mesh->ForScreenRadius(radius * pixelsPerUnit);
            else if (d > radius)  // wholly in front of the camera
                mesh = &mesh->ForScreenRadius(radius * pixelsPerUnit / d);
        }
        (it.material->state.blend == BlendMode::Opaque ? m_opaque : m_transparent)
            .push_back({d, i, false, mesh});
    }
    const auto batches = list.particleBatches();
    const auto parts = list.particles();
    for (std::uint32_t i = 0; i < batches.size(); ++i) {
        // A particle batch is sorted as a whole by the depth of its average position. AddParticles
        // drops empty batches, so the count divided by is never zero.
        glm::vec3 c(0.f);
        for (std::size_t k = 0; k < batches[i].count; ++k)
            c += parts[batches[i].first + k].position;
        m_transparent.push_back({depth(c / static_cast<float>(batches[i].count)), i, true, nullptr});
    }

    // Materials and blocks are compared by address: two blocks with equal values still split a
    // batch. The mesh compared is the chosen level of detail, so copies of one mesh at different
    // levels do not merge.
    auto sameBatch = [&](const Order& a, const Order& b) {
        if (!settings.instancing || a.particles || b.particles) return false;
        const auto& ia = meshes[a.index];
        const auto& ib = meshes[b.index];
        return a.mesh == b.mesh && ia.subMesh == ib.subMesh && ia.material == ib.material &&
               ia.block == ib.block;
    };
    // The first item stands for the whole run, so callers may pass only items that sameBatch
    // accepts together, or a single one. The matrices keep the run's order.
    auto draw = [&](std::span<const Order> run) {
        const auto& it = meshes[run.front().index];
        m_models.clear();
        for (const Order& o : run) m_models.push_back(meshes[o.index].model);
        m_device.DrawMeshInstances(*run.front().mesh, it.subMesh, *it.material, it.block, m_models);
    };

    // Opaque: items that share mesh, sub-mesh, material and block form one instanced batch
    // (near first inside it); batches draw near to far by their nearest item, so what
    // stands in front (fruit, the chef) fills the depth buffer before the large surfaces
    // behind it (the kitchen, the backdrop), whose hidden fragments are then rejected
    // before they are shaded.
    std::sort(m_opaque.begin(), m_opaque.end(), [&](const Order& a, const Order& b) {
        const auto& ia = meshes[a.index];
        const auto& ib = meshes[b.index];
        // Render order leads here and in the batch sort below, so a lower value draws first
        // whatever the depths.
        if (ia.material->renderOrder != ib.material->renderOrder)
            return ia.material->renderOrder < ib.material->renderOrder;
        // The address comparisons carry no meaning as an order; they only bring equal items next
        // to each other, which the merging pass relies on since it looks at neighbours alone.
        if (ia.material != ib.material) return ia.material < ib.material;
        if (ia.block != ib.block) return ia.block < ib.block;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (ia.subMesh != ib.subMesh) return ia.subMesh < ib.subMesh;
        // Depth comes after the batch fields, so the first item of each batch is its nearest.
        if (a.key != b.key) return a.key < b.key;
        return a.index < b.index;
    });
    m_batches.clear();
    for (std::uint32_t i = 0; i < m_opaque.size(); ++i) {
        if (i > 0 && sameBatch(m_opaque[i - 1], m_opaque[i])) {
            ++m_batches.back().count;
            continue;
        }
        // A new batch starts with this item's depth as its nearest, valid because of the sort
        // above; later items only raise the count.
        m_batches.push_back({meshes[m_opaque[i].index].material->renderOrder, m_opaque[i].key, i, 1});
    }
    // Batch A with depths 2 and 9 draws entirely before batch B with depth 5. Such overlap is
    // acceptable because the depth buffer settles visibility for opaque surfaces.
    std::sort(m_batches.begin(), m_batches.end(), [](const Batch& a, const Batch& b) {
        if (a.renderOrder != b.renderOrder) return a.renderOrder < b.renderOrder;
        if (a.nearest != b.nearest) return a.nearest < b.nearest;
        // The start index is unique to a batch, so ties in depth still have one definite order.
        return a.first < b.first;
    });
    for (const Batch& b : m_batches) draw(std::span(m_opaque).subspan(b.first, b.count));

    auto orderOf = [&](const Order& o) {
        return o.particles ? batches[o.index].material->renderOrder
                           : meshes[o.index].material->renderOrder;
    };
    // std::sort with a full tie-break: stable_sort would allocate a buffer every frame.
    std::sort(m_transparent.begin(), m_transparent.end(), [&](const Order& a, const Order& b) {
        const int ra = orderOf(a), rb = orderOf(b);
        if (ra != rb) return ra < rb;
        // Reversed against the opaque sort: blending needs what lies behind to be drawn already.
        if (a.key != b.key) return a.key > b.key;
        // At equal depth, meshes go before particles, as false sorts before true. Indices count
        // within their own list, so they are compared only between items of the same kind.
        if (a.particles != b.particles) return a.particles < b.particles;
        return a.index < b.index;
    });
    // Far to near; neighbours in that order that share everything still go as one batch.
    for (std::size_t i = 0; i < m_transparent.size();) {
        const Order& o = m_transparent[i];
        if (o.particles) {
            const auto& b = batches[o.index];
            m_device.DrawParticles(parts.subspan(b.first, b.count), *b.material);
            ++i;
            continue;
        }
        // Only direct neighbours merge. The order A, A, B, A gives three draws, because pulling
        // the last A forward would blend it before the B behind it.
        std::size_t end = i + 1;
        while (end < m_transparent.size() && sameBatch(o, m_transparent[end])) ++end;
        draw(std::span(m_transparent).subspan(i, end - i));
        i = end;
    }
    // The scene ends before the UI is drawn, which keeps the quads outside the part that
    // renderScale shrinks.
    m_device.EndScene();
    m_device.DrawUi(list.uiQuads());
}

bool Renderer::ReadPixels(std::vector<std::uint8_t>& rgba, glm::ivec2& size) {
    return m_device.ReadPixels(rgba, size);
}

bool Renderer::SaveScreenshot(const std::string& path) {
    glm::ivec2 size;
    // m_pixels is a member so that later screenshots can reuse its storage.
    if (!m_device.ReadPixels(m_pixels, size)) {
        LogErr("render: " + path + ": no pixels to save (" + m_device.Description() + " device)");
        return false;
    }
    return WritePng(path, size, m_pixels);
}

bool WritePng(const std::string& path, glm::ivec2 size, std::span<const std::uint8_t> rgba) {
    // Four bytes per pixel: 1920 by 1080 needs exactly 8294400. The cast makes the product size_t,
    // so a large image does not overflow int.
    if (size.x <= 0 || size.y <= 0 ||
        rgba.size() != static_cast<std::size_t>(size.x) * size.y * 4) {
        LogErr("render: " + path + ": pixel data does not match the image size");
        return false;
    }
    // Device rows run bottom first; PNG rows top first.
    // Encoded in memory, then written with every error checked (stb ignores a failed close,
    // so a full disk would pass for success).
    std::vector<unsigned char> png;
    // This is a global switch of stb, so it is put back to 0 right after encoding, before anything
    // can return.
    stbi_flip_vertically_on_write(1);
    const int ok = stbi_write_png_to_func(
        [](void* out, void* data, int n) {
            // The encoder hands over bytes through the opaque pointer, which is the png vector;
            // appending works however many pieces arrive.
            auto* bytes = static_cast<unsigned char*>(data);
            static_cast<std::vector<unsigned char>*>(out)->insert(static_cast<std::vector<unsigned char>*>(out)->end(), bytes, bytes + n);
        },
        &png, size.x, size.y, 4, rgba.data(), size.x * 4);
    stbi_flip_vertically_on_write(0);
    std::ofstream file;
    if (ok) {
        file.open(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // Closed by hand so that the last flush happens now and a failure shows in the stream
        // state tested below; the destructor would hide it.
        file.close();
    }
    // A stream that was never opened still tests as good, so a failed encode has to be checked
    // separately. The errno text is added only when encoding worked and the file was at fault.
    if (!ok || !file) {
        LogErr("render: " + path + ": cannot write PNG" + (ok ? std::string(": ") + std::strerror(errno) : std::string()));
        return false;
    }
    return true;
}

}  // namespace platform
