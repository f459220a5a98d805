/*
 * Answers a wall hit in a fixed order: the hit counter, smoke, sound, vibration. The steps do not
 * depend on one another, so a missing game manager or particle system costs just the smoke.
 */
#include "game/camera/shuriken_physics.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "framework/audio/sound_manager.h"
#include "framework/core/log.h"
#include "game/constants.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_report.h"
#include "haptics/haptic_feedback_controller.h"
#include "platform/physics/contact.h"

void ShurikenPhysics::Reflect(TypeBuilder<ShurikenPhysics>& t) {
    t.field("wallHitSound", &ShurikenPhysics::wallHitSound);
}

void ShurikenPhysics::onCollisionContact(const platform::Collision& collision) {
    if (!collision.collider || !collision.sceneObject().CompareTag(Constants::Tags::Wall)) return;
    ++GameReport::Counters().wallHits;

    GameManager* gm = gameManager.get();
    if (gm && collision.contactCount > 0) {
        // Needs at least one contact, because GetContact(0) is read below.
        if (platform::ParticleSystem* smoke = gm->smokePfx.Next().get()) {
            const platform::ContactPoint& contact = collision.GetContact(0);
            const float len = glm::length(contact.normal);
            // Turns the effect's +Y axis onto the normal; a zero-length normal would divide by
            // zero, so it keeps the identity rotation.
            const glm::quat turn = len > 0.f
                                       ? glm::quat(glm::vec3(0.f, 1.f, 0.f), contact.normal / len)
                                       : glm::quat(1.f, 0.f, 0.f, 0.f);
            smoke->transform().SetPositionAndRotation(contact.point, turn);
            // Stopped first, so a system still busy with an earlier hit starts over.
            smoke->Stop();
            smoke->Play();
        }
    }
    SoundManager::PlayOnce(wallHitSound.get());
    if (HapticFeedbackController* haptics = HapticFeedbackController::Instance()) {
        // A HapticsError ends here as a warning and does not leave the collision callback.
        try {
            haptics->MakeHapticFeedback(1);
        } catch (const HapticsError& e) {
            LogWarning(std::string("ShurikenPhysics: the wall-hit vibration failed: ") + e.what(),
                       this);
        }
    }
}
