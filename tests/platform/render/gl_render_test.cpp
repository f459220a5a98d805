// Renders through a real GL context (SDL's offscreen EGL driver in CI) and checks pixels.
// Skipped, with the reason, where no context can be made.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <stb/stb_image.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/log/log.h"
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

// Holds one pixel as ints from 0 to 255. Alpha is left out, since At copies only the first three
// of a pixel's four bytes.
struct Rgb {
    int r, g, b;
};

// The bool parameter asks for GLES when true and desktop GL when false. A test body runs once for
// either value, with its own window, device and renderer.
class GlRender : public ::testing::TestWithParam<bool> {
protected:
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so a test can use
    // window, device and renderer without null checks. The order is fixed: the device is made from
    // the window and the renderer from the device.
    void SetUp() override {
        WindowSettings s;
        s.width = 96;
        s.height = 160;
        s.vsync = 0;
        s.gles = GetParam();
        s.title = "render test";
        // Catches what is logged during SetUp, so that a message from a failed Window::Create or
        // CreateGlDevice can be given as the skip reason. It ends with SetUp, before the test body
        // runs.
        LogCapture quiet;
        window = Window::Create(s);
        if (!window)
            GTEST_SKIP() << "no GL context: "
                         << (quiet.entries().empty() ? "" : quiet.entries()[0].message);
        device = CreateGlDevice(*window);
        if (!device) GTEST_SKIP() << "GL context too old: " << quiet.entries().back().message;
        renderer = std::make_unique<Renderer>(*device);
        // Taken from the framebuffer rather than from the settings, because At turns coordinates
        // into pixel indices with this width.
        size = device->FramebufferSize();
        camera.orthographic = true;
        camera.orthographicSize = 1.f;
        // The view runs along +z from here, so a larger z is farther away: the render scale test
        // puts its far box at z 5.
        camera.position = {0.f, 0.f, -5.f};
        camera.backgroundColor = Color(0.f, 0.f, 0.f);
    }
    // Goes in the reverse order of creation, so that the renderer and the device are released
    // while the window they were built on still exists. It also runs after a skipped SetUp, where
    // resetting a null pointer does nothing.
    void TearDown() override {
        renderer.reset();
        device.reset();
        window.reset();
    }

