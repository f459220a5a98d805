#pragma once
// Light: a directional light along its SceneObject's forward axis, plus the scene's
// ambient term. The first live light of the loaded scenes lights the frame; without one
// the renderer's default lighting is used.
#include "platform/math/color.h"
#include "platform/render/graphics_device.h"
#include "platform/scene/game_component.h"

namespace platform {

class World;

class Light : public GameComponent {
    KESTREL_CLASS(Light, GameComponent)
public:
    static void Reflect(TypeBuilder<Light>& t) {
        t.field("color", &Light::color);
        t.field("intensity", &Light::intensity);
        t.field("ambient", &Light::ambient);
    }

    Color color{1.f, 0.97f, 0.92f, 1.f};
    float intensity = 1.f;  // multiplies the colour
    Color ambient{0.38f, 0.4f, 0.46f, 1.f};

    // This light as frame lighting (direction towards the light = minus forward).
    [[nodiscard]] Lighting ToLighting() const;
    // The first live light of `world` (the default world without an argument), or null.
    [[nodiscard]] static Light* Live(const World& world);
    [[nodiscard]] static Light* Live();
};

}  // namespace platform
