/*
 * A graphics device that draws nothing and only keeps statistics, so code that renders can run
 * without a window or GPU. Draw calls add to the inherited m_stats, while the framebuffer size
 * stays the one given at creation. Single meshes go through the instanced path, which keeps one
 * set of checks and counts.
 */
#include <string>

#include "platform/render/graphics_device.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace platform {

namespace {

class NullDevice final : public GraphicsDevice {
public:
    explicit NullDevice(glm::ivec2 size) : m_size(size) {}
    bool IsHeadless() const override { return true; }
    std::string Description() const override { return "null"; }
    glm::ivec2 FramebufferSize() const override { return m_size; }
    void BeginFrame(const FrameConstants&) override { ++m_stats.frames; }
    // Counts what the GL device would draw: one batch per call, its triangles per instance.
    void DrawMesh(const Mesh& mesh, int subMesh, const Material& material,
                  const MaterialPropertyBlock* block, const glm::mat4& model) override {
        // The one matrix is viewed as a span of length 1, without a copy.
        DrawMeshInstances(mesh, subMesh, material, block, std::span(&model, 1));
    }
    void DrawMeshInstances(const Mesh& mesh, int subMesh, const Material&,
                           const MaterialPropertyBlock*, std::span<const glm::mat4> models) override {
        // A rejected call leaves the counters alone, so it does not count as a batch.
        if (models.empty() || subMesh < 0 || subMesh >= mesh.SubMeshCount()) return;
        ++m_stats.meshBatches;
        m_stats.meshDraws += models.size();
        // Three indices make a triangle: 36 indices drawn with 5 models add 12 * 5 = 60.
        m_stats.triangles += mesh.data().subMeshes[subMesh].size() / 3 * models.size();
    }
    void DrawParticles(std::span<const Particle> p, const Material&) override {
        if (p.empty()) return;
        ++m_stats.particleBatches;
        m_stats.particles += p.size();
        // A particle is a quad, hence two triangles.
        m_stats.triangles += 2 * p.size();
    }
    void DrawUi(std::span<const UiQuad> q) override {
        if (q.empty()) return;
        // One batch per run of quads that share a texture, as the GL device draws them.
        for (std::size_t i = 0; i < q.size(); ++i)
            if (i == 0 || q[i].texture != q[i - 1].texture) ++m_stats.uiBatches;
        m_stats.uiQuads += q.size();
        m_stats.triangles += 2 * q.size();
    }
    bool ReadPixels(std::vector<std::uint8_t>& rgba, glm::ivec2& size) override {
        // The outputs are reset too, so a caller's reused buffer holds no stale pixels after the
        // failure.
        rgba.clear();
        size = {0, 0};
        return false;
    }

private:
    glm::ivec2 m_size;
};

}  // namespace

std::unique_ptr<GraphicsDevice> CreateNullDevice(glm::ivec2 size) {
    return std::make_unique<NullDevice>(size);
}

}  // namespace platform
