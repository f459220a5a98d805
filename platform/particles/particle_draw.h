#pragma once
// Collecting particle systems for drawing: the render pass calls CollectParticles once per
// frame after the scene update, before Renderer::Render.
#include "platform/render/camera_view.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"

namespace platform {

// Adds one particle batch per active, enabled ParticleSystem of `world` that has live
// particles: camera-facing quads in world space, size and alpha following the system's
// over-lifetime factors. Particles behind `camera` are left out. The batches point at the
// systems' materials: draw the list before any system is destroyed.
void CollectParticles(World& world, const CameraView& camera, DrawList& list);
// Registers CollectParticles as the particles-layer contributor of the world's render
// system, once (no render system: nothing to do). Particle systems call it when enabled and
// each frame.
void EnsureParticlesDrawn(World& world);

}  // namespace platform
