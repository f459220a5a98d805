#include "game/camera/camera_controller.h"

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

void CameraController::ShakeCamera(float strength) {
    if (shakeTweener.IsActive()) shakeTweener.Complete();
    if (strength < 0.f) strength = shakeStrength;
    shakeTweener = platform::DOShakePosition(platform::Tweens(world()), transform(), shakeDuration, strength, 10, 90.f,
                                             false, true);
}
