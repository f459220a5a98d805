#pragma once
// Registers the haptics module "Kestrel.Haptics". Idempotent.
void RegisterHapticsModule();
