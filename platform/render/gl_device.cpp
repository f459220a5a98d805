/*
 * Draws meshes, particles and UI quads through OpenGL, keeping the GPU copy of each mesh, texture
 * and shader variant in a slot on that object and building it on first use. A frame runs
 * BeginFrame, the scene draws, EndScene, then DrawUi; the order matters because the scene may go
 * to a smaller offscreen target that EndScene stretches onto the window. A draw ensures its
 * resources, applies render state, selects the program, sets uniforms and streams its vertices.
 * The device remembers what it last bound to skip redundant calls, so new code that changes GL
 * state must keep those fields true.
 */
#include "platform/render/gl_device.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>

#include "platform/log/log.h"
#include "platform/render/gl_api.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"
#include "platform/render/window.h"

namespace platform {

namespace {

// Shared by a device and every graphics object it made. When the device goes, its
// objects no longer call GL on destruction (their context is gone or not theirs).
// It also counts the objects alive, so a leak of graphics memory shows as a growing count.
struct DeviceToken {
    // Identifies the device in place of its address, which a later device could reuse and so
    // appear to own the old one's objects.
    std::uintptr_t serial;
    bool alive = true;
    GpuObjectCounts live;
};
using TokenPtr = std::shared_ptr<DeviceToken>;

// Holds a share of the token, so Owner and the live counts still work on an object that outlives
// its device.
class GlResource : public GpuResource {
public:
    explicit GlResource(TokenPtr t) : m_token(std::move(t)) {}
    // Only an identity to compare; it points at nothing and must not be dereferenced.
    const void* Owner() const override { return reinterpret_cast<const void*>(m_token->serial); }

protected:
    [[nodiscard]] bool CanDelete() const { return m_token->alive; }
    TokenPtr m_token;
};

// Counted from construction to destruction, even when the device has gone and the GL deletes are
// skipped. Names still at zero are ignored by the GL delete calls, so a half-built object can be
// destroyed.
class GlMeshBuffers final : public GlResource {
public:
    explicit GlMeshBuffers(TokenPtr t) : GlResource(std::move(t)) { ++m_token->live.meshes; }
    ~GlMeshBuffers() override {
        --m_token->live.meshes;
        if (!CanDelete()) return;
        glDeleteVertexArrays(1, &vao);
        GLuint b[2] = {vbo, ibo};
        glDeleteBuffers(2, b);
    }
    GLuint vao = 0, vbo = 0, ibo = 0;
    // A submesh's slice of the shared index buffer, counted in indices rather than bytes.
    struct Range {
        std::size_t first;
        GLsizei count;
    };
    std::vector<Range> subMeshes;
    // Streams the mesh came with; DrawMeshInstances supplies a constant value for an absent one.
    bool hasNormals = false, hasColors = false, hasUvs = false;
};

class GlTexture final : public GlResource {
public:
    explicit GlTexture(TokenPtr t) : GlResource(std::move(t)) { ++m_token->live.textures; }
    ~GlTexture() override {
        --m_token->live.textures;
        if (CanDelete()) glDeleteTextures(1, &id);
    }
    GLuint id = 0;
};

// Also represents a failed build: the object stays in its slot with program 0, so draws skip it
// instead of compiling again each frame.
class GlProgram final : public GlResource {
public:
    explicit GlProgram(TokenPtr t) : GlResource(std::move(t)) { ++m_token->live.programs; }
    ~GlProgram() override {
        --m_token->live.programs;
        if (CanDelete() && program) glDeleteProgram(program);
    }
    GLuint program = 0;  // 0 when compiling failed (logged once)
    // Starts at all ones, a value the frame counter does not reach in practice, so the first use
    // uploads the shared uniforms.
    std::uint64_t frameSet = ~std::uint64_t{0};  // the device frame whose shared uniforms it holds
    // A uniform the variant does not use stays at -1, which the glUniform calls silently ignore,
    // so setters need no checks.
    GLint viewProj = -1, cameraPos = -1, cameraRight = -1,
          cameraUp = -1, lightDir = -1, lightColor = -1, ambient = -1, time = -1, screen = -1,
          texture = -1, boundsY = -1;
    // SetProperties pairs this with the shader's property list by index. It stays empty after a
    // failed build, so such a program must not get that far.
    std::vector<GLint> properties;  // one per shader property, in declaration order
};

// Returns 0 on failure, with the shader object already deleted. Messages are appended to log, so
// one report can cover both stages.
GLuint Compile(GLenum stage, const std::string& src, std::string& log) {
    GLuint s = glCreateShader(stage);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint n = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
        // At least one character, so there is a buffer to pass even when the driver reports an
        // empty log.
        std::string l(std::max(n, 1), '\0');
        glGetShaderInfoLog(s, n, nullptr, l.data());
        log += (stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + l;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Starts at 1, so that a device's Owner() value differs from null; atomic, so that devices created
// on different threads get different serials.
std::atomic<std::uintptr_t> g_nextSerial{1};

class GlDevice final : public GraphicsDevice {
public:
    // Needs a current GL context. Each vertex array records its attribute layout, source buffer
    // and index buffer here once; later draws only bind it and refill the buffers, whose names do
    // not change.
    explicit GlDevice(Window& w)
        : m_window(w),
          m_token(std::make_shared<DeviceToken>(DeviceToken{g_nextSerial++})),
          m_dialect(GlIsDesktop() ? ShaderDialect::Glsl330 : ShaderDialect::Essl300) {
        glGenVertexArrays(1, &m_particleVao);
        glGenBuffers(1, &m_particleVbo);
        glGenBuffers(1, &m_quadIbo);
        glGenVertexArrays(1, &m_uiVao);
        glGenBuffers(1, &m_uiVbo);
        glGenBuffers(1, &m_instanceVbo);

        // Particle stream: centre (3), corner offset and size (3), uv (2), colour (4).
        glBindVertexArray(m_particleVao);
        glBindBuffer(GL_ARRAY_BUFFER, m_particleVbo);
        // 3 + 3 + 2 + 4 floats. The order and offsets must match what DrawParticles writes.
        const GLsizei ps = 12 * sizeof(float);
        Attrib(0, 3, ps, 0);
        Attrib(1, 3, ps, 3);
        Attrib(2, 2, ps, 6);
        Attrib(3, 4, ps, 8);
        // The index buffer binding belongs to the bound vertex array. The buffer has no storage
        // yet; EnsureQuadIndices fills it on demand.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_quadIbo);

        // UI stream: position (2), rect-local point and half size (4), uv (2), colour (4),
        // corner radius (1).
        glBindVertexArray(m_uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, m_uiVbo);
        // 2 + 4 + 2 + 4 + 1 floats, in the order DrawUi writes them.
        const GLsizei us = 13 * sizeof(float);
        Attrib(0, 2, us, 0);
        Attrib(1, 4, us, 2);
        Attrib(2, 2, us, 6);
        Attrib(3, 4, us, 8);
        Attrib(4, 1, us, 12);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_quadIbo);
        glBindVertexArray(0);
    }

    // Needs the context still current. Clearing the token's flag tells surviving meshes, textures
    // and programs to drop their names without calling GL.
    ~GlDevice() override {
        FreeSceneTarget();
        glDeleteVertexArrays(1, &m_particleVao);
        glDeleteVertexArrays(1, &m_uiVao);
        GLuint b[4] = {m_particleVbo, m_quadIbo, m_uiVbo, m_instanceVbo};
        glDeleteBuffers(4, b);
        m_token->alive = false;
    }

    bool IsHeadless() const override { return false; }
    GpuObjectCounts LiveObjects() const override { return m_token->live; }

    std::string Description() const override {
        auto s = [](GLenum e) {
            const GLubyte* v = glGetString(e);
            return v ? std::string(reinterpret_cast<const char*>(v)) : std::string("?");
        };
        return s(GL_VERSION) + " / " + s(GL_RENDERER);
    }

    glm::ivec2 FramebufferSize() const override { return m_window.DrawableSize(); }

    // Raising the frame count is what makes each program reload its shared uniforms: UseProgram
    // compares it with frameSet.
    void BeginFrame(const FrameConstants& f) override {
        ++m_stats.frames;
        m_frame = f;
        // Nothing bound is trusted across frames: other code may have used the context.
        m_stateKnown = false;
        m_usedProgram = 0;
        // A null material is enough to force SetProperties on the next mesh draw, so m_boundBlock
        // may keep its old value.
        m_boundMaterial = nullptr;
        m_boundProgram = nullptr;
        // A zero vector cannot be normalised, so the light then comes from straight above.
        m_lightDir = glm::length(f.lighting.directionToLight) > 0.f
                         ? glm::normalize(f.lighting.directionToLight)
                         : glm::vec3(0.f, 1.f, 0.f);
        m_size = FramebufferSize();
        const glm::ivec2 scene = SceneSize(f.renderScale);
        // The target is touched only when the scaled size differs from the window's. On success
        // UseSceneTarget has already bound it; on failure the scene goes to the window at full
        // size.
        m_sceneOffscreen = scene != m_size && UseSceneTarget(scene);
        if (!m_sceneOffscreen) glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, m_sceneOffscreen ? scene.x : m_size.x, m_sceneOffscreen ? scene.y : m_size.y);
        // glClear obeys the depth mask and the scissor. UI drawing leaves depth writes off, so
        // without this the depth buffer would keep the last frame's values.
        glDepthMask(GL_TRUE);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(f.clearColor.r, f.clearColor.g, f.clearColor.b, 1.f);
        glClearDepthf(1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Meshes wind counter-clockwise about their outward normals in our left-handed world,
        // which appears clockwise on screen.
        glFrontFace(GL_CW);
    }

    void DrawMesh(const Mesh& mesh, int subMesh, const Material& material,
                  const MaterialPropertyBlock* block, const glm::mat4& model) override {
        // A batch of one: the span views the caller's matrix without copying it, and both entry
        // points share the same path.
        DrawMeshInstances(mesh, subMesh, material, block, std::span(&model, 1));
    }

    // Draws one submesh once per matrix in a single GL call. Empty batches, submesh numbers out of
    // range and empty submeshes draw nothing and leave the statistics alone.
    void DrawMeshInstances(const Mesh& mesh, int subMesh, const Material& material,
                           const MaterialPropertyBlock* block,
                           std::span<const glm::mat4> models) override {
        if (models.empty() || subMesh < 0 || subMesh >= mesh.SubMeshCount()) return;
        GlMeshBuffers* buf = EnsureMesh(mesh);
        const GlMeshBuffers::Range& r = buf->subMeshes[subMesh];
        if (r.count == 0) return;
        const Shader& shader = material.shader();
        // The variant carries only the features this mesh, material and block need, so two draws
        // with one material can still use different programs.
        GlProgram* prog = EnsureProgram(shader, shader.Variant(FeaturesOf(shader, mesh, material, block)));
        // Shaders for other inputs expect a different attribute layout, so they cannot read mesh
        // buffers.
        if (!prog->program || shader.input() != ShaderInput::Mesh) return;
        ApplyState(material.state);
        UseProgram(*prog);
        // Uniform values live in the program object, so a change of program needs the properties
        // set again even when material and block are the same.
        if (m_boundMaterial != &material || m_boundBlock != block || m_boundProgram != prog) {
            SetProperties(*prog, material, block);
            m_boundMaterial = &material;
            m_boundBlock = block;
            m_boundProgram = prog;
        }
        // Set on each draw because it belongs to the mesh, which can change while the material
        // stays bound.
        glUniform2f(prog->boundsY, mesh.bounds().min.y, mesh.bounds().max.y);

        // Per instance: the model matrix, then the normal matrix (inverse transpose).
        m_instances.clear();
        // The inverse transpose keeps normals perpendicular to the surface under uneven scale: a
        // model scaled by (2, 1, 1) gets a normal matrix with diagonal (0.5, 1, 1). Each instance
        // adds 16 + 9 = 25 floats, which must match kInstanceStride.
        for (const glm::mat4& model : models) {
            const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
            const float* m = glm::value_ptr(model);
            const float* n = glm::value_ptr(nm);
            m_instances.insert(m_instances.end(), m, m + 16);
            m_instances.insert(m_instances.end(), n, n + 9);
        }
        glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
        // Respecifying the whole store lets the driver hand out fresh memory instead of waiting
        // for an earlier draw that still reads the old contents.
        glBufferData(GL_ARRAY_BUFFER, m_instances.size() * sizeof(float), m_instances.data(),
                     GL_STREAM_DRAW);
        glBindVertexArray(buf->vao);
        // Constant attribute values are context state, not part of the vertex array, so another
        // mesh's draw could have changed them. The fallbacks are a normal pointing up, uv zero and
        // white.
        if (!buf->hasNormals) glVertexAttrib3f(1, 0.f, 1.f, 0.f);
        if (!buf->hasUvs) glVertexAttrib2f(2, 0.f, 0.f);
        if (!buf->hasColors) glVertexAttrib4f(3, 1.f, 1.f, 1.f, 1.f);
        // The offset is in bytes: a submesh that starts at index 36 begins at byte 144.
        glDrawElementsInstanced(GL_TRIANGLES, r.count, GL_UNSIGNED_INT,
                                reinterpret_cast<const void*>(r.first * sizeof(std::uint32_t)),
                                static_cast<GLsizei>(models.size()));
        glBindVertexArray(0);
        // One batch however many instances: a 36-index submesh drawn for 10 matrices adds 1 batch,
        // 10 draws and 120 triangles.
        ++m_stats.meshBatches;
        m_stats.meshDraws += models.size();
        m_stats.triangles += static_cast<std::uint64_t>(r.count / 3) * models.size();
    }

    // Expands each particle into four vertices on the CPU and draws them all in one call, in span
    // order; nothing is sorted here. The centre is repeated in each vertex, with the turned corner
    // beside it.
    void DrawParticles(std::span<const Particle> particles, const Material& material) override {
        if (particles.empty()) return;
        GlProgram* prog = EnsureProgram(material.shader());
        if (!prog->program || material.shader().input() != ShaderInput::Particle) return;
        m_scratch.clear();
        static constexpr float kCorner[4][2] = {
            {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        for (const Particle& p : particles) {
            const float c = std::cos(p.rotation), s = std::sin(p.rotation);
            for (const auto& k : kCorner) {
                // Turns the corner by the rotation in radians: at a quarter turn (-0.5, -0.5)
                // becomes (0.5, -0.5). The uv comes from the unturned corner, so the image turns
                // with the quad.
                const float x = k[0] * c - k[1] * s, y = k[0] * s + k[1] * c;
                m_scratch.insert(m_scratch.end(), {p.position.x, p.position.y, p.position.z, x, y,
                                                   p.size, k[0] + 0.5f, k[1] + 0.5f, p.color.r,
                                                   p.color.g, p.color.b, p.color.a});
            }
        }
        // Must come before the particle vertex array is bound, because growing the index buffer
        // unbinds the current one.
        EnsureQuadIndices(particles.size());
        ApplyState(material.state);
        UseProgram(*prog);
        SetProperties(*prog, material, nullptr);
        m_boundMaterial = nullptr;  // the material textures now bound are the particles'

        glBindVertexArray(m_particleVao);
        glBindBuffer(GL_ARRAY_BUFFER, m_particleVbo);
        glBufferData(GL_ARRAY_BUFFER, m_scratch.size() * sizeof(float), m_scratch.data(),
                     GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(particles.size() * 6), GL_UNSIGNED_INT,
                       nullptr);
        glBindVertexArray(0);
        ++m_stats.particleBatches;
        m_stats.particles += particles.size();
        m_stats.triangles += 2 * particles.size();
    }

    // Draws quads over the finished scene in span order, at full window resolution. The vertices
    // of all quads are uploaded once; the draws below then pick ranges of them.
    void DrawUi(std::span<const UiQuad> quads) override {
        EndScene();  // in case the caller did not
        if (quads.empty()) return;
        GlProgram* prog = EnsureProgram(*Shader::Ui());
        if (!prog->program) return;
        m_scratch.clear();
        for (const UiQuad& q : quads) {
            const glm::vec2 half = (q.max - q.min) * 0.5f, mid = (q.max + q.min) * 0.5f;
            // A radius may reach half the shorter side at most: 30 on a 100 by 40 quad becomes 20.
            // The absolute values keep the upper limit from going negative when min and max are
            // swapped.
            const float radius =
                std::clamp(q.cornerRadius, 0.f, std::min(std::abs(half.x), std::abs(half.y)));
            // Frame corners, in the order of UiQuad::Corner; the rounded-rect distance is
            // measured in the quad's own frame, so it turns with the quad.
            const glm::vec2 corners[4] = {
                {q.min.x, q.min.y}, {q.max.x, q.min.y}, {q.max.x, q.max.y}, {q.min.x, q.max.y}};
            const glm::vec2 uvs[4] = {{q.uvMin.x, q.uvMin.y},
                                      {q.uvMax.x, q.uvMin.y},
                                      {q.uvMax.x, q.uvMax.y},
                                      {q.uvMin.x, q.uvMax.y}};
            for (int k = 0; k < 4; ++k) {
                const glm::vec2 local = corners[k] - mid;
                const glm::vec2 screen = q.ToScreen(corners[k]);
                m_scratch.insert(
                    m_scratch.end(),
                    {screen.x, screen.y, local.x, local.y, std::abs(half.x), std::abs(half.y),
                     uvs[k].x, uvs[k].y, q.color.r, q.color.g, q.color.b, q.color.a, radius});
            }
        }
        EnsureQuadIndices(quads.size());
        // Without a depth test the order of the quads alone decides what is on top.
        ApplyState({BlendMode::Alpha, CullMode::Off, false, false});
        UseProgram(*prog);
        m_boundMaterial = nullptr;  // unit 0 takes the UI textures
        // At least 1 on each axis, so an empty window does not give a zero screen size.
        glUniform2f(prog->screen, static_cast<float>(std::max(m_size.x, 1)),
                    static_cast<float>(std::max(m_size.y, 1)));
        glUniform1i(prog->texture, 0);
        glBindVertexArray(m_uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, m_uiVbo);
        glBufferData(GL_ARRAY_BUFFER, m_scratch.size() * sizeof(float), m_scratch.data(),
                     GL_STREAM_DRAW);
        // One draw per run of quads that share a texture.
        std::size_t start = 0;
        // Only neighbours are merged, because reordering would change what overlaps what: textures
        // A, A, B, A take three draws.
        while (start < quads.size()) {
            std::size_t end = start + 1;
            while (end < quads.size() && quads[end].texture == quads[start].texture) ++end;
            // A quad without a texture samples plain white.
            const Texture2D& tex =
                quads[start].texture ? *quads[start].texture : *Texture2D::White();
            const GLuint id = EnsureTexture(tex)->id;  // may switch the active unit
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, id);
            // Six 4-byte indices per quad, so a run starting at quad 2 begins at byte 48.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((end - start) * 6), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(start * 6 * sizeof(std::uint32_t)));
            ++m_stats.uiBatches;
            start = end;
        }
        m_stats.uiQuads += quads.size();
        m_stats.triangles += 2 * quads.size();
        glBindVertexArray(0);
    }

    // Harmless to call more than once: the flag is cleared first, so later calls in the frame
    // return at once. DrawUi and ReadPixels rely on this to make sure the scene has reached the
    // window.
    void EndScene() override {
        if (!m_sceneOffscreen) return;
        m_sceneOffscreen = false;
        // Scaled up onto the surface, filtered; the UI then draws over it at full size.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Only colour is copied; the window's depth buffer does not receive the scene's depth.
        // Linear filtering is permitted for a colour blit but not for a depth one.
        glBlitFramebuffer(0, 0, m_sceneSize.x, m_sceneSize.y, 0, 0, m_size.x, m_size.y,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The viewport was set to the smaller scene size, which would squeeze the UI into a
        // corner.
        glViewport(0, 0, m_size.x, m_size.y);
    }

    // Blocks until the GL commands issued so far have completed.
    void Finish() override { glFinish(); }

    // Copies the window's back buffer as RGBA, bottom row first. It must run before the buffers
    // are swapped, since the back buffer's contents are undefined afterwards. On failure rgba is
    // left empty.
    bool ReadPixels(std::vector<std::uint8_t>& rgba, glm::ivec2& size) override {
        EndScene();
        size = FramebufferSize();
        if (size.x <= 0 || size.y <= 0) {
            rgba.clear();
            return false;
        }
        rgba.resize(static_cast<std::size_t>(size.x) * size.y * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        if (GLenum e = glGetError(); e != GL_NO_ERROR) {
            LogErr("render: read pixels failed: GL error " + std::to_string(e));
            rgba.clear();
            return false;
        }
        // The surface may have no alpha channel; a screenshot is opaque.
        for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
        return true;
    }

private:
    // Writes into the bound vertex array and captures the bound array buffer, so both must be
    // bound first. The offset counts floats, not bytes.
    static void Attrib(GLuint loc, GLint n, GLsizei stride, int offsetFloats) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(
                                  static_cast<std::uintptr_t>(offsetFloats) * sizeof(float)));
    }

    // The same value the resources made by this device report, which is how a slot is recognised
    // as ours.
    const void* Owner() const { return reinterpret_cast<const void*>(m_token->serial); }

    // Returns the mesh's buffers, building a complete new set when the slot is out of date. The
    // vertex array is left unbound after a build. The pointer belongs to the slot and lasts until
    // the slot is refilled.
    GlMeshBuffers* EnsureMesh(const Mesh& mesh) {
        GpuSlot& slot = mesh.gpu();
        if (slot.IsCurrent(Owner(), mesh.version()))
            return static_cast<GlMeshBuffers*>(slot.resource.get());
        auto buf = std::make_unique<GlMeshBuffers>(m_token);
        const MeshData& d = mesh.data();
        const std::size_t n = d.positions.size();
        buf->hasNormals = !d.normals.empty();
        buf->hasUvs = !d.uvs.empty();
        buf->hasColors = !d.colors.empty();
        // All sizes follow from the number of positions, so an optional stream that is present
        // must have an entry for each position.
        const std::size_t posBytes = n * sizeof(glm::vec3),
                          nrmBytes = buf->hasNormals ? posBytes : 0,
                          uvBytes = buf->hasUvs ? n * sizeof(glm::vec2) : 0,
                          colBytes = buf->hasColors ? n * sizeof(Color) : 0;
        glGenVertexArrays(1, &buf->vao);
        glGenBuffers(1, &buf->vbo);
        glGenBuffers(1, &buf->ibo);
        glBindVertexArray(buf->vao);
        glBindBuffer(GL_ARRAY_BUFFER, buf->vbo);
        // One buffer holds the streams one after another. With 100 vertices, normals and uvs, it
        // takes 1200 + 1200 + 800 bytes and the streams start at 0, 1200 and 2400.
        glBufferData(GL_ARRAY_BUFFER, posBytes + nrmBytes + uvBytes + colBytes, nullptr,
                     GL_STATIC_DRAW);
        std::size_t off = 0;
        auto stream = [&](GLuint loc, GLint comps, const void* data, std::size_t bytes) {
            if (bytes == 0) {
                glDisableVertexAttribArray(loc);
                return;
            }
            glBufferSubData(GL_ARRAY_BUFFER, off, bytes, data);
            glEnableVertexAttribArray(loc);
            // Stride 0 means tightly packed. The pointer is an offset into the bound buffer.
            glVertexAttribPointer(loc, comps, GL_FLOAT, GL_FALSE, 0,
                                  reinterpret_cast<const void*>(off));
            off += bytes;
        };
        stream(0, 3, d.positions.data(), posBytes);
        stream(1, 3, d.normals.data(), nrmBytes);
        stream(2, 2, d.uvs.data(), uvBytes);
        stream(3, 4, d.colors.data(), colBytes);
        // Per-instance model matrix (locations 4-7) and normal matrix (8-10) from the
        // device's instance stream; re-filled before each draw, so the pointers stay.
        glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
        // A matrix attribute takes one location per column. Divisor 1 moves to the next matrix
        // once per instance instead of once per vertex.
        for (GLuint c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(4 + c);
            glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                                  reinterpret_cast<const void*>(c * 4 * sizeof(float)));
            glVertexAttribDivisor(4 + c, 1);
        }
        for (GLuint c = 0; c < 3; ++c) {
            glEnableVertexAttribArray(8 + c);
            // The normal matrix follows the 16 model floats, so its last column starts at float
            // 22, byte 88.
            glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, kInstanceStride,
                                  reinterpret_cast<const void*>((16 + c * 3) * sizeof(float)));
            glVertexAttribDivisor(8 + c, 1);
        }
        std::vector<std::uint32_t> all;
        for (const auto& s : d.subMeshes) {
            // Recorded before appending, so first is where this submesh begins: sizes 36 and 6
            // give {0, 36} and {36, 6}. Indices are copied unchanged and refer to the mesh's whole
            // vertex list.
            buf->subMeshes.push_back({all.size(), static_cast<GLsizei>(s.size())});
            all.insert(all.end(), s.begin(), s.end());
        }
        // Must be bound while the mesh's vertex array is, since that is where the binding is
        // remembered.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buf->ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, all.size() * sizeof(std::uint32_t), all.data(),
                     GL_STATIC_DRAW);
        glBindVertexArray(0);
        // Replacing the resource destroys the previous buffers.
        slot.resource = std::move(buf);
        slot.version = mesh.version();
        return static_cast<GlMeshBuffers*>(slot.resource.get());
    }

