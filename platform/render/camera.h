#pragma once
// Camera: a perspective (or orthographic) camera component; its view is its SceneObject's
// pose. Camera::main() is the camera the game is seen through: in the active scene, the
// first active camera tagged "MainCamera", else its first active camera; when the active
// scene has none, the same rule over every loaded scene. Screen points are pixels with
// the origin at the bottom-left; their z is the distance in front of the camera.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/math/color.h"
#include "platform/render/camera_view.h"
#include "platform/scene/game_component.h"

namespace platform {

class World;

class Camera : public GameComponent {
    KESTREL_CLASS(Camera, GameComponent)
public:
    static void Reflect(TypeBuilder<Camera>& t) {
        t.field("fieldOfView", &Camera::fieldOfView);
        t.field("nearClip", &Camera::nearClip);
        t.field("farClip", &Camera::farClip);
        t.field("orthographic", &Camera::orthographic);
        t.field("orthographicSize", &Camera::orthographicSize);
        t.field("backgroundColor", &Camera::backgroundColor);
        t.field("followRig", &Camera::followRig);
    }

    float fieldOfView = 60.f;  // vertical, degrees
    float nearClip = 0.3f;     // world units
    float farClip = 1000.f;    // world units
    bool orthographic = false;
    float orthographicSize = 5.f;  // half the view height, world units
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.f};
    // When set, the main camera takes the pose (and field of view) of the live CameraRig of
    // highest priority each frame before drawing.
    bool followRig = true;

    // The main camera of `world`, or null when no camera is active. Without an argument:
    // of the default world (World::Default()); components pass world().
    [[nodiscard]] static Camera* main(const World& world);
    [[nodiscard]] static Camera* main();
    // A camera at the world origin, unrotated, with the default settings above, sized to
    // the screen: what is drawn through when no camera exists.
    [[nodiscard]] static CameraView DefaultView(const World& world);
    [[nodiscard]] static CameraView DefaultView();
    // Size of the surface drawn to (the world's render system's, else 720x1280), pixels.
    [[nodiscard]] static glm::ivec2 ScreenSize(const World& world);
    [[nodiscard]] static glm::ivec2 ScreenSize();

    // This camera's view for the current pose and screen size.
    [[nodiscard]] CameraView View() const;
    [[nodiscard]] float aspect() const { return View().Aspect(); }

    [[nodiscard]] glm::vec3 WorldToScreenPoint(glm::vec3 world) const {
        return View().WorldToScreenPoint(world);
    }
    [[nodiscard]] glm::vec3 ScreenToWorldPoint(glm::vec3 screen) const {
        return View().ScreenToWorldPoint(screen);
    }
    [[nodiscard]] Ray ScreenPointToRay(glm::vec2 screen) const {
        return View().ScreenPointToRay(screen);
    }

    // Out-of-range values (field of view outside 1..179 degrees, near clip <= 0, far clip
    // not beyond near) are logged and clamped.
    void onValuesEdited() override;
};

}  // namespace platform
