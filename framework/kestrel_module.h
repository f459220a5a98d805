#pragma once
// Registers the framework module "Kestrel.Core" (classes in declaration order). Idempotent.
void RegisterKestrelCoreModule();
