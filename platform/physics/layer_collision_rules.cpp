/*
 * Switches the authored layer pairs on or off in the physics world, or does nothing without one.
 */
#include "platform/physics/layer_collision_rules.h"

#include "platform/physics/physics_world.h"

namespace platform {

void LayerCollisionRules::Apply(bool on) {
    PhysicsWorld* physics = world().FindSystem<PhysicsWorld>();
    if (!physics) return;
    for (const glm::ivec2& pair : ignore) physics->IgnoreLayerCollision(pair.x, pair.y, on);
}

}  // namespace platform
