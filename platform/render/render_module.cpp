/*
 * Defines the "Platform.Render" module, dependent on "Platform.Core", with the render components
 * and assets as its types; the check up front makes a second call return before it defines the
 * module again.
 */
#include "platform/render/render_module.h"

#include "platform/reflect/module.h"
#include "platform/render/camera.h"
#include "platform/render/camera_rig.h"
#include "platform/render/light.h"
#include "platform/render/material_asset.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture_asset.h"

namespace platform {

void RegisterRenderModule() {
    if (ModuleRegistry::IsDefined("Platform.Render")) return;
    ModuleRegistry::Define("Platform.Render", {"Platform.Core"})
        .Add<MeshFilter, MeshRenderer, Camera, CameraRig, Light, MaterialAsset,
             TextureAsset>();
}

}  // namespace platform
