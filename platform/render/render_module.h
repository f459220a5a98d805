#pragma once
// Registers the render components the material asset and the texture asset ("Platform.Render"). Idempotent.
namespace platform {
void RegisterRenderModule();
}
