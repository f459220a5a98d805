#pragma once
// Registers the platform's own classes (scene graph, content, start-up marker) so content
// can name them. Idempotent.
namespace platform {
inline constexpr const char* kPlatformCoreModule = "Platform.Core";
void RegisterPlatformModules();
}  // namespace platform
