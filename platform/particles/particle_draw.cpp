/*
 * Turns live particles into world-space quads for the renderer. EnsureParticlesDrawn registers one
 * callback with the world's render system; when that runs for a view, CollectParticles walks the
 * live systems, and AddSystem fills a shared scratch buffer for each and hands it over with the
 * system's material.
 */
#include "platform/particles/particle_draw.h"

#include <vector>

#include <glm/geometric.hpp>

#include "platform/particles/particle_system.h"
#include "platform/render/render_system.h"

namespace platform {

namespace {

struct CollectContext {
    const CameraView* camera;
    DrawList* list;
    std::vector<Particle>* scratch;
};

void AddSystem(ParticleSystem& s, const CollectContext& ctx) {
    if (s.particleCount() == 0 || !s.isActiveAndEnabled()) return;
    std::vector<Particle>& out = *ctx.scratch;
    out.clear();
    const bool local = s.simulationSpace == ParticleSimulationSpace::Local;
    const glm::mat4& toWorld = s.transform().localToWorldMatrix();
    const glm::vec3 camPos = ctx.camera->position, camFwd = ctx.camera->Forward();
    for (const ParticleState& p : s.particles()) {
        const float t = p.lifetime > 0.f ? p.age / p.lifetime : 1.f;
        Particle q;
        q.position = local ? glm::vec3(toWorld * glm::vec4(p.position, 1.f)) : p.position;
        // Linear from 1 at birth to the end factor at death: a start size of 2 with endSizeFactor
        // 0.5 is 2 * 0.75 = 1.5 at half life.
        q.size = p.startSize * (1.f + (s.endSizeFactor - 1.f) * t);
        // Allowing one size behind the camera plane keeps quads whose centre has just passed it
        // but whose edge may still show.
        if (glm::dot(q.position - camPos, camFwd) < -q.size) continue;
        q.color = p.startColor;
        q.color.a *= 1.f + (s.endAlphaFactor - 1.f) * t;
        q.rotation = p.rotation;
        out.push_back(q);
    }
    if (!out.empty()) ctx.list->AddParticles(out, s.material());
}

}  // namespace

void CollectParticles(World& world, const CameraView& camera, DrawList& list) {
    static std::vector<Particle> scratch;  // main thread only; keeps its storage
    const CollectContext ctx{&camera, &list, &scratch};
    for (ParticleSystem* s : world.Live<ParticleSystem>()) AddSystem(*s, ctx);
}

namespace {
const char kParticlesContributor = 0;  // its address tags the particles contributor
}  // namespace

void EnsureParticlesDrawn(World& world) {
    RenderSystem* render = world.FindSystem<RenderSystem>();
    if (!render || render->HasContributor(&kParticlesContributor)) return;
    // The callback holds world by reference, so the world must outlive the registration.
    render->AddContributor(
        [&world](DrawList& list, const CameraView& view) { CollectParticles(world, view, list); },
        RenderSystem::kParticlesLayer, &kParticlesContributor);
}

}  // namespace platform
