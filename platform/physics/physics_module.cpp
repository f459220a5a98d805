/*
 * Registers the physics component classes as one module on top of Platform.Core, and returns early
 * when the module name is already defined, so a second call does not define it again.
 */
#include "platform/physics/physics_module.h"

#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/layer_collision_rules.h"
#include "platform/physics/rigid_body.h"
#include "platform/reflect/module.h"

namespace platform {

void RegisterPhysicsModule() {
    if (ModuleRegistry::IsDefined("Platform.Physics")) return;
    ModuleRegistry::Define("Platform.Physics", {"Platform.Core"})
        .Add<RigidBody, Collider, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, Joint, CharacterJoint,
             HingeJoint, LayerCollisionRules>();
}

}  // namespace platform
