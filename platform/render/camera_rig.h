#pragma once
// CameraRig: a virtual camera. It holds a pose (its SceneObject's transform) that the main
// camera copies each frame (see Camera::followRig); it can follow a target at an offset
// with a critically damped smoothing, and keep looking at a target. Among live rigs the
// highest `priority` wins (the first one on ties).
#include <glm/vec3.hpp>

#include "platform/scene/game_component.h"
#include "platform/scene/scene_object.h"

namespace platform {

class CameraRig : public GameComponent {
    KESTREL_CLASS(CameraRig, GameComponent)
public:
    static void Reflect(TypeBuilder<CameraRig>& t) {
        t.field("follow", &CameraRig::follow);
        t.field("followOffset", &CameraRig::followOffset);
        t.field("lookAt", &CameraRig::lookAt);
        t.field("smoothTime", &CameraRig::smoothTime);
        t.field("priority", &CameraRig::priority);
        t.field("fieldOfView", &CameraRig::fieldOfView);
    }

    Ref<SceneObject> follow;                 // empty: the rig stays where it is put
    glm::vec3 followOffset{0.f, 2.f, -8.f};  // world units from the follow target
    Ref<SceneObject> lookAt;                 // empty: the rig keeps its rotation
    float smoothTime = 0.f;                  // seconds to close most of the gap; 0 snaps
    int priority = 10;
    float fieldOfView = 0.f;  // vertical degrees given to the camera; <= 0 keeps the camera's

    // The live rig of highest priority in `world` (the default world without an argument),
    // or null.
    [[nodiscard]] static CameraRig* Live(const World& world);
    [[nodiscard]] static CameraRig* Live();

    // Moves towards the follow target and turns to the look-at target, `dt` seconds of
    // scaled time; called every frame after the onLateFrame hooks by the render system.
    void UpdateRig(float dt);
    // Places the rig on its follow target at once (no smoothing).
    void SnapToTarget();

    [[nodiscard]] const glm::vec3& velocity() const { return m_velocity; }

private:
    glm::vec3 m_velocity{0.f};  // world units per second, state of the smoothing
};

// Critically damped approach of `current` to `target` in about `smoothTime` seconds; keeps
// its state in `velocity`. Never overshoots the target.
[[nodiscard]] glm::vec3 SmoothDampTowards(glm::vec3 current, glm::vec3 target, glm::vec3& velocity,
                                          float smoothTime, float dt);

}  // namespace platform
