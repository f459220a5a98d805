#pragma once
// SlicePfxController: the root of a pooled fruit effect (slice flash, shred burst, blender
// drip). Callers place it, recolour it to the fruit's juice (Init), optionally aim it along
// the cut (ApplyDirection), and restart it (Play). A pooled instance may still be playing
// when it is handed out again; Play clears its old particles first.
#include <vector>

#include <glm/vec3.hpp>

#include "framework/core/engine.h"
#include "platform/particles/particle_system.h"

class SlicePfxController : public GameComponent {
    KESTREL_CLASS(SlicePfxController, GameComponent)
public:
    static void Reflect(TypeBuilder<SlicePfxController>& t);

    // Sets the start colour of every system of colorPfxes to `gradient` (copied whole).
    void Init(const platform::ParticleColor& gradient);
    // Turns every transform of directionPfxes so that its up axis points along `direction`
    // (any length; a zero vector leaves them as they are).
    void ApplyDirection(const glm::vec3& direction);
    // Stops mainPfx with its children, clearing every live particle, and plays it afresh.
    void Play();

    Ref<platform::ParticleSystem> mainPfx;
    std::vector<Ref<platform::ParticleSystem>> colorPfxes;
    std::vector<Ref<Transform>> directionPfxes;
};
