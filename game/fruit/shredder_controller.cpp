/*
 * Drives the shredder with three endless tweens created once in onCreated: one rotation per blade
 * and one bob of the holder. UpdateShredderShake never creates tweens; it retargets the running
 * ones through their stored handles, so it depends on onCreated having built them.
 */
#include "game/fruit/shredder_controller.h"

#include "framework/core/log.h"
#include "platform/tween/animation_curve_field.h"
#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween_system.h"

void ShredderController::Reflect(TypeBuilder<ShredderController>& t) {
    t.field("shredderHolder", &ShredderController::shredderHolder);
    t.field("leftShredder", &ShredderController::leftShredder);
    t.field("rightShredder", &ShredderController::rightShredder);
    t.field("rotationsPerSecond", &ShredderController::rotationsPerSecond);
    t.field("defaultRotationAngle", &ShredderController::defaultRotationAngle);
    t.field("workRotationAngle", &ShredderController::workRotationAngle);
    t.field("shakeDur", &ShredderController::shakeDur);
    t.field("shakeAmp", &ShredderController::shakeAmp);
    t.field("shakeWorkMult", &ShredderController::shakeWorkMult);
    t.field("shakeEaseCurve", &ShredderController::shakeEaseCurve);
}

glm::vec3 ShredderController::GetRotation(const Transform& from, float withRot) {
    return from.eulerAngles() + glm::vec3(0.f, 0.f, withRot);
}

void ShredderController::onCreated() {
    if (!shredderHolder || !leftShredder || !rightShredder) {
        LogError("ShredderController: shredderHolder, leftShredder and rightShredder must all be set; the shredder "
                 "stands still",
                 &sceneObject());
        return;
    }
    platform::TweenEngine& tweens = platform::Tweens(world());
    // The bob's fixed base, taken before the tween moves the holder. Later changes of height are
    // measured from it and not from the current position, so repeated switches do not make the
    // shredder drift.
    shredderStartPos = shredderHolder->localPosition();
    // Seconds per loop: 2 rotations per second give 0.5 s. The rate must not be zero, or the loop
    // has no finite length.
    const float loop = 1.f / rotationsPerSecond;
    // FullAngle keeps a whole 360-degree turn from collapsing to no movement, and Incremental
    // starts each loop where the last one ended, so the blade does not jump back.
    leftRotTweener = platform::DORotate(tweens, *leftShredder, GetRotation(*leftShredder, -defaultRotationAngle), loop,
                                        platform::RotateMode::FullAngle)
                         .SetLoops(-1, platform::LoopType::Incremental)
                         .SetEase(platform::Ease::Linear);
    rightRotTweener = platform::DORotate(tweens, *rightShredder, GetRotation(*rightShredder, defaultRotationAngle),
                                         loop, platform::RotateMode::FullAngle)
                          .SetLoops(-1, platform::LoopType::Incremental)
                          .SetEase(platform::Ease::Linear);
    shakeTweener = platform::DOLocalMove(tweens, *shredderHolder, shredderStartPos + glm::vec3(0, 1, 0) * shakeAmp,
                                         shakeDur, false)
                       .SetLoops(-1, platform::LoopType::Restart);
    // An empty curve leaves the tween's default ease in place.
    if (!shakeEaseCurve.empty()) shakeTweener.SetEase(shakeEaseCurve);
    // Comes last because it changes the end values of all three tweens.
    UpdateShredderShake(true);
}

void ShredderController::UpdateShredderShake(bool isWorking) {
    if (!leftShredder || !rightShredder) return;
    const float amp = isWorking ? shakeAmp * shakeWorkMult : shakeAmp;
    // With the default values the working height is 0.25 * 2 = 0.5 units above the base.
    shakeTweener.ChangeEndValue(shredderStartPos + glm::vec3(0, 1, 0) * amp);
    // Start and end are both taken from the blade's present angle, so it carries on from where it
    // stands and the loop spans exactly the chosen angle. For blades at z = 30 and an angle of
    // 210, the left one ends at -180 and the right one at 240. The loop time is unchanged, so the
    // angle alone sets the speed.
    leftRotTweener.ChangeStartValue(leftShredder->eulerAngles());
    rightRotTweener.ChangeStartValue(rightShredder->eulerAngles());
    const float angle = isWorking ? workRotationAngle : defaultRotationAngle;
    leftRotTweener.ChangeEndValue(GetRotation(*leftShredder, -angle));
    rightRotTweener.ChangeEndValue(GetRotation(*rightShredder, angle));
}
