#include "game/player/player_controller.h"

#include <glm/geometric.hpp>

#include "framework/input/user_input.h"

void PlayerController::Reflect(TypeBuilder<PlayerController>& t) {
    t.field("shurikenRigid", &PlayerController::shurikenRigid);
    t.field("visuals", &PlayerController::visuals);
    t.field("ragdollUnlockVelocity", &PlayerController::ragdollUnlockVelocity);
    t.field("speed", &PlayerController::speed);
    t.field("maxMagnitude", &PlayerController::maxMagnitude);
    t.field("smoothTime", &PlayerController::smoothTime);
    t.field("timeScaleMinMax", &PlayerController::timeScaleMinMax);
    t.field("knifes", &PlayerController::knifes);
    t.field("knifeUpgrade", &PlayerController::knifeUpgrade);
    t.field("throwSound", &PlayerController::throwSound);
}

glm::vec3 PlayerController::GetArrowDirection() const {
    UserInput* input = UserInput::Instance();
    return input ? input->GetMouseDeltaWithPPU() : glm::vec3(0.f);
}

glm::vec3 PlayerController::GetPotentialVelocity() const {
    glm::vec3 v = GetArrowDirection() * speed;
    if (glm::dot(v, v) > maxMagnitude * maxMagnitude) v = glm::normalize(v) * maxMagnitude;
    return v;
}
