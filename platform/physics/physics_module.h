#pragma once
// Registers the physics component classes (bodies, colliders, joints) for content loading
// as module "Platform.Physics". Safe to call more than once.
namespace platform {

void RegisterPhysicsModule();

}  // namespace platform
