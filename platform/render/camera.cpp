/*
 * Turns scene components into what drawing needs: a camera into a CameraView, a light into a
 * Lighting value, and a rig into a smoothed pose. Overloads without a world argument go through
 * World::Default() and yield null, or a 720x1280 size, when there is none. UpdateRig carries its
 * smoothing state in m_velocity from call to call, and SnapToTarget clears it.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/render/camera_rig.h"
#include "platform/render/light.h"
#include "platform/render/render_system.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace platform {

// ---- Camera ----

glm::ivec2 Camera::ScreenSize(const World& world) {
    if (RenderSystem* rs = world.FindSystem<RenderSystem>()) return rs->device().FramebufferSize();
    return {720, 1280};
}

glm::ivec2 Camera::ScreenSize() {
    const World* w = World::Default();
    return w ? ScreenSize(*w) : glm::ivec2(720, 1280);
}

CameraView Camera::DefaultView(const World& world) {
    CameraView v;
    v.viewportSize = ScreenSize(world);
    return v;
}

CameraView Camera::DefaultView() {
    CameraView v;
    v.viewportSize = ScreenSize();
    return v;
}

CameraView Camera::View() const {
    CameraView v;
    v.position = transform().position();
    v.rotation = transform().rotation();
    v.fieldOfView = fieldOfView;
    v.nearClip = nearClip;
    v.farClip = farClip;
    v.orthographic = orthographic;
    v.orthographicSize = orthographicSize;
    v.backgroundColor = backgroundColor;
    const World* w = sceneObject().world();
    // A camera that belongs to no world still gets a viewport size, taken from the default world
    // or the fixed fallback.
    v.viewportSize = w ? ScreenSize(*w) : ScreenSize();
    return v;
}

Camera* Camera::main() {
    const World* w = World::Default();
    return w ? main(*w) : nullptr;
}

// Makes one pass over the live cameras. A tagged camera in the active scene ends the search at
// once; the other candidates are only remembered, because a better one may follow. They rank as
// first in the active scene, then first tagged anywhere, then first of all.
Camera* Camera::main(const World& world) {
    const Scene* active = world.activeScene();
    Camera* firstActive = nullptr;
    Camera* firstAny = nullptr;
    Camera* taggedAny = nullptr;
    for (Camera* cam : world.Live<Camera>()) {
        const bool tagged = cam->sceneObject().CompareTag("MainCamera");
        if (cam->sceneObject().scene() == active) {
            if (tagged) return cam;
            if (!firstActive) firstActive = cam;
        }
        if (!firstAny) firstAny = cam;
        if (tagged && !taggedAny) taggedAny = cam;
    }
    if (firstActive) return firstActive;
    return taggedAny ? taggedAny : firstAny;
}

void Camera::onValuesEdited() {
    const std::string owner = sceneObject().name();
    // The range tests are written negated so that NaN, which fails every comparison, also enters
    // the branch.
    if (!(fieldOfView >= 1.f && fieldOfView <= 179.f)) {
        LogWarn("render: Camera on \"" + owner + "\": fieldOfView out of 1..179, clamped");
        // std::clamp cannot repair NaN, so non-finite values become 60 while finite ones go to the
        // nearest limit: 200 becomes 179.
        fieldOfView = std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 1.f, 179.f) : 60.f;
    }
    if (!(nearClip > 0.f)) {
        LogWarn("render: Camera on \"" + owner + "\": nearClip must be positive, set to 0.01");
        nearClip = 0.01f;
    }
    // Must run after the near clip is repaired, since the new far value builds on it: near 0 and
    // far 0 end as 0.01 and 1000.01.
    if (!(farClip > nearClip)) {
        LogWarn("render: Camera on \"" + owner + "\": farClip must exceed nearClip");
        farClip = nearClip + 1000.f;
    }
    if (!(orthographicSize > 0.f)) orthographicSize = 5.f;
}

// ---- CameraRig ----

glm::vec3 SmoothDampTowards(glm::vec3 current, glm::vec3 target, glm::vec3& velocity,
                            float smoothTime, float dt) {
    // Handles zero before the division below, and drops the velocity so that smoothing enabled
    // later starts from rest.
    if (smoothTime <= 0.f) {
        velocity = glm::vec3(0.f);
        return target;
    }
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    const float x = omega * dt;
    // Rational approximation of exp(-x) that stays between 0 and 1 for any x >= 0, so a long frame
    // does not make the motion unstable. With smoothTime 0.5 and dt 0.25, omega is 4, x is 1 and e
    // is about 0.368; starting at rest 10 units away, the result is about 7.37 units away. With dt
    // 0 position and velocity stay as they were.
    const float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const glm::vec3 change = current - target;
    const glm::vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    glm::vec3 out = target + (change + temp) * e;
    // A positive dot product means the step went past the target along the direction of approach,
    // so it is stopped there with no leftover speed.
    if (glm::dot(target - current, out - target) > 0.f) {
        out = target;
        velocity = glm::vec3(0.f);
    }
    return out;
}

CameraRig* CameraRig::Live() {
    const World* w = World::Default();
    return w ? Live(*w) : nullptr;
}

CameraRig* CameraRig::Live(const World& world) {
    CameraRig* best = nullptr;
    for (CameraRig* rig : world.Live<CameraRig>())
        if (!best || rig->priority > best->priority) best = rig;
    return best;
}

void CameraRig::UpdateRig(float dt) {
    Transform& t = transform();
    if (SceneObject* target = follow.get()) {
        const glm::vec3 desired = target->transform().position() + followOffset;
        t.SetPosition(SmoothDampTowards(t.position(), desired, m_velocity, smoothTime, dt));
    }
    // Runs after the move so that the rotation is computed from this frame's position.
    if (SceneObject* look = lookAt.get()) {
        const glm::vec3 p = look->transform().position();
        // Within this distance there is no usable direction, so the rig keeps its previous
        // rotation.
        if (glm::length(p - t.position()) > 1e-5f) t.LookAt(p);
    }
}

void CameraRig::SnapToTarget() {
    // Without this, the next UpdateRig would carry on with the speed from before the jump and
    // drift off the target.
    m_velocity = glm::vec3(0.f);
    if (SceneObject* target = follow.get())
        transform().SetPosition(target->transform().position() + followOffset);
    if (SceneObject* look = lookAt.get()) transform().LookAt(look->transform().position());
}

// ---- Light ----

Lighting Light::ToLighting() const {
    Lighting l;
    // The light shines along its forward axis, so the direction towards it is the opposite.
    l.directionToLight = -transform().forward();
    // Intensity is folded into the colour, so channels may exceed 1; ambient is passed on
    // unscaled.
    l.lightColor = Color(color.r * intensity, color.g * intensity, color.b * intensity, 1.f);
    l.ambient = ambient;
    return l;
}

Light* Light::Live() {
    const World* w = World::Default();
    return w ? Live(*w) : nullptr;
}

Light* Light::Live(const World& world) {
    return world.Live<Light>().first();
}

}  // namespace platform
