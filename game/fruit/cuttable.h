#pragma once
// Cuttable: a fruit that the shuriken can slice. A fruit template is its SceneObject (a
// rigid body, a trigger collider and this component) with a child `subObjectsParent` whose
// children are alternative cut groups; each group's children are the pieces, each with its
// own rigid body and collider, riding kinematically with the fruit until the cut.
// When a collider tagged "Cutter" enters the fruit's trigger: the camera shakes, FruitSliced
// is raised, a flash plays along the cut and one random group's pieces fly off as
// SlicedFruit bodies; at the end of that frame the pieces are detached and the fruit is
// destroyed. A fruit touching the intake ("Despawner") uncut simply vanishes.
#include <string>

#include <glm/vec2.hpp>

#include "framework/core/engine.h"
#include "platform/particles/particle_color.h"

namespace platform {
class Collider;
class RigidBody;
}  // namespace platform
class PlayerController;

class Cuttable : public GameComponent {
    KESTREL_CLASS(Cuttable, GameComponent)
public:
    static void Reflect(TypeBuilder<Cuttable>& t);

    // Cuts the fruit. `otherRigid` is the cutter's body (may be null: then it counts as at
    // rest), `player` the throw controller that owns it, or null.
    void Slice(platform::RigidBody* otherRigid, PlayerController* player);
    // Checks the layout a cut needs: a subObjectsParent with at least one cut group, and
    // in every group at least one piece, each with a RigidBody and a Collider. On failure
    // answers false and says what is wrong in `why`.
    [[nodiscard]] bool CheckLayout(std::string& why) const;

    void onStarted() override;
    void onTriggerContact(platform::Collider& other) override;

    Ref<Transform> subObjectsParent;                    // parent of the alternative cut groups
    float velocityMult = 2.f;                           // piece speed along the cut, m/s
    float rotationSpreadOnSlice = 30.f;                 // degrees, largest turn of a piece's direction
    glm::vec2 startAngularVelocity{-1.f, -3.f};         // spin about world x at start, rad/s
    glm::vec2 fillPerSlice{1.f, 1.f};                   // juice segments per piece
    glm::vec2 monetaryValuePerSliceMinMax{0.f, 0.f};    // money per piece
    platform::ParticleColor sliceParticleColor;         // flash, burst, drip and juice colour
    bool isCut = false;
};
