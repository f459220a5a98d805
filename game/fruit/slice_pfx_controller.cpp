/*
 * Recolours, aims and restarts a particle effect through separately assigned references, passing
 * over empty ones.
 */
#include "game/fruit/slice_pfx_controller.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

void SlicePfxController::Reflect(TypeBuilder<SlicePfxController>& t) {
    t.field("mainPfx", &SlicePfxController::mainPfx);
    t.field("colorPfxes", &SlicePfxController::colorPfxes);
    t.field("directionPfxes", &SlicePfxController::directionPfxes);
    t.method("Play", &SlicePfxController::Play);
}

void SlicePfxController::Init(const platform::ParticleColor& gradient) {
    for (const auto& pfx : colorPfxes)
        if (platform::ParticleSystem* p = pfx.get()) p->SetStartColor(gradient);
}

void SlicePfxController::ApplyDirection(const glm::vec3& direction) {
    const float length = glm::length(direction);
    // The negated test also rejects a NaN length and protects the division below. A direction of
    // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    if (!(length > 0.f)) return;
    // Shortest turn from the local up axis onto the direction (also for opposite vectors).
    const glm::quat turn(glm::vec3(0, 1, 0), direction / length);
    for (const auto& d : directionPfxes)
        if (Transform* tr = d.get()) tr->SetRotation(turn);
}

// Starts mainPfx and its children only, so a system in colorPfxes plays only if it lies under
// mainPfx.
void SlicePfxController::Play() {
    platform::ParticleSystem* main = mainPfx.get();
    if (!main) return;
    main->Stop(true, platform::ParticleStopBehavior::StopEmittingAndClear);
    main->Play(true);
}
