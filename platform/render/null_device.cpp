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
    void DrawMesh(const Mesh& mesh, int subMesh, const Material&, const MaterialPropertyBlock*,
                  const glm::mat4&) override {
        if (subMesh >= 0 && subMesh < mesh.SubMeshCount()) ++m_stats.meshDraws;
    }
    void DrawParticles(std::span<const Particle> p, const Material&) override {
        if (p.empty()) return;
        ++m_stats.particleBatches;
        m_stats.particles += p.size();
    }
    void DrawUi(std::span<const UiQuad> q) override {
        if (q.empty()) return;
        ++m_stats.uiBatches;
        m_stats.uiQuads += q.size();
    }
    bool ReadPixels(std::vector<std::uint8_t>& rgba, glm::ivec2& size) override {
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
