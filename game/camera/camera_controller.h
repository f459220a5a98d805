#pragma once
// CameraController: the camera object trails the shuriken at the offset it had at start,
// with a critically damped follow on scaled time, and shakes briefly on request (one shake
// at a time: a new one completes the previous first).
#include <glm/vec3.hpp>

#include "game/core/dependency_behaviour.h"
#include "platform/render/camera.h"
#include "platform/render/camera_rig.h"
#include "platform/tween/tween_engine.h"

class CameraController : public ServiceDependencyBehaviour<CameraController> {
    KESTREL_CLASS(CameraController, ServiceDependencyBehaviour<CameraController>)
public:
    static void Reflect(TypeBuilder<CameraController>& t);

    [[nodiscard]] platform::CameraRig* GetCamera() const { return cam.get(); }
    // The camera that renders the game (world-to-screen conversions).
    [[nodiscard]] platform::Camera* GetActualCamera() const { return mainCam.get(); }
    [[nodiscard]] const glm::vec3& GetOffset() const { return offSet; }
    // Shakes the camera object; a negative strength uses shakeStrength.
    void ShakeCamera(float strength);

    Ref<platform::CameraRig> cam;
    Ref<Transform> targetTransform;  // the shuriken
    Ref<platform::Camera> mainCam;
    float smoothTime = 0.3f;     // seconds
    float shakeDuration = 0.2f;  // seconds
    float shakeStrength = 0.3f;  // world units

protected:
    glm::vec3 velocity{0.f};
    glm::vec3 offSet{0.f};
    platform::TweenHandle shakeTweener;
};
