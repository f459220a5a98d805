#pragma once
// Registers the particle classes (module "Platform.Particles").
namespace platform {
void RegisterParticlesModule();
}
