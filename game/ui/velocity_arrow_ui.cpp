/*
 * Draws the aim arrow from the player's state, read afresh each frame. The image carries
 * visibility and length, and its holder carries rotation and position, so the two can be changed
 * independently. A missing camera or shuriken stops just the positioning.
 */
#include "game/ui/velocity_arrow_ui.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/camera/camera_controller.h"
#include "game/player/player_controller.h"
#include "game/core/required_references.h"

void VelocityArrowUI::Reflect(TypeBuilder<VelocityArrowUI>& t) {
    t.field("dPlayerController", &VelocityArrowUI::dPlayerController).hidden().notStored().marker(DependencyAttribute{});
    t.field("dCameraController", &VelocityArrowUI::dCameraController).hidden().notStored().marker(DependencyAttribute{});
    t.field("arrowHolder", &VelocityArrowUI::arrowHolder);
    t.field("arrowImg", &VelocityArrowUI::arrowImg);
    t.field("velocityMult", &VelocityArrowUI::velocityMult);
}

void VelocityArrowUI::onCreated() {
    m_ready = CheckRequiredReferences(*this, {{"arrowHolder", bool(arrowHolder)}, {"arrowImg", bool(arrowImg)}},
                                      "the aim arrow is not shown");
}

void VelocityArrowUI::onFrame() {
    const PlayerController* player = dPlayerController.get();
    if (!player || !m_ready || !arrowHolder || !arrowImg) return;

    const platform::RigidBody* shuriken = player->GetShurikenRigid();
    const CameraController* cameras = dCameraController.get();
    const platform::Camera* camera = cameras ? cameras->GetActualCamera() : nullptr;

    SceneObject& arrow = arrowImg->sceneObject();
    // The state is compared first, so SetActive is called just when aiming starts or ends.
    if (arrow.activeSelf() != player->isAiming()) arrow.SetActive(player->isAiming());

    if (auto* rect = arrow.GetComponent<platform::RectLayout>()) {
        const float w = rect->size().x;
        const float length = glm::length(player->GetPotentialVelocity()) * velocityMult;
        // The width is the lower limit of the length: at width 40 and multiplier 4, a speed of 5
        // gives 20 and is raised to 40, while a speed of 25 gives 100.
        rect->SetSize({w, std::max(w, length)});
    }

    Transform& holder = arrowHolder->transform();
    const glm::vec3 aim = player->GetArrowDirection();
    // A zero aim has no direction, so the holder keeps its last rotation. An aim of (1, 0) gives
    // -90 degrees, which turns the upright arrow to the right.
    if (aim.x != 0.f || aim.y != 0.f) {
        // Turning by `angle` about the screen normal takes the up axis (0, 1) to the aim.
        const float angle = std::atan2(-aim.x, aim.y);
        holder.SetRotation(glm::angleAxis(angle, glm::vec3(0.f, 0.f, 1.f)));
    }
    if (shuriken && camera) {
        const glm::vec3 screen = camera->WorldToScreenPoint(shuriken->position());
        holder.SetPosition({screen.x, screen.y, 0.f});
    }
}
