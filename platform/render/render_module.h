#pragma once
// Registers the render components and the material asset ("Platform.Render"). Idempotent.
namespace platform {
void RegisterRenderModule();
}