    // Unlike a mesh, a changed texture keeps its GL name and only has its image and sampling
    // settings specified again. An upload leaves the scratch unit active, so callers select their
    // own unit afterwards.
    GlTexture* EnsureTexture(const Texture2D& tex) {
        GpuSlot& slot = tex.gpu();
        if (slot.IsCurrent(Owner(), tex.version()))
            return static_cast<GlTexture*>(slot.resource.get());
        // A name made by another device means nothing in this context, so it is replaced rather
        // than reused.
        if (!slot.resource || slot.resource->Owner() != Owner()) {
            auto t = std::make_unique<GlTexture>(m_token);
            glGenTextures(1, &t->id);
            slot.resource = std::move(t);
        }
        auto* t = static_cast<GlTexture*>(slot.resource.get());
        glActiveTexture(GL_TEXTURE0 + kScratchUnit);
        glBindTexture(GL_TEXTURE_2D, t->id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Redefines the image including its size, so a resized texture needs no new name. The
        // pixels must supply four bytes per texel.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex.width(), tex.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, tex.pixels().data());
        const GLint filter = tex.filterMode() == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        const GLint wrap = tex.wrapMode() == WrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        // Only level 0 is uploaded, and the filters above do not use mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        slot.version = tex.version();
        return t;
    }

    // The features a mesh draw needs: those that would change a pixel if left out.
    static unsigned FeaturesOf(const Shader& shader, const Mesh& mesh, const Material& material,
                               const MaterialPropertyBlock* block) {
        unsigned wanted = 0;
        if (!mesh.data().colors.empty()) wanted |= kFeatureVertexColor;
        if (const ShaderProperty* tex = shader.FindProperty("_MainTex")) {
            const auto* t = std::get_if<TextureRef>(&ResolveProperty(*tex, material, block));
            // With no texture set there is nothing to sample, so the feature can stay out.
            if (t && *t) wanted |= kFeatureTexture;
        }
        if (const ShaderProperty* rim = shader.FindProperty("_RimStrength")) {
            const auto* f = std::get_if<float>(&ResolveProperty(*rim, material, block));
            // Only a float that is exactly zero rules the rim out; a value of another type keeps
            // it in.
            if (!f || *f != 0.f) wanted |= kFeatureRim;
        }
        return wanted;
    }

    // Builds a shader variant once per device. Its slot version is fixed at 1, so a later call
    // finds it current, including one whose build failed and was logged.
    GlProgram* EnsureProgram(const Shader& shader, unsigned variant = kAllShaderFeatures) {
        GpuSlot& slot = shader.gpu(variant);
        if (slot.IsCurrent(Owner(), 1)) return static_cast<GlProgram*>(slot.resource.get());
        auto prog = std::make_unique<GlProgram>(m_token);
        std::string log;
        const GLuint vs = Compile(GL_VERTEX_SHADER, shader.VertexSource(m_dialect, variant), log);
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, shader.FragmentSource(m_dialect, variant), log);
        // Linking is tried only when both stages compiled; otherwise program stays 0 and the log
        // already says why.
        if (vs && fs) {
            GLuint p = glCreateProgram();
            glAttachShader(p, vs);
            glAttachShader(p, fs);
            glLinkProgram(p);
            GLint ok = 0;
            glGetProgramiv(p, GL_LINK_STATUS, &ok);
            if (ok) {
                prog->program = p;
            } else {
                GLint n = 0;
                glGetProgramiv(p, GL_INFO_LOG_LENGTH, &n);
                std::string l(std::max(n, 1), '\0');
                glGetProgramInfoLog(p, n, nullptr, l.data());
                log += "link: " + l;
                glDeleteProgram(p);
            }
        }
        // A linked program keeps its attached shaders alive; deleting them here only means they go
        // when the program does.
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        if (!prog->program) {
            LogErr("render: shader " + shader.name() + ": cannot build: " + log);
        } else {
            const GLuint p = prog->program;
            // Locations are fixed by linking, so they are looked up once here rather than at each
            // draw.
            auto loc = [p](const char* n) { return glGetUniformLocation(p, n); };
            prog->viewProj = loc("u_ViewProj");
            prog->cameraPos = loc("u_CameraPos");
            prog->cameraRight = loc("u_CameraRight");
            prog->cameraUp = loc("u_CameraUp");
            prog->lightDir = loc("u_LightDir");
            prog->lightColor = loc("u_LightColor");
            prog->ambient = loc("u_Ambient");
            prog->time = loc("u_Time");
            prog->screen = loc("u_Screen");
            prog->texture = loc("u_Texture");
            prog->boundsY = loc("u_BoundsY");
            for (const auto& sp : shader.properties())
                prog->properties.push_back(loc(sp.name.c_str()));
        }
        slot.resource = std::move(prog);
        slot.version = 1;
        return static_cast<GlProgram*>(slot.resource.get());
    }