    // Pixels are read before Present, because the back buffer's content is undefined once the
    // buffers are swapped. The list is not cleared here, so a test can change a block, a texture
    // or a setting and draw the same entries again.
    void Draw() {
        renderer->Render(list, camera);
        ASSERT_TRUE(renderer->ReadPixels(pixels, size));
        window->Present();
    }
    // Rows count from the bottom and are packed at 4 bytes per pixel: with a width of 96, At(2, 2)
    // starts at byte (2 * 96 + 2) * 4 = 776. Both coordinates must lie inside size.
    Rgb At(int x, int y) const {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size.x + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Pixel at a world point on the z = 0 plane.
    Rgb AtWorld(glm::vec3 w) const {
        // A copy takes the viewport size, so the camera passed to Render stays unchanged. The
        // casts below drop the fraction, which picks the pixel that contains the point.
        CameraView c = camera;
        c.viewportSize = size;
        const glm::vec3 s = c.WorldToScreenPoint(w);
        return At(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    // Channels are compared one by one. A tolerance of 0 demands the exact bytes; 1 leaves room
    // for rounding, as 0.5 * 255 = 127.5 may be stored as 127 or 128.
    static void ExpectNear(Rgb got, Rgb want, int tol, const char* what) {
        EXPECT_NEAR(got.r, want.r, tol) << what;
        EXPECT_NEAR(got.g, want.g, tol) << what;
        EXPECT_NEAR(got.b, want.b, tol) << what;
    }

    // Members are destroyed from last to first, so this declaration order also frees the renderer
    // before the device and the device before the window.
    std::unique_ptr<Window> window;
    std::unique_ptr<GraphicsDevice> device;
    std::unique_ptr<Renderer> renderer;
    glm::ivec2 size{0};
    CameraView camera;
    DrawList list;
    std::vector<std::uint8_t> pixels;
};

// The scale applies first, about the object's own origin, and the move second, so p itself is not
// scaled. With p = (0.35, 0.6, 0) and s = 0.4 the point (0, 0.5, 0) lands at (0.35, 0.8, 0).
glm::mat4 Place(glm::vec3 p, glm::vec3 s = glm::vec3(1.f)) {
    return glm::scale(glm::translate(glm::mat4(1.f), p), s);
}

TEST_P(GlRender, UnlitBoxShowsItsExactColourOverTheBackground) {
    EXPECT_EQ(size, glm::ivec2(96, 160));
    EXPECT_EQ(window->IsGles(), GetParam());
    // The device's own description has to agree with the window's flag, so a context of the other
    // kind than the one asked for fails here.
    EXPECT_EQ(device->Description().find("OpenGL ES") != std::string::npos, GetParam())
        << device->Description();
    Mesh box(MakeBox(glm::vec3(1.f)));
    Material m(Shader::Unlit());
    m.SetColor("_Color", Color(0.2f, 0.6f, 0.8f));
    camera.backgroundColor = Color(1.f, 0.f, 0.f);
    list.AddMesh(box, 0, m, nullptr, Place({0.f, 0.f, 0.f}));
    Draw();
    // Unlit colours reach the framebuffer without shading or gamma: 0.2, 0.6 and 0.8 times 255 are
    // 51, 153 and 204.
    ExpectNear(At(size.x / 2, size.y / 2), {51, 153, 204}, 1, "box");
    ExpectNear(At(2, 2), {255, 0, 0}, 0, "background");
}

TEST_P(GlRender, PropertyBlockOverridesOneDrawOfASharedMaterial) {
    Mesh box(MakeBox(glm::vec3(0.5f)));
    Material shared(Shader::Unlit());
    shared.SetColor("_Color", Color(1.f, 0.f, 0.f));
    MaterialPropertyBlock blue;
    blue.SetColor("_Color", Color(0.f, 0.f, 1.f));
    // Boxes 0.5 wide at x -0.3 and 0.3 cover -0.55 to -0.05 and 0.05 to 0.55, so neither hides the
    // other and the sample points sit at their centres.
    list.AddMesh(box, 0, shared, nullptr, Place({-0.3f, 0.f, 0.f}));
    list.AddMesh(box, 0, shared, &blue, Place({0.3f, 0.f, 0.f}));
    Draw();
    ExpectNear(AtWorld({-0.3f, 0.f, 0.f}), {255, 0, 0}, 1, "material colour");
    ExpectNear(AtWorld({0.3f, 0.f, 0.f}), {0, 0, 255}, 1, "block colour");
}

TEST_P(GlRender, LitSphereIsBrighterTowardsTheLight) {
    Mesh sphere(MakeSphere(0.45f, 48, 24));
    Material m(Shader::Lit());
    m.SetColor("_Color", Color(0.8f, 0.2f, 0.2f));
    // Rim light would brighten the outline whatever the light's direction, so it is off while top
    // and bottom are compared.
    m.SetFloat("_RimStrength", 0.f);
    list.AddMesh(sphere, 0, m, nullptr, Place({0.f, 0.f, 0.f}));
    Lighting light;
    light.directionToLight = {0.f, 1.f, 0.f};
    // Rendered directly, because Draw passes no lighting.
    renderer->Render(list, camera, light);
    ASSERT_TRUE(renderer->ReadPixels(pixels, size));
    // At 0.35 up a sphere of radius 0.45 the normal's y is 0.35 / 0.45, about 0.78, so the upper
    // point faces the light and the lower one faces away.
    const Rgb top = AtWorld({0.f, 0.35f, 0.f}), bottom = AtWorld({0.f, -0.35f, 0.f});
    EXPECT_GT(top.r, bottom.r + 40);
    // The base colour has red and green at 4 to 1. Asking only for more than 2 to 1 leaves room
    // for shading that adds white.
    EXPECT_GT(top.r, top.g * 2) << "keeps its hue";
}

// Instances of one batch each take their own transform, and their normals follow it: a
// sphere turned upside down and one squashed flat are lit from above like the first.
TEST_P(GlRender, InstancesOfOneBatchTakeTheirOwnTransformsAndNormals) {
    Mesh sphere(MakeSphere(0.5f, 32, 16));
    Material m(Shader::Lit());
    m.SetColor("_Color", Color(0.9f, 0.9f, 0.9f));
    m.SetFloat("_RimStrength", 0.f);
    // The rotation is multiplied in last and therefore acts first, turning the sphere about its
    // own centre before it is scaled to radius 0.2 and moved.
    const glm::mat4 upsideDown = glm::rotate(Place({0.35f, 0.6f, 0.f}, glm::vec3(0.4f)),
                                             glm::radians(180.f), glm::vec3(0.f, 0.f, 1.f));
    list.AddMesh(sphere, 0, m, nullptr, Place({-0.35f, 0.6f, 0.f}, glm::vec3(0.4f)));
    list.AddMesh(sphere, 0, m, nullptr, upsideDown);
    // Unequal scaling gives half-axes of 0.5, 0.15 and 0.1. Normals then no longer follow the
    // matrix that moves the positions; they need its inverse transpose.
    list.AddMesh(sphere, 0, m, nullptr, Place({0.f, -0.5f, 0.f}, {1.f, 0.3f, 0.2f}));
    Lighting light;
    light.directionToLight = {0.f, 1.f, 0.f};
    // Without ambient light the side turned away stays dark, which makes the required gap of 60 a
    // clear one.
    light.ambient = Color(0.f, 0.f, 0.f);
    // The counters are compared as differences, so counts from before this Render do not matter.
    // The three entries share mesh, sub-mesh and material and have no block, hence one batch of
    // three draws.
    const DeviceStats before = device->stats();
    renderer->Render(list, camera, light);
    ASSERT_TRUE(renderer->ReadPixels(pixels, size));
    EXPECT_EQ(device->stats().meshBatches - before.meshBatches, 1u);
    EXPECT_EQ(device->stats().meshDraws - before.meshDraws, 3u);
    for (float x : {-0.35f, 0.35f}) {
        // The centres are at y 0.6, so these points lie 0.15 above and below on a radius of 0.2,
        // where the normal's y is 0.75 and -0.75.
        const Rgb top = AtWorld({x, 0.75f, 0.f}), bottom = AtWorld({x, 0.45f, 0.f});
        EXPECT_GT(top.r, bottom.r + 60) << "sphere at x " << x << " is lit from above";
    }
    const Rgb flatTop = AtWorld({0.f, -0.4f, 0.f}), flatBottom = AtWorld({0.f, -0.6f, 0.f});
    EXPECT_GT(flatTop.r, flatBottom.r + 60) << "the squashed sphere is lit from above";
    ExpectNear(AtWorld({0.f, 0.6f, 0.f}), {0, 0, 0}, 0, "background between the spheres");
}

// Rows 0..4 red, 5..9 green; the full column spans 0.9 of the height, filled to 0.63.
TEST_P(GlRender, JuiceGlassShowsItsColourBandsUpToTheFillLevel) {
    Mesh cylinder(MakeCylinder(0.5f, 1.f, 32));
    // Point filtering keeps a hard border between rows 4 and 5; blending there would mix red and
    // green.
    auto fill = std::make_shared<Texture2D>(1, 10, FilterMode::Point, WrapMode::Clamp);
    for (int row = 0; row < 10; ++row)
        fill->SetPixel(0, row, row < 5 ? Color(1.f, 0.f, 0.f) : Color(0.f, 1.f, 0.f));
    fill->Upload();
    Material glass(Shader::JuiceGlass());
    MaterialPropertyBlock block;
    block.SetTexture("_FillMap", fill);
    block.SetFloat("_FillAmount", 0.63f);
    list.AddMesh(cylinder, 0, glass, &block, Place({0.f, 0.f, 0.f}));
    Draw();
    // A row follows from height / 0.9 * 10: 0.2 gives 2.2, so row 2 (red), and 0.55 gives 6.1, so
    // row 6 (green). Height 0.8 is past the fill amount of 0.63.
    const Rgb low = AtWorld({0.f, -0.5f + 0.2f, 0.f});   // height 0.2: row 2
    const Rgb mid = AtWorld({0.f, -0.5f + 0.55f, 0.f});  // height 0.55: row 6
    const Rgb high = AtWorld({0.f, -0.5f + 0.8f, 0.f});  // above the fill level
    EXPECT_GT(low.r, 100);
    EXPECT_LT(low.g, 40);
    EXPECT_GT(mid.g, 100);
    EXPECT_LT(mid.r, 40);
    ExpectNear(high, {0, 0, 0}, 0, "empty part is not drawn");

    // The list was given the block's address, and the second Draw has to see the new amount. The
    // block must therefore stay alive and in place until the last draw that uses it.
    block.SetFloat("_FillAmount", 0.f);
    Draw();
    ExpectNear(AtWorld({0.f, -0.3f, 0.f}), {0, 0, 0}, 0, "empty glass");
}

TEST_P(GlRender, PipeOffsetWrapsAroundTheColumn) {
    Mesh pipeMesh(MakeCylinder(0.5f, 1.6f, 32));
    auto column = std::make_shared<Texture2D>(1, 4, FilterMode::Point, WrapMode::Clamp);
    column->SetPixel(0, 0, Color(1.f, 0.f, 0.f));
    column->SetPixel(0, 1, Color(0.f, 1.f, 0.f));
    column->SetPixel(0, 2, Color(0.f, 0.f, 1.f));
    column->SetPixel(0, 3, Color(1.f, 1.f, 1.f));
    column->Upload();
    Material pipe(Shader::Pipe());
    MaterialPropertyBlock block;
    block.SetTexture("_PipeColors", column);
    list.AddMesh(pipeMesh, 0, pipe, &block, Place({0.f, 0.f, 0.f}));
    // Returns a copy of the picture, since the next Draw overwrites pixels and the frames are
    // compared afterwards.
    auto frame = [&](float offset) {
        block.SetFloat("_Offset", offset);
        Draw();
        return pixels;
    };
    const auto a = frame(0.25f);
    // Whole frames must match byte for byte. 3.25 and 1000.25 are both exact in a float, so taking
    // off the whole turns leaves precisely 0.25.
    EXPECT_EQ(frame(3.25f), a) << "whole turns of the offset look the same";
    EXPECT_EQ(frame(1000.25f), a) << "large offsets still wrap";
    // Half a turn from 0.25 moves the column by two of its four rows, so different colours show.
    EXPECT_NE(frame(0.75f), a);
}

TEST_P(GlRender, TextureWritesReachTheScreenAfterUpload) {
    Mesh box(MakeBox(glm::vec3(1.f)));
    auto tex = std::make_shared<Texture2D>(1, 1, FilterMode::Point, WrapMode::Clamp);
    tex->SetPixel(0, 0, Color(0.f, 1.f, 0.f));
    tex->Upload();
    Material m(Shader::Unlit());
    // The material shares ownership of the texture, so later writes through tex reach the same
    // object. With _Color left at its default the texel shows unchanged.
    m.SetTexture("_MainTex", tex);
    list.AddMesh(box, 0, m, nullptr, Place({0.f, 0.f, 0.f}));
    Draw();
    ExpectNear(At(size.x / 2, size.y / 2), {0, 255, 0}, 1, "first upload");
    tex->SetPixel(0, 5, Color(1.f, 0.f, 1.f));  // clamped onto the only pixel
    Draw();
    ExpectNear(At(size.x / 2, size.y / 2), {0, 255, 0}, 1, "not uploaded yet");
    tex->Upload();
    Draw();
    ExpectNear(At(size.x / 2, size.y / 2), {255, 0, 255}, 1, "after upload");
}

// Draws that need no texture, vertex colour or rim get a variant without them; each
// still shows up wherever it is used, also when only a property block sets it.
TEST_P(GlRender, TextureVertexColourAndRimShowWhereSetAndOnlyThere) {
    MeshData colouredBox = MakeBox(glm::vec3(0.5f));
    // One colour per vertex, sized from the positions before the data is moved into its Mesh.
    colouredBox.colors.assign(colouredBox.positions.size(), Color(0.f, 0.f, 1.f));
    Mesh plain(MakeBox(glm::vec3(0.5f))), coloured(std::move(colouredBox));
    auto green = std::make_shared<Texture2D>(1, 1, FilterMode::Point, WrapMode::Clamp);
    green->SetPixel(0, 0, Color(0.f, 1.f, 0.f));
    green->Upload();
    Material white(Shader::Unlit());
    MaterialPropertyBlock textured;
    textured.SetTexture("_MainTex", green);
    list.AddMesh(plain, 0, white, nullptr, Place({-0.3f, 0.5f, 0.f}));
    list.AddMesh(plain, 0, white, &textured, Place({0.3f, 0.5f, 0.f}));
    list.AddMesh(coloured, 0, white, nullptr, Place({-0.3f, -0.1f, 0.f}));
    // Rim light: a white rim at full strength turns a black sphere's edge white.
    Mesh sphere(MakeSphere(0.25f, 32, 16));
    Material black(Shader::Lit());
    black.SetColor("_Color", Color(0.f, 0.f, 0.f));
    black.SetFloat("_RimStrength", 0.f);
    MaterialPropertyBlock rim;
    rim.SetFloat("_RimStrength", 1.f);
    list.AddMesh(sphere, 0, black, nullptr, Place({-0.3f, -0.65f, 0.f}));
    list.AddMesh(sphere, 0, black, &rim, Place({0.3f, -0.65f, 0.f}));
    Lighting dark;
    // With both the light and the ambient term black, and black spheres, the rim is the only thing
    // that can light a sphere.
    dark.lightColor = dark.ambient = Color(0.f, 0.f, 0.f);
    renderer->Render(list, camera, dark);
    ASSERT_TRUE(renderer->ReadPixels(pixels, size));
    ExpectNear(AtWorld({-0.3f, 0.5f, 0.f}), {255, 255, 255}, 1, "untextured");
    ExpectNear(AtWorld({0.3f, 0.5f, 0.f}), {0, 255, 0}, 1, "texture set by a block");
    ExpectNear(AtWorld({-0.3f, -0.1f, 0.f}), {0, 0, 255}, 1, "vertex colours");
    for (float x : {-0.3f, 0.3f}) {
        // 0.23 out on a radius of 0.25 the normal leans 0.92 sideways and only about 0.39 towards
        // the camera: near the outline, where a rim shows, yet still inside the sphere.
        const Rgb edge = AtWorld({x + 0.23f, -0.65f, 0.f});
        if (x < 0.f)
            ExpectNear(edge, {0, 0, 0}, 1, "no rim");
        else
            EXPECT_GT(edge.r, 60) << "rim set by a block";
        ExpectNear(AtWorld({x, -0.65f, 0.f}), {0, 0, 0}, 2, "sphere centre faces the camera");
    }
}

// At render scale 0.5 the scene is drawn into a quarter of the pixels and scaled up,
// depth-tested as at full size; the UI over it keeps its exact pixel edges.
TEST_P(GlRender, RenderScaleDrawsTheSceneSmallerAndTheUiAtFullSize) {
    Mesh box(MakeBox(glm::vec3(1.f)));
    Material red(Shader::Unlit()), green(Shader::Unlit()), grey(Shader::Unlit());
    red.SetColor("_Color", Color(1.f, 0.f, 0.f));
    green.SetColor("_Color", Color(0.f, 1.f, 0.f));
    grey.SetColor("_Color", Color(0.5f, 0.5f, 0.5f));
    // Its front face is at z 5 - 2.5 = 2.5, behind the two near boxes, which end at z 0.25.
    list.AddMesh(box, 0, grey, nullptr, Place({0.f, 0.f, 5.f}, glm::vec3(5.f)));  // far, fills the view
    list.AddMesh(box, 0, red, nullptr, Place({-0.3f, 0.5f, 0.f}, glm::vec3(0.5f)));
    list.AddMesh(box, 0, green, nullptr, Place({0.3f, 0.5f, 0.f}, glm::vec3(0.5f)));
    // Edges on odd pixels do not fall on whole pixels at half scale (11 / 2 = 5.5), so a UI drawn
    // with the scaled scene would lose its exact border. The upper bounds are exclusive: column 32
    // is the last one covered.
    list.AddUiQuad({{11.f, 11.f}, {33.f, 41.f}, {0, 0}, {1, 1}, Color(0.f, 0.f, 1.f), nullptr, 0.f});
    // Pixels of the row through the red box that mix red and grey: the scaled-up scene's
    // edges are soft, the full-size scene's are not.
    auto mixed = [&] {
        CameraView c = camera;
        c.viewportSize = size;
        const int y = static_cast<int>(c.WorldToScreenPoint({0.f, 0.5f, 0.f}).y);
        int n = 0;
        for (int x = 0; x < size.x / 2; ++x) {
            const Rgb p = At(x, y);
            // Plain grey (128, 128, 128) fails the lower limit on red and plain red (255, 0, 0)
            // the upper one. An even mix, about (191, 64, 64), is counted. Only the left half is
            // scanned, which keeps the green box out.
            n += p.r > 140 && p.r < 245 && p.g < 120;
        }
        return n;
    };
    renderer->settings.renderScale = 0.5f;
    Draw();
    EXPECT_GE(mixed(), 1);
    EXPECT_EQ(size, glm::ivec2(96, 160)) << "the picture keeps the surface's size";
    ExpectNear(AtWorld({-0.3f, 0.5f, 0.f}), {255, 0, 0}, 1, "near box in front of the far one");
    ExpectNear(AtWorld({0.3f, 0.5f, 0.f}), {0, 255, 0}, 1, "near box in front of the far one");
    ExpectNear(AtWorld({0.f, -0.5f, 0.f}), {128, 128, 128}, 1, "far box");
    for (int y : {12, 25, 40}) {
        ExpectNear(At(11, y), {0, 0, 255}, 0, "UI from its first column");
        ExpectNear(At(32, y), {0, 0, 255}, 0, "UI to its last column");
        ExpectNear(At(33, y), {128, 128, 128}, 1, "scene right after it");
    }
    // Back to full size: the scene's own edges are sharp again.
    renderer->settings.renderScale = 1.f;
    Draw();
    EXPECT_EQ(mixed(), 0);
    ExpectNear(AtWorld({-0.3f, 0.5f, 0.f}), {255, 0, 0}, 1, "full size again");
}

TEST_P(GlRender, UiQuadsDrawInOrderOverTheSceneWithRoundedCornersAndText) {
    Mesh box(MakeBox(glm::vec3(5.f)));
    Material m(Shader::Unlit());
    list.AddMesh(box, 0, m, nullptr, Place({0.f, 0.f, 0.f}));  // fills the view with white
    list.AddUiQuad(
        {{10.f, 10.f}, {50.f, 50.f}, {0, 0}, {1, 1}, Color(0.f, 0.f, 1.f), nullptr, 0.f});
    list.AddUiQuad(
        {{30.f, 30.f}, {70.f, 70.f}, {0, 0}, {1, 1}, Color(1.f, 0.f, 0.f), nullptr, 12.f});
    list.AddUiQuad(
        {{60.f, 100.f}, {80.f, 120.f}, {0, 0}, {1, 1}, Color(0.f, 1.f, 0.f, 0.5f), nullptr, 0.f});
    auto font = Font::LoadDefault(true);
    ASSERT_NE(font, nullptr);
    std::vector<UiQuad> text;
    font->AppendGlyphQuads("W", {5.f, 100.f}, 40.f, Color(0.f, 0.f, 0.f), text);
    list.AddUiQuads(text);
    Draw();
    ExpectNear(At(20, 20), {0, 0, 255}, 0, "first quad");
    ExpectNear(At(40, 40), {255, 0, 0}, 0, "second quad drawn over the first");
    // The corner's circle has its centre at (42, 58) and radius 12. This pixel's centre, (31.5,
    // 69.5), is about 15.6 away, so it is outside the quad's rounded shape.
    ExpectNear(At(31, 69), {255, 255, 255}, 0, "rounded corner leaves the scene visible");
    // Half green over white gives 0.5 * 255 = 127.5 in red and blue, while green stays at 255.
    ExpectNear(At(70, 110), {128, 255, 128}, 2, "half-transparent quad blends");
    // Exact pixels would depend on the font's outlines, so dark ones are counted in a 40 by 30
    // area: more than 40 and fewer than 1100 of 1200.
    int dark = 0;
    for (int y = 100; y < 130; ++y)
        for (int x = 5; x < 45; ++x) dark += At(x, y).r < 60;
    EXPECT_GT(dark, 40) << "the glyph covers pixels";
    EXPECT_LT(dark, 40 * 30 - 100) << "but not its whole box";
}

TEST_P(GlRender, ParticlesFaceTheCamera) {
    Material sparks(Shader::Particle());
    sparks.SetFloat("_Round", 0.f);
    const Particle p[] = {{{0.f, 0.f, 0.f}, 0.5f, Color(1.f, 1.f, 0.f), 0.3f}};
    list.AddParticles(p, sparks);
    camera.orthographic = false;
    camera.position = {3.f, 2.f, -4.f};
    // Needs the position set first, as the direction is worked out from it. Afterwards the origin,
    // and with it the particle, is in the middle of the picture.
    camera.LookAt({0.f, 0.f, 0.f});
    Draw();
    ExpectNear(At(size.x / 2, size.y / 2), {255, 255, 0}, 1, "particle centre");
    ExpectNear(At(1, 1), {0, 0, 0}, 0, "background");
}

TEST_P(GlRender, ScreenshotPngHasTheTopRowFirst) {
    list.AddUiQuad({{0.f, 0.f}, {8.f, 8.f}, {0, 0}, {1, 1}, Color(1.f, 0.f, 0.f), nullptr, 0.f});
    Draw();
    ExpectNear(At(0, 0), {255, 0, 0}, 0, "bottom-left in device rows");
    // Draw ended with Present, so the frame is rendered again to give SaveScreenshot defined
    // content.
    renderer->Render(list, camera);
    const std::string path = ::testing::TempDir() + "render_test_shot.png";
    ASSERT_TRUE(renderer->SaveScreenshot(path));
    int w = 0, h = 0, n = 0;
    unsigned char* img = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(w, size.x);
    EXPECT_EQ(h, size.y);
    // Counts rows from the top, as the decoded image stores them, while At counts from the bottom:
    // the square At finds in row 0 is here in row h - 1 = 159.
    auto px = [&](int x, int yFromTop) {
        return img + (static_cast<std::size_t>(yFromTop) * w + x) * 4;
    };
    EXPECT_EQ(px(0, h - 1)[0], 255) << "red square at the bottom of the picture";
    EXPECT_EQ(px(0, 0)[0], 0);
    EXPECT_EQ(px(0, 0)[3], 255) << "opaque";
    stbi_image_free(img);
    std::remove(path.c_str());
}

// Test names may hold only letters, digits and underscores, so the two values are given readable
// names within that limit.
INSTANTIATE_TEST_SUITE_P(Render, GlRender, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "GLES3" : "GL33Core"; });

}  // namespace
