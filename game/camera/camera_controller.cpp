/*
 * Keeps the camera at a fixed offset from a target and shakes it on request. onStarted measures
 * the offset once, so the placement at that moment sets the framing, and onLateFrame eases towards
 * target plus offset with a velocity carried from frame to frame.
 */
#include "game/camera/camera_controller.h"

#include "game/core/required_references.h"
#include "game/core/smooth_damp.h"
#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween_system.h"

void CameraController::Reflect(TypeBuilder<CameraController>& t) {
    t.field("cam", &CameraController::cam);
    t.field("targetTransform", &CameraController::targetTransform);
    t.field("mainCam", &CameraController::mainCam);
    t.field("smoothTime", &CameraController::smoothTime);
    t.field("shakeDuration", &CameraController::shakeDuration);
    t.field("shakeStrength", &CameraController::shakeStrength);
    t.method("ShakeCamera", &CameraController::ShakeCamera);
}

void CameraController::onStarted() {
    m_follow =
        CheckRequiredReferences(*this, {{"targetTransform", static_cast<bool>(targetTransform)}},
                                "the camera does not follow");
    // Measured only when the reference check passed, since the target is dereferenced here.
    if (m_follow) offSet = transform().position() - targetTransform->position();
}

void CameraController::onLateFrame() {
    const Transform* target = targetTransform.get();
    if (!m_follow || !target) return;
    Transform& own = transform();
    const glm::vec3 desired = target->position() + offSet;
    own.SetPosition(SmoothDamp(own.position(), desired, velocity, smoothTime, kNoSpeedLimit,
                               world().clock().deltaTime()));
}

void CameraController::ShakeCamera(float strength) {
    if (shakeTweener.IsActive()) shakeTweener.Complete();
    // A negative strength asks for the configured shakeStrength, while 0 is passed on as it is.
    if (strength < 0.f) strength = shakeStrength;
    shakeTweener = platform::DOShakePosition(platform::Tweens(world()), transform(), shakeDuration, strength, 10, 90.f,
                                             false, true);
}
