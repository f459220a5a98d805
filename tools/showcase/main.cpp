// Renders the showcase scene (tests/platform/showcase/content) through the render system
// and writes a PNG of its screenshot frame:   showcase [out.png]
// Needs a GL context: a display (X11, Xvfb) or SDL_VIDEODRIVER=offscreen (EGL, no display).
#include <cstdio>
#include <memory>
#include <string>

#include "platform/app/platform_modules.h"
#include "platform/content/asset_database.h"
#include "platform/content/scene_loader.h"
#include "platform/render/gl_device.h"
#include "platform/render/render_system.h"
#include "platform/render/window.h"
#include "platform/scene/world.h"
#include "tests/platform/showcase/showcase_scene.h"
#include "tools/tool_args.h"

using namespace platform;

int main(int argc, char** argv) {
    ToolArgs args;
    if (const int code = ParseToolArgs(argc, argv,
                                       "Usage: showcase [FILE]\n"
                                       "Loads the showcase scene of the tests (meshes, materials, particles, the juice\n"
                                       "glass, the interface) and writes its frame as a PNG to FILE (default:\n"
                                       "showcase.png). Needs a display or SDL_VIDEODRIVER=offscreen.\n",
                                       {}, 1, args);
        code >= 0)
        return code;
    const std::string out = args.At(0, "showcase.png");
    // Done before the world and the scene loader exist, so the modules are registered by the time
    // scene content is read.
    RegisterPlatformModules();

    WindowSettings ws;
    ws.width = showcase::kWidth;
    ws.height = showcase::kHeight;
    ws.vsync = 0;
    ws.title = "Shuriken Chef showcase";
    auto window = Window::Create(ws);
    if (!window) return 1;  // the reason is logged
    auto device = CreateGlDevice(*window);
    if (!device) return 1;
    const glm::ivec2 size = window->DrawableSize();
    std::printf("showcase: %s on %s, %dx%d\n", device->Description().c_str(),
                window->VideoDriver().c_str(), size.x, size.y);

    World world;
    AssetDatabase assets(showcase::ContentDir());
    assets.AttachTo(world);
    {
        // This scope ends the render system and then the loader while the world, the assets and
        // the window they were given still exist.
        SceneLoader loader(world, assets);
        // Takes over the device: the local pointer is null from here on, which is why the
        // description is printed earlier.
        RenderSystem render(world, std::move(device), window.get(), 0);
        // The fill map is applied only if the scene loaded, as || stops at the first failure.
        if (!loader.LoadScene(showcase::kSceneName) || !showcase::ApplyFillMap(world)) return 1;
        // Requested before the first frame runs, so the chosen frame cannot be missed.
        render.RequestScreenshot(out, showcase::kShotFrame);
        // The bound is inclusive, so frames 0 to kShotFrame run: a value of 3 would mean four
        // frames. The fixed step of 1/60 s keeps the scene's time independent of the speed of the
        // machine.
        for (int i = 0; i <= showcase::kShotFrame; ++i) world.RunFrame(1.0 / 60.0);
        if (!render.screenshotWritten()) return 1;
    }
    std::printf("showcase: wrote %s (frame %d)\n", out.c_str(), showcase::kShotFrame);
    return 0;
}
