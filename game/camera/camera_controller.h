#pragma once
// CameraController: the camera object trails the shuriken at the offset it had at start,
// with a critically damped follow on scaled time (it slows down with the game in slow
// motion), and shakes briefly on request (one shake at a time: a new one completes the
// previous first). The virtual camera rig `cam` rides on this object; the real camera
// `mainCam` takes the rig's pose each frame.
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
    // Shakes the camera object for shakeDuration seconds of game time with `strength`
    // world units (vibrato 10, randomness 90, fading out); a negative strength uses
    // shakeStrength. A shake still running is completed first.
    void ShakeCamera(float strength);
    [[nodiscard]] const platform::TweenHandle& ShakeTween() const { return shakeTweener; }
    [[nodiscard]] const glm::vec3& FollowVelocity() const { return velocity; }

    // Captures the offset from the target.
    void onStarted() override;
    // Follows the target (after every onFrame hook and the tweens, so after the shake).
    void onLateFrame() override;

    Ref<platform::CameraRig> cam;
    Ref<Transform> targetTransform;  // the shuriken
    Ref<platform::Camera> mainCam;
    float smoothTime = 0.3f;     // seconds
    float shakeDuration = 0.2f;  // seconds of game time
    float shakeStrength = 0.3f;  // world units

protected:
    glm::vec3 velocity{0.f};  // state of the follow, units per second
    glm::vec3 offSet{0.f};    // own position - target position at start
    platform::TweenHandle shakeTweener;
    bool m_follow = false;
};