    // Makes `p` current; its frame-wide uniforms are set once per frame.
    void UseProgram(GlProgram& p) {
        if (m_usedProgram != p.program) {
            glUseProgram(p.program);
            m_usedProgram = p.program;
        }
        // Uniforms keep their values while other programs are in use, so one upload per frame is
        // enough. It has to follow glUseProgram, because the glUniform calls write to the current
        // program.
        if (p.frameSet != m_stats.frames) {
            SetFrameUniforms(p);
            p.frameSet = m_stats.frames;
        }
    }

    void SetFrameUniforms(const GlProgram& p) {
        const FrameConstants& f = m_frame;
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProjection));
        glUniform3fv(p.cameraPos, 1, glm::value_ptr(f.cameraPosition));
        glUniform3fv(p.cameraRight, 1, glm::value_ptr(f.cameraRight));
        glUniform3fv(p.cameraUp, 1, glm::value_ptr(f.cameraUp));
        // The direction normalised in BeginFrame, not the raw one in the frame constants.
        glUniform3fv(p.lightDir, 1, glm::value_ptr(m_lightDir));
        const Color& lc = f.lighting.lightColor;
        const Color& am = f.lighting.ambient;
        glUniform4f(p.lightColor, lc.r, lc.g, lc.b, lc.a);
        glUniform4f(p.ambient, am.r, am.g, am.b, am.a);
        glUniform1f(p.time, f.time);
    }

    // Expects p to be current. Values go through ResolveProperty, as in FeaturesOf, so the chosen
    // variant and its uniforms agree.
    void SetProperties(const GlProgram& p, const Material& m, const MaterialPropertyBlock* block) {
        const auto& props = m.shader().properties();
        // Counts only textures this variant uses: texture, float, texture take units 0 and 1. It
        // must stay below kScratchUnit, or an upload would replace a bound texture.
        int unit = 0;
        for (std::size_t i = 0; i < props.size(); ++i) {
            const GLint loc = p.properties[i];
            if (loc < 0) continue;  // not used by this variant
            const PropertyValue& v = ResolveProperty(props[i], m, block);
            if (props[i].kind == PropertyKind::Texture) {
                const auto* t = std::get_if<TextureRef>(&v);
                const Texture2D& tex = (t && *t) ? **t : *Texture2D::White();
                // Comes before selecting the unit, because an upload switches the active unit.
                GlTexture* gt = EnsureTexture(tex);
                glActiveTexture(GL_TEXTURE0 + unit);
                glBindTexture(GL_TEXTURE_2D, gt->id);
                glUniform1i(loc, unit);
                ++unit;
                continue;
            }
            // The type actually held selects the call; a colour and a vector both go up as four
            // floats.
            if (const auto* f = std::get_if<float>(&v)) {
                glUniform1f(loc, *f);
            } else if (const auto* c = std::get_if<Color>(&v)) {
                glUniform4f(loc, c->r, c->g, c->b, c->a);
            } else if (const auto* vec = std::get_if<glm::vec4>(&v)) {
                glUniform4f(loc, vec->x, vec->y, vec->z, vec->w);
            }
        }
    }

    // Compares all four fields with the last applied state and returns early when they match. Code
    // that changes blending, culling or depth settings elsewhere must clear m_stateKnown, as
    // BeginFrame does.
    void ApplyState(const RenderState& s) {
        if (m_stateKnown && s.blend == m_state.blend && s.cull == m_state.cull &&
            s.depthTest == m_state.depthTest && s.depthWrite == m_state.depthWrite)
            return;
        m_stateKnown = true;
        m_state = s;
        if (s.depthTest)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        // Less-or-equal lets geometry drawn again at the same depth pass the test.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
        switch (s.cull) {
            case CullMode::Off:
                glDisable(GL_CULL_FACE);
                break;
            case CullMode::Back:
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
                break;
            case CullMode::Front:
                glEnable(GL_CULL_FACE);
                glCullFace(GL_FRONT);
                break;
        }
        switch (s.blend) {
            case BlendMode::Opaque:
                glDisable(GL_BLEND);
                break;
            case BlendMode::Alpha:
                glEnable(GL_BLEND);
                // Colour blends by alpha; the surface's own alpha stays opaque.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
                break;
            case BlendMode::Additive:
                glEnable(GL_BLEND);
                // Adds the source, weighted by its alpha, to the full destination: 0.8 at alpha
                // 0.5 over 0.5 gives 0.9.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
                break;
        }
    }

    static glm::ivec2 SceneSize(glm::ivec2 full, float scale) {
        // Written as a negation so that NaN also means full size.
        if (!(scale < 1.f)) return full;
        scale = std::max(scale, 0.25f);
        // Rounds to the nearest pixel and keeps at least one per axis. A 720 by 1280 window at
        // scale 0.5 gives 360 by 640; at 0.1 the scale is first raised to 0.25, giving 180 by 320.
        return glm::max(glm::ivec2(glm::vec2(full) * scale + 0.5f), glm::ivec2(1));
    }
    glm::ivec2 SceneSize(float scale) const { return SceneSize(m_size, scale); }

    // Binds the offscreen target of the 3D scene at `size`, (re)making it when the size
    // changed. False (logged once) when the driver refuses it: the scene then draws at
    // full size.
    bool UseSceneTarget(glm::ivec2 size) {
        if (m_sceneFbo && size == m_sceneSize) {
            glBindFramebuffer(GL_FRAMEBUFFER, m_sceneFbo);
            return true;
        }
        // The old size is of no use, and its names would be lost once the members are overwritten.
        FreeSceneTarget();
        glGenFramebuffers(1, &m_sceneFbo);
        glGenRenderbuffers(2, m_sceneBuffers);
        glBindRenderbuffer(GL_RENDERBUFFER, m_sceneBuffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, m_sceneBuffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, m_sceneFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_sceneBuffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_sceneBuffers[1]);
        // On failure everything is released and the window's framebuffer is bound again. The flag
        // only silences the message; a later frame with a reduced scale tries again.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            if (!m_sceneTargetFailed) LogErr("render: the scene's offscreen target is not supported; drawing at full size");
            m_sceneTargetFailed = true;
            FreeSceneTarget();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
        m_sceneSize = size;
        return true;
    }
    // Zeroing the names and the size makes a second call do nothing and the next UseSceneTarget
    // build afresh.
    void FreeSceneTarget() {
        if (!m_sceneFbo) return;
        glDeleteFramebuffers(1, &m_sceneFbo);
        glDeleteRenderbuffers(2, m_sceneBuffers);
        m_sceneFbo = 0;
        m_sceneBuffers[0] = m_sceneBuffers[1] = 0;
        m_sceneSize = {0, 0};
    }

    // Makes the shared index buffer cover at least this many quads. It only grows, by doubling
    // from 256, so regrowth is rare: a first request for 300 quads gives 512 quads and 3072
    // indices.
    void EnsureQuadIndices(std::size_t quads) {
        if (quads <= m_quadCapacity) return;
        std::size_t cap = std::max<std::size_t>(m_quadCapacity * 2, 256);
        while (cap < quads) cap *= 2;
        std::vector<std::uint32_t> idx;
        idx.reserve(cap * 6);
        for (std::uint32_t q = 0; q < cap; ++q) {
            // Four vertices per quad, so quad 1 uses 4, 6, 5 and 4, 7, 6.
            const std::uint32_t b = q * 4;
            // Clockwise on screen: front-facing under GL_CW (culling is off anyway).
            idx.insert(idx.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
        }
        // With a vertex array bound, the next line would change that array's index buffer. The
        // particle and UI arrays refer to this buffer by name, so they see the new contents
        // without being set up again.
        glBindVertexArray(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_quadIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(std::uint32_t), idx.data(),
                     GL_STATIC_DRAW);
        m_quadCapacity = cap;
    }

    // Texture unit used while uploading, so uploads do not disturb bound material textures.
    static constexpr GLuint kScratchUnit = 15;

    // Held by reference, so the window must outlive the device.
    Window& m_window;
    TokenPtr m_token;
    ShaderDialect m_dialect;
    FrameConstants m_frame;
    glm::vec3 m_lightDir{0.f, 1.f, 0.f};
    // The window's drawable size as read in BeginFrame, used for the rest of the frame.
    glm::ivec2 m_size{0};
    GLuint m_particleVao = 0, m_particleVbo = 0, m_uiVao = 0, m_uiVbo = 0, m_quadIbo = 0;
    std::size_t m_quadCapacity = 0;
    // Vertex staging shared by particles and UI; clearing keeps its capacity, so steady frames do
    // not allocate.
    std::vector<float> m_scratch;
    // Instanced mesh draws: 16 floats of model matrix, 9 of normal matrix per instance.
    static constexpr GLsizei kInstanceStride = 25 * sizeof(float);
    GLuint m_instanceVbo = 0;
    std::vector<float> m_instances;
    // The 3D scene's own target while the render scale is below 1 (colour, depth).
    GLuint m_sceneFbo = 0, m_sceneBuffers[2] = {0, 0};
    glm::ivec2 m_sceneSize{0};
    bool m_sceneOffscreen = false;  // the scene is being drawn into it this frame
    bool m_sceneTargetFailed = false;
    // What is bound now, so repeated draws skip the calls that would change nothing.
    bool m_stateKnown = false;
    // Meaningful only while m_stateKnown is true.
    RenderState m_state;
    GLuint m_usedProgram = 0;
    // These three are compared by address and not read through.
    const Material* m_boundMaterial = nullptr;
    const MaterialPropertyBlock* m_boundBlock = nullptr;
    const GlProgram* m_boundProgram = nullptr;
};

}  // namespace

// Needs a current context, since the version is asked of it. Versions are times ten, so 3.3 is 33
// and the message splits 21 into "2.1". Returns null when the context is too old; the window must
// outlive the device returned.
std::unique_ptr<GraphicsDevice> CreateGlDevice(Window& window) {
    const int version = GlVersion();
    const bool desktop = GlIsDesktop();
    if ((desktop && version < 33) || (!desktop && version < 30)) {
        LogErr("render: OpenGL " + std::to_string(version / 10) + "." +
               std::to_string(version % 10) + (desktop ? "" : " ES") +
               " is too old (need 3.3 or ES 3.0)");
        return nullptr;
    }
    return std::make_unique<GlDevice>(window);
}

}  // namespace platform
