// Renders a small lit scene of the procedural primitives (fruit pieces, a half-filled juice
// glass, a pipe, a particle burst and a UI panel) to a PNG: render_demo out.png
// Runs without a display through SDL's offscreen driver (SDL_VIDEODRIVER=offscreen).
#include <cmath>
#include <cstdio>
#include "tools/tool_args.h"
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/render/camera_view.h"
#include "platform/render/font.h"
#include "platform/render/gl_device.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_primitives.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"
#include "platform/render/window.h"

using namespace platform;

namespace {

// The product applies right to left: scale first, then rotation, then translation, so a mesh is
// resized and turned about its own origin and p is its final position, untouched by s. Swapping
// the factors would scale or swing the position too. Angles are given in degrees.
glm::mat4 Trs(glm::vec3 p, glm::vec3 eulerDeg = glm::vec3(0.f), glm::vec3 s = glm::vec3(1.f)) {
    const glm::quat q(glm::radians(eulerDeg));
    return glm::translate(glm::mat4(1.f), p) * glm::mat4_cast(q) * glm::scale(glm::mat4(1.f), s);
}

// Each call makes its own Material, so colouring one leaves the others alone.
Material LitMaterial(Color c) {
    Material m(Shader::Lit());
    m.SetColor("_Color", c);
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    ToolArgs args;
    // Any result of 0 or more is an exit code (0 after the help text, 2 for a bad argument); -1
    // means go on. No flags are known here and one positional argument is accepted.
    if (const int code = ParseToolArgs(argc, argv,
                                       "Usage: render_demo [FILE]\n"
                                       "Draws the mesh primitives and materials of the renderer with no scene and\n"
                                       "writes one frame as a PNG to FILE (default: render_demo.png). Needs a display\n"
                                       "or SDL_VIDEODRIVER=offscreen.\n",
                                       {}, 1, args);
        code >= 0)
        return code;
    const std::string out = args.At(0, "render_demo.png");
    WindowSettings ws;
    ws.vsync = 0;
    auto window = Window::Create(ws);
    if (!window) return 1;
    auto device = CreateGlDevice(*window);
    if (!device) return 1;
    std::printf("render_demo: %s on %s\n", device->Description().c_str(),
                window->VideoDriver().c_str());
    // Locals are destroyed in reverse order, so the renderer goes before the device, and the
    // device before the window it was created on. Keep the declarations in this order.
    Renderer renderer(*device);

    Mesh ground(MakePlane({14.f, 20.f}), "ground");
    Mesh sphere(MakeSphere(0.5f), "sphere");
    Mesh box(MakeBox(), "box");
    Mesh capsule(MakeCapsule(0.35f, 1.4f), "capsule");
    Mesh cylinder(MakeCylinder(0.5f, 1.f), "cylinder");
    Mesh half(MakeHemisphere(0.5f), "half");
    Mesh quarter(MakeSphereWedge(0.5f, 0.f, 90.f), "quarter");
    Mesh pipeMesh(MakeCylinder(0.18f, 4.f, 24), "pipe");

    Material groundMat = LitMaterial({0.72f, 0.64f, 0.52f});
    Material orangeSkin = LitMaterial({1.f, 0.55f, 0.08f});
    Material orangeFlesh = LitMaterial({1.f, 0.78f, 0.35f});
    Material melonSkin = LitMaterial({0.2f, 0.62f, 0.2f});
    Material melonFlesh = LitMaterial({0.95f, 0.25f, 0.3f});
    Material red = LitMaterial({0.85f, 0.18f, 0.2f});
    Material blue = LitMaterial({0.25f, 0.45f, 0.9f});
    Material grey = LitMaterial({0.7f, 0.72f, 0.76f});

    // Juice glass: five rows of orange then five of red, filled to 0.45 of the height.
    auto fillMap = std::make_shared<Texture2D>(1, 10, FilterMode::Point, WrapMode::Clamp);
    for (int r = 0; r < 10; ++r)
        fillMap->SetPixel(0, r, r < 5 ? Color(1.f, 0.6f, 0.1f) : Color(0.9f, 0.15f, 0.25f));
    // Comes after the last SetPixel, so that all ten rows are in place when the pixels are handed
    // over.
    fillMap->Upload();
    Material juice(Shader::JuiceGlass());
    MaterialPropertyBlock juiceBlock;
    juiceBlock.SetTexture("_FillMap", fillMap);
    // Works out to 0.63.
    juiceBlock.SetFloat("_FillAmount", 0.9f * 7.f / 10.f);
    juiceBlock.SetColor("_BackFaceColor", {1.f, 0.35f, 0.3f});
    Material glassShell(Shader::Unlit());
    glassShell.SetColor("_Color", {0.8f, 0.9f, 1.f, 0.18f});
    glassShell.state.blend = BlendMode::Alpha;
    // The shell is nearly transparent; if it wrote depth, anything drawn later behind it would
    // fail the depth test and vanish instead of showing through.
    glassShell.state.depthWrite = false;

    // Pipe: a column of 20 rows, a few coloured, scrolled.
    auto pipeColors = std::make_shared<Texture2D>(1, 20, FilterMode::Point, WrapMode::Clamp);
    pipeColors->Fill(Color::Black());
    // Rows 2 and 3 become cyan, rows 9, 10, 11 and 16 orange; the other rows keep the black of
    // Fill, which therefore has to run first.
    for (int r : {2, 3, 9, 10, 11, 16})
        pipeColors->SetPixel(0, r, r < 5 ? Color(0.f, 1.f, 1.f) : Color(1.f, 0.5f, 0.f));
    pipeColors->Upload();
    Material pipe(Shader::Pipe());
    MaterialPropertyBlock pipeBlock;
    pipeBlock.SetTexture("_PipeColors", pipeColors);
    pipeBlock.SetFloat("_Offset", 12.35f);

    // Per-renderer override: the second box is the red material tinted by a block.
    MaterialPropertyBlock tint;
    // The sphere and the second box share the red material. Only the draw that is passed this
    // block gets the yellow, so the sphere stays red.
    tint.SetColor("_Color", {0.95f, 0.8f, 0.2f});

    Material particleMat(Shader::Particle());
    std::vector<Particle> burst;
    for (int i = 0; i < 60; ++i) {
        // A spiral: the angle advances by a fixed step while the square root makes the radius grow
        // quickly at first and slowly later, leaving more particles for the roomier outer part.
        // For i = 15, sqrt(0.25) = 0.5 and r = 0.7; r starts at 0.25 and stays below 1.15.
        const float a = i * 2.399963f, r = 0.25f + 0.9f * std::sqrt(i / 60.f);
        // The burst is centred on (1.8, 3.1) and flattened to 0.8 in y. The modulo terms vary the
        // particles without a random source, so runs agree: the second value cycles through 0.14,
        // 0.20 and 0.26, the hue through 0.02 to 0.10 in steps of 0.02.
        burst.push_back({{1.8f + r * std::cos(a), 3.1f + r * std::sin(a) * 0.8f,
                          1.f + 0.2f * std::sin(i * 1.7f)},
                         0.14f + 0.06f * (i % 3),
                         Color::HSVToRGB(0.02f + 0.1f * (i % 5) / 5.f, 0.9f, 1.f, 0.9f)});
    }

    auto font = Font::LoadDefault(false);
    auto bold = Font::LoadDefault(true);

    // The meshes, materials and blocks added below are locals of main declared before the list, so
    // they outlive it and are still there when Render reads it.
    DrawList list;
    list.AddMesh(ground, 0, groundMat, nullptr, Trs({0.f, 0.f, 3.f}));
    list.AddMesh(sphere, 0, red, nullptr, Trs({-1.8f, 0.5f, 0.5f}));
    list.AddMesh(box, 0, blue, nullptr, Trs({0.f, 0.5f, 0.8f}, {0.f, 30.f, 0.f}));
    // Scaled to 0.7 and centred at 1.35, a unit box spans 1.0 to 1.7 in y, so it rests on the top
    // of the blue one.
    list.AddMesh(box, 0, red, &tint, Trs({0.f, 1.35f, 0.8f}, {0.f, -15.f, 0.f}, glm::vec3(0.7f)));
    list.AddMesh(capsule, 0, grey, nullptr, Trs({1.8f, 0.7f, 0.5f}, {0.f, 0.f, 20.f}));
    // Both arrays list skin before flesh. The order decides which part of the piece gets which
    // material, so keep it the same for every fruit.
    const Material* orange[] = {&orangeSkin, &orangeFlesh};
    const Material* melon[] = {&melonSkin, &melonFlesh};
    // Two orange halves: one cut face up towards the camera, one dome up.
    list.AddRenderer(half, orange, {},
                     Trs({-1.75f, 0.5f, -1.3f}, {115.f, 0.f, 0.f}, glm::vec3(1.1f)));
    list.AddRenderer(half, orange, {}, Trs({-0.6f, 0.f, -1.5f}, {0.f, 0.f, 0.f}, glm::vec3(1.1f)));
    // Two melon quarters, both cut faces turned towards the camera.
    list.AddRenderer(quarter, melon, {},
                     Trs({0.7f, 0.f, -1.4f}, {0.f, -45.f, 0.f}, glm::vec3(1.3f)));
    list.AddRenderer(quarter, melon, {},
                     Trs({1.8f, 0.f, -1.1f}, {0.f, -20.f, 0.f}, glm::vec3(1.3f)));
    list.AddMesh(cylinder, 0, juice, &juiceBlock,
                 Trs({-1.3f, 2.4f, 2.2f}, {0.f, 0.f, 0.f}, {1.f, 1.6f, 1.f}));
    // Same centre as the juice but slightly larger (1.06 against 1 across, 1.65 against 1.6 in
    // height), so the two surfaces don't coincide and flicker. It is added after the juice it has
    // to blend over.
    list.AddMesh(cylinder, 0, glassShell, nullptr,
                 Trs({-1.3f, 2.4f, 2.2f}, {0.f, 0.f, 0.f}, {1.06f, 1.65f, 1.06f}));
    list.AddMesh(pipeMesh, 0, pipe, &pipeBlock, Trs({0.9f, 2.3f, 2.6f}, {0.f, 0.f, 70.f}));
    list.AddParticles(burst, particleMat);

    // UI panel: rounded backdrop with a shadow, a title in bold, a line of regular text.
    const glm::ivec2 fb = device->FramebufferSize();
    // UI coordinates are pixels with y growing upwards, so the panel hangs 60 below the top edge,
    // is 190 high and leaves 60 free on either side.
    const glm::vec2 panelMin(60.f, fb.y - 250.f), panelMax(fb.x - 60.f, fb.y - 60.f);
    // The shadow is the panel's own rectangle moved 8 right and 8 down. It is added first so that
    // the panel covers all but its edge.
    list.AddUiQuad({panelMin + glm::vec2(8.f, -8.f),
                    panelMax + glm::vec2(8.f, -8.f),
                    {0, 0},
                    {1, 1},
                    {0, 0, 0, 0.35f},
                    nullptr,
                    28.f});
    list.AddUiQuad({panelMin, panelMax, {0, 0}, {1, 1}, {1.f, 0.97f, 0.9f, 0.95f}, nullptr, 28.f});
    std::vector<UiQuad> text;
    // Text needs both fonts; if either is null, the list stays empty and the frame is drawn
    // without words.
    if (bold && font) {
        const std::string title = "Shuriken Chef";
        // The width is measured first because the quads start at a left edge: a title 400 wide in
        // a frame of 1280 starts at 440.
        const float w = bold->Measure(title, 64.f).x;
        bold->AppendGlyphQuads(title, {(fb.x - w) * 0.5f, panelMax.y - 90.f}, 64.f,
                               {0.85f, 0.3f, 0.1f}, text);
        const std::string line = "Slice fruit, fill the glass!";
        const float w2 = font->Measure(line, 36.f).x;
        font->AppendGlyphQuads(line, {(fb.x - w2) * 0.5f, panelMax.y - 150.f}, 36.f,
                               {0.2f, 0.2f, 0.25f}, text);
    }
    list.AddUiQuads(text);
    // A slider-like bar at the bottom.
    list.AddUiQuad({{80.f, 80.f},
                    {fb.x - 80.f, 120.f},
                    {0, 0},
                    {1, 1},
                    {0.15f, 0.15f, 0.2f, 0.8f},
                    nullptr,
                    20.f});
    // The fill sits 4 inside the bar on each side, and its radius of 16 is the bar's 20 less that
    // inset, which keeps the corners parallel. It covers 60% of the inner width: at 1280 wide,
    // 1112 * 0.6 = 667.2, ending at x = 751.2.
    list.AddUiQuad({{84.f, 84.f},
                    {84.f + (fb.x - 168.f) * 0.6f, 116.f},
                    {0, 0},
                    {1, 1},
                    {0.3f, 0.85f, 0.4f, 1.f},
                    nullptr,
                    16.f});

    CameraView cam;
    cam.position = {0.f, 4.6f, -8.5f};
    cam.fieldOfView = 55.f;
    // LookAt is given only the target, so the position has to be set before it.
    cam.LookAt({0.f, 1.3f, 1.f});
    cam.backgroundColor = {0.55f, 0.75f, 0.95f};

    renderer.Render(list, cam);
    // Saved before Present, since a GL back buffer has undefined contents after a swap. The result
    // is checked afterwards, and a failed save ends with exit code 1.
    const bool ok = renderer.SaveScreenshot(out);
    window->Present();
    if (!ok) return 1;
    std::printf("render_demo: wrote %s (%dx%d)\n", out.c_str(), fb.x, fb.y);
    return 0;
}
