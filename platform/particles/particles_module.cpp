/*
 * Registers ParticleSystem under a named module; the IsDefined check makes a repeated call return
 * without defining it again.
 */
#include "platform/particles/particles_module.h"

#include "platform/particles/particle_system.h"
#include "platform/reflect/module.h"

namespace platform {

void RegisterParticlesModule() {
    if (ModuleRegistry::IsDefined("Platform.Particles")) return;
    ModuleRegistry::Define("Platform.Particles", {"Platform.Core"}).Add<ParticleSystem>();
}

}  // namespace platform
