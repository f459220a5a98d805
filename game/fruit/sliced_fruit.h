#pragma once
// SlicedFruit: one cut piece of a fruit, on its way to the blender. Added to each piece of
// the chosen cut group at the moment of the cut (see Cuttable). A piece falls as a free
// body; a trigger tagged "Shredder" makes it kinematic and carries it; touching a trigger
// tagged "Despawner" shreds it: SliceBlended is raised (money, blender, juice glass), the
// piece shrinks away over `shredDur` and bursts in its colour half-way through.
#include <glm/vec2.hpp>

#include "framework/core/engine.h"
#include "platform/particles/particle_color.h"

namespace platform {
class Collider;
class RigidBody;
}  // namespace platform

class SlicedFruit : public GameComponent {
    KESTREL_CLASS(SlicedFruit, GameComponent)
public:
    static void Reflect(TypeBuilder<SlicedFruit>& t);

    // A random amount in [x, y] of monetaryValuePerSliceMinMax (the payout draws its own).
    [[nodiscard]] float GetRandomMonetaryValue() const;
    // Raises SliceBlended, then shrinks the piece away with a burst; started by the piece
    // itself when it touches the intake.
    FrameTask Shred();

    void onCreated() override;
    void onFrame() override;
    void onTriggerContact(platform::Collider& other) override;

    platform::ParticleColor sliceParticleColor;   // copied from the fruit at the cut
    glm::vec2 monetaryValuePerSliceMinMax{0.f};   // money range, copied from the fruit
    int fillByAmount = 0;                         // juice-glass segments, drawn at the cut
    float shredDur = 0.4f;                        // seconds of the shrink (not stored)
    Ref<platform::RigidBody> rb;                  // the piece's own body
    Ref<platform::Collider> col;                  // the piece's own collider

private:
    bool m_shredding = false;
};
