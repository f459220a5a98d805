#pragma once
// DrawList: what to draw this frame (meshes with materials and property blocks, particle
// batches, UI quads); Renderer: draws a list through a GraphicsDevice from one camera and
// takes screenshots. The list only points at meshes, materials, blocks and textures: they
// must stay alive until Render returns. Clearing a list keeps its storage, so a list
// rebuilt every frame does not allocate once it has grown.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/render/camera_view.h"
#include "platform/render/graphics_device.h"

namespace platform {

class Mesh;
class Material;
class MaterialPropertyBlock;

class DrawList {
public:
    struct MeshItem {
        const Mesh* mesh;
        int subMesh;
        const Material* material;
        const MaterialPropertyBlock* block;  // may be null
        glm::mat4 model;
    };
    struct ParticleBatch {
        std::size_t first, count;  // range in particles()
        const Material* material;
    };

    // One sub-mesh with one material; `block` (may be null) overrides material values.
    void AddMesh(const Mesh& mesh, int subMesh, const Material& material,
                 const MaterialPropertyBlock* block, const glm::mat4& model);
    // Every sub-mesh i with materials[i] and blocks[i] (when present): a renderer with one
    // material per slot. Slots without a material are skipped; so are extra materials.
    void AddRenderer(const Mesh& mesh, std::span<const Material* const> materials,
                     std::span<const MaterialPropertyBlock* const> blocks, const glm::mat4& model);
    // The particles are copied.
    void AddParticles(std::span<const Particle> particles, const Material& material);
    void AddUiQuad(const UiQuad& quad) { m_ui.push_back(quad); }
    void AddUiQuads(std::span<const UiQuad> quads) {
        m_ui.insert(m_ui.end(), quads.begin(), quads.end());
    }
    void Clear();

    [[nodiscard]] std::span<const MeshItem> meshes() const { return m_meshes; }
    [[nodiscard]] std::span<const ParticleBatch> particleBatches() const { return m_batches; }
    [[nodiscard]] std::span<const Particle> particles() const { return m_particles; }
    [[nodiscard]] std::span<const UiQuad> uiQuads() const { return m_ui; }

private:
    std::vector<MeshItem> m_meshes;
    std::vector<ParticleBatch> m_batches;
    std::vector<Particle> m_particles;
    std::vector<UiQuad> m_ui;
};

// How the renderer may simplify a frame without changing how it looks.
struct RenderSettings {
    // Items that share mesh, sub-mesh, material and block are drawn as one instanced batch.
    bool instancing = true;
    // Meshes small on screen are drawn with their coarser levels of detail (Mesh::coarser).
    bool levelsOfDetail = true;
    // The 3D scene's resolution as a fraction of the surface's, clamped to 0.25..1: below 1
    // it is drawn smaller and scaled up (fewer pixels shaded, softer edges); the UI is always
    // drawn at full resolution.
    float renderScale = 1.f;
};

class Renderer {
public:
    explicit Renderer(GraphicsDevice& device) : m_device(device) {}

    RenderSettings settings;

    [[nodiscard]] GraphicsDevice& device() { return m_device; }

    // Draws one frame: clears to the camera's background, then opaque meshes by render
    // order, as instanced batches of the items sharing mesh, sub-mesh, material and block,
    // batches near to far, each mesh at the level of detail its size on screen needs; then transparent meshes and particle batches far to near, then
    // UI quads in list order. The camera's viewport becomes the device's
    // surface size. Nothing is presented: read pixels, then present the window.
    void Render(const DrawList& list, const CameraView& camera, const Lighting& lighting = {},
                float timeSeconds = 0.f);

    // The frame drawn so far as RGBA8, rows bottom first; false on the null device.
    bool ReadPixels(std::vector<std::uint8_t>& rgba, glm::ivec2& size);
    // Writes the frame drawn so far to a PNG file; false (and an error logged) on failure.
    bool SaveScreenshot(const std::string& path);

private:
    struct Order {
        float key;  // depth of the item's centre
        std::uint32_t index;
        bool particles;
        const Mesh* mesh;  // the level of detail drawn (meshes only)
    };
    struct Batch {
        int renderOrder;
        float nearest;  // depth of its nearest item
        std::uint32_t first, count;  // range in m_opaque
    };
    GraphicsDevice& m_device;
    std::vector<Order> m_opaque;
    std::vector<Batch> m_batches;
    std::vector<glm::mat4> m_models;
    std::vector<Order> m_transparent;
    std::vector<std::uint8_t> m_pixels;
};

// Writes RGBA8 pixels (rows bottom first, as read from the device) to a PNG, top row
// first. False (and "render: <path>: ..." logged) on failure.
bool WritePng(const std::string& path, glm::ivec2 size, std::span<const std::uint8_t> rgba);

}  // namespace platform
