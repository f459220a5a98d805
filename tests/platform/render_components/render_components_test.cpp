// Render components in a headless world: content loading of meshes, renderers, materials,
// cameras and lights; per-slot property blocks; main-camera choice; rigs; and what the
// render system hands to the (null) device.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "platform/render/camera.h"
#include "platform/render/camera_rig.h"
#include "platform/render/light.h"
#include "platform/render/material_asset.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_primitives.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

// Compares each component on its own. The comparison is strict, so an eps of zero would match
// nothing.
bool Near(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) {
    return glm::all(glm::epsilonEqual(a, b, eps));
}

// Adds a render system with a 400x800 null device to the world fixture. Screen positions and
// viewport sizes expected below follow from that size.
class RenderComponents : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        // The base goes first because the next line already uses the world.
        WorldFixture::SetUp();
        render = std::make_unique<RenderSystem>(*world, CreateNullDevice({400, 800}));
    }
    void TearDown() override {
        // The render system was built on the world, so it has to go before the fixture takes that
        // down.
        render.reset();
        WorldFixture::TearDown();
    }

    // Makes an object with a filter and a renderer whose slots hold separate Lit materials named
    // after it, such as A0. Separate materials let a test tell by pointer which slot an item came
    // from.
    SceneObject& MakeMesh(const std::string& name, MeshKind kind, int slots) {
        SceneObject& o = world->CreateObject(name);
        o.AddComponent<MeshFilter>().kind = kind;
        auto& r = o.AddComponent<MeshRenderer>();
        for (int i = 0; i < slots; ++i)
            r.SetMaterial(i, std::make_shared<Material>(Shader::Lit(), name + std::to_string(i)));
        return o;
    }

    std::unique_ptr<RenderSystem> render;
};

constexpr const char* kMaterialSkin = R"({"class": "MaterialAsset", "fields": {
    "shader": "Lit", "renderOrder": 2,
    "colors": [{"name": "_Color", "value": [0.9, 0.1, 0.1, 1]}],
    "floats": [{"name": "_RimStrength", "value": 0.25}]}})";
// The transparent flag is expected to arrive as alpha blending on the material's state.
constexpr const char* kMaterialFlesh = R"({"class": "MaterialAsset", "fields": {
    "shader": "Unlit", "transparent": true,
    "colors": [{"name": "_Color", "value": [1, 0.9, 0.5, 0.5]}]}})";

TEST_F(RenderComponents, SceneContentBuildsMeshRendererMaterialsCameraAndLight) {
    WriteContent("Materials/Skin.asset.json", kMaterialSkin);
    WriteContent("Materials/Flesh.asset.json", kMaterialFlesh);
    WriteContent("Scenes/S.scene.json", R"({"objects": [
      {"id": 1, "name": "Camera", "tag": "MainCamera", "position": [0, 2, -6],
       "components": [{"id": 2, "class": "Camera", "fields": {"fieldOfView": 45, "backgroundColor": [0, 0, 0, 1]}}]},
      {"id": 3, "name": "Sun", "rotation": [50, 0, 0],
       "components": [{"id": 4, "class": "Light", "fields": {"intensity": 0.5}}]},
      {"id": 5, "name": "Half", "position": [1, 0, 0],
       "components": [
         {"id": 6, "class": "MeshFilter", "fields": {"kind": "Hemisphere", "radius": 0.75, "segments": 12, "rings": 6}},
         {"id": 7, "class": "MeshRenderer", "fields": {"materials": [
            {"asset": "Materials/Skin.asset.json"}, {"asset": "Materials/Flesh.asset.json"}]}}]}
    ]})");
    ASSERT_NE(loader->LoadScene("S"), nullptr);
    // The message is evaluated only when the check fails, and then the log has at least one entry
    // to index.
    ASSERT_EQ(log.Count(LogLevel::Error), 0) << log.entries()[0].message;

    SceneObject* half = world->FindRootObject("Half");
    ASSERT_NE(half, nullptr);
    auto* filter = half->GetComponent<MeshFilter>();
    auto* renderer = half->GetComponent<MeshRenderer>();
    ASSERT_TRUE(filter && renderer);
    EXPECT_EQ(filter->kind, MeshKind::Hemisphere);
    EXPECT_EQ(filter->subMeshCount(), 2);
    // The dome rises along +y, so the top of its bounds equals the radius of 0.75 from the scene
    // file.
    EXPECT_NEAR(filter->mesh()->bounds().max.y, 0.75f, 1e-4f);
    ASSERT_EQ(renderer->materialCount(), 2);
    EXPECT_EQ(renderer->material(0)->shader().name(), "Lit");
    EXPECT_EQ(renderer->material(0)->renderOrder, 2);
    EXPECT_EQ(renderer->material(0)->GetColor("_Color"), Color(0.9f, 0.1f, 0.1f, 1.f));
    EXPECT_FLOAT_EQ(renderer->material(0)->GetFloat("_RimStrength"), 0.25f);
    EXPECT_EQ(renderer->material(1)->shader().name(), "Unlit");
    EXPECT_EQ(renderer->material(1)->state.blend, BlendMode::Alpha);
    // Asking for a slot past the last one gives null, not an error.
    EXPECT_EQ(renderer->material(2), nullptr);

    // The draw list is filled while a frame runs, so it can be read only after this.
    RunFrames(1);
    const DrawList& list = render->drawList();
    // One item per sub-mesh, in slot order: the hemisphere has two, and slot i supplies the
    // material of sub-mesh i.
    ASSERT_EQ(list.meshes().size(), 2u);
    EXPECT_EQ(list.meshes()[0].material, renderer->material(0));
    EXPECT_EQ(list.meshes()[1].subMesh, 1);
    EXPECT_EQ(list.meshes()[1].material, renderer->material(1));
    EXPECT_TRUE(Near(glm::vec3(list.meshes()[0].model[3]), {1.f, 0.f, 0.f}));
    EXPECT_EQ(render->device().stats().meshDraws, 2u);

    const CameraView& view = render->lastView();
    EXPECT_TRUE(Near(view.position, {0.f, 2.f, -6.f}));
    EXPECT_FLOAT_EQ(view.fieldOfView, 45.f);
    EXPECT_EQ(view.viewportSize, glm::ivec2(400, 800));
    ASSERT_NE(Light::Live(), nullptr);
    // The intensity scales the colour: the scene sets no light colour, and red comes out as the
    // intensity of 0.5.
    EXPECT_FLOAT_EQ(Light::Live()->ToLighting().lightColor.r, 0.5f);
}

// Only A can be drawn. B is inactive, C has its renderer disabled, and the fourth object has a
// renderer but no filter to give it a mesh.
TEST_F(RenderComponents, InactiveObjectsAndDisabledRenderersAreNotDrawn) {
    SceneObject& a = MakeMesh("A", MeshKind::Box, 1);
    SceneObject& b = MakeMesh("B", MeshKind::Sphere, 1);
    SceneObject& c = MakeMesh("C", MeshKind::Capsule, 1);
    world->CreateObject("NoFilter")
        .AddComponent<MeshRenderer>()
        .SetMaterial(0, std::make_shared<Material>(Shader::Lit()));
    b.SetActive(false);
    c.GetComponent<MeshRenderer>()->SetEnabled(false);
    RunFrames(1);
    ASSERT_EQ(render->drawList().meshes().size(), 1u);
    EXPECT_EQ(render->drawList().meshes()[0].material, a.GetComponent<MeshRenderer>()->material(0));
}

TEST_F(RenderComponents, PropertyBlocksArePerSlotAndCopied) {
    SceneObject& o = MakeMesh("Piece", MeshKind::Wedge, 2);
    auto& r = *o.GetComponent<MeshRenderer>();
    MaterialPropertyBlock block;
    block.SetColor("_Color", Color(0.f, 1.f, 0.f));
    r.SetPropertyBlock(block, 1);
    block.SetFloat("_RimPower", 9.f);  // changing the caller's block afterwards changes nothing

    EXPECT_FALSE(r.HasPropertyBlock(0));
    ASSERT_TRUE(r.HasPropertyBlock(1));
    MaterialPropertyBlock out;
    // A value put in beforehand shows that GetPropertyBlock replaces the target's content and does
    // not merge into it.
    out.SetFloat("stale", 1.f);
    r.GetPropertyBlock(out, 1);
    EXPECT_EQ(out.GetColor("_Color"), Color(0.f, 1.f, 0.f));
    EXPECT_FALSE(out.Has("_RimPower"));
    EXPECT_FALSE(out.Has("stale"));
    // A slot without a block empties the target as well, so no values of slot 1 remain in it.
    r.GetPropertyBlock(out, 0);
    EXPECT_TRUE(out.IsEmpty());

    RunFrames(1);
    const auto items = render->drawList().meshes();
    ASSERT_EQ(items.size(), 2u);
    // A slot without overrides reaches the list as a null block, not as an empty one.
    EXPECT_EQ(items[0].block, nullptr);
    ASSERT_NE(items[1].block, nullptr);
    EXPECT_EQ(items[1].block->GetColor("_Color"), Color(0.f, 1.f, 0.f));

    r.SetPropertyBlock(MaterialPropertyBlock{}, 1);  // an empty block removes the overrides
    EXPECT_FALSE(r.HasPropertyBlock(1));

    // The renderer has slots 0 and 1. Each index outside that range logs one error and stores
    // nothing.
    r.SetPropertyBlock(block, 2);
    r.SetPropertyBlock(block, -1);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_FALSE(r.HasPropertyBlock(2));
}

// The expected bounds assume the field values set in the test body, not the filter's defaults.
struct MeshCase {
    const char* name;
    MeshKind kind;
    int subMeshes;
    glm::vec3 boundsSize;
};
inline void PrintTo(const MeshCase& c, std::ostream* os) { *os << c.name; }
class MeshFilterKinds : public RenderComponents, public ::testing::WithParamInterface<MeshCase> {};

TEST_P(MeshFilterKinds, BuildsThePrimitiveFromItsFields) {
    SceneObject& o = world->CreateObject("M");
    auto& f = o.AddComponent<MeshFilter>();
    // Every case sets the same fields and each kind takes those it needs: the box uses size, the
    // sphere only the radius, the capsule radius and height.
    f.kind = GetParam().kind;
    f.size = {2.f, 1.f, 3.f};
    f.radius = 0.5f;
    f.height = 3.f;
    f.wedgeSweep = 180.f;
    const Mesh& m = *f.mesh();
    EXPECT_EQ(m.SubMeshCount(), GetParam().subMeshes);
    // Wider than the default tolerance, since the corners of a tessellated circle may stop just
    // short of its true extent.
    EXPECT_TRUE(Near(m.bounds().Size(), GetParam().boundsSize, 2e-2f))
        << m.bounds().Size().x << " " << m.bounds().Size().y << " " << m.bounds().Size().z;
    // Each vertex needs a normal of its own.
    EXPECT_EQ(m.data().normals.size(), m.data().positions.size());
}

// The capsule's height of 3 includes its caps. The hemisphere is as high as its radius, and a
// wedge swept through 180 degrees is half a disc, 1 wide but only 0.5 deep.
INSTANTIATE_TEST_SUITE_P(
    All, MeshFilterKinds,
    ::testing::Values(MeshCase{"Box", MeshKind::Box, 1, {2.f, 1.f, 3.f}},
                      MeshCase{"Sphere", MeshKind::Sphere, 1, {1.f, 1.f, 1.f}},
                      MeshCase{"Capsule", MeshKind::Capsule, 1, {1.f, 3.f, 1.f}},
                      MeshCase{"Cylinder", MeshKind::Cylinder, 1, {1.f, 3.f, 1.f}},
                      MeshCase{"Plane", MeshKind::Plane, 1, {2.f, 0.f, 3.f}},
                      MeshCase{"Hemisphere", MeshKind::Hemisphere, 2, {1.f, 0.5f, 1.f}},
                      MeshCase{"HalfWedge", MeshKind::Wedge, 2, {1.f, 1.f, 0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderComponents, MeshFilterClampsBadValuesAndRebuildsOnEdit) {
    SceneObject& o = world->CreateObject("Bad");
    auto& f = o.AddComponent<MeshFilter>();
    f.kind = MeshKind::Sphere;
    f.segments = 1;
    f.radius = -2.f;
    // Asking for the mesh is what corrects the fields: the segments go from 1 to 3, the negative
    // radius becomes positive, and both are logged.
    const Mesh* first = f.mesh().get();
    EXPECT_GE(log.CountContaining("segments out of range"), 1);
    EXPECT_GE(log.CountContaining("radius out of range"), 1);
    EXPECT_EQ(f.segments, 3);
    EXPECT_GT(first->bounds().Size().x, 0.f);
    // A second request returns the cached mesh while nothing has been edited.
    EXPECT_EQ(f.mesh().get(), first);  // built once
    f.radius = 2.f;
    // Reports the edit, after which the next request builds anew: a radius of 2 gives a height of
    // 4. The raw pointer in first is not used past this point, because the rebuild may release
    // that mesh.
    f.onValuesEdited();
    EXPECT_NEAR(f.mesh()->bounds().Size().y, 4.f, 1e-3f);
}

TEST_F(RenderComponents, FiltersWithTheSameFieldsShareOneMesh) {
    // Makes a filter that differs from the others only in these three fields. The explicit return
    // type matters, as a plain auto would return a copy of the component.
    auto filter = [&](MeshKind kind, int segments, float sweep) -> MeshFilter& {
        auto& f = world->CreateObject("F").AddComponent<MeshFilter>();
        f.kind = kind;
        f.segments = segments;
        f.wedgeSweep = sweep;
        return f;
    };
    MeshFilter& a = filter(MeshKind::Wedge, 8, 90.f);
    MeshFilter& b = filter(MeshKind::Wedge, 8, 90.f);
    MeshFilter& other = filter(MeshKind::Wedge, 8, 60.f);
    // A sphere ignores the wedge fields: they do not split it from another sphere.
    MeshFilter& sphere = filter(MeshKind::Sphere, 8, 90.f);
    MeshFilter& sphere2 = filter(MeshKind::Sphere, 8, 30.f);
    // Sharing is checked by address: equal fields must yield the very same mesh, not just an equal
    // one.
    EXPECT_EQ(a.mesh().get(), b.mesh().get());
    EXPECT_NE(a.mesh().get(), other.mesh().get());
    EXPECT_EQ(sphere.mesh().get(), sphere2.mesh().get());
    // Code that sets its own mesh leaves the others alone.
    auto own = std::make_shared<const Mesh>(MakeBox());
    // Replaces only the pointer held by b; a goes on using the shared mesh.
    b.SetMesh(own);
    EXPECT_EQ(b.mesh().get(), own.get());
    EXPECT_NE(a.mesh().get(), own.get());
}

// Each curved kind comes with coarser levels: fewer triangles, the same sub-meshes, used up
// to smaller on-screen radii, ending at a coarse but still closed shape.
struct LodCase {
    const char* name;
    MeshKind kind;
    int segments, rings;
};
inline void PrintTo(const LodCase& c, std::ostream* os) { *os << c.name; }
class MeshFilterLevels : public RenderComponents, public ::testing::WithParamInterface<LodCase> {};

// Walks the chain from the full mesh to its coarsest level and compares each mesh with the next
// one.
TEST_P(MeshFilterLevels, CoarserLevelsHaveFewerTrianglesForSmallerRadii) {
    auto& f = world->CreateObject("L").AddComponent<MeshFilter>();
    f.kind = GetParam().kind;
    f.segments = GetParam().segments;
    f.rings = GetParam().rings;
    f.wedgeSweep = 90.f;
    const Mesh& full = *f.mesh();
    ASSERT_NE(full.coarser(), nullptr);
    int levels = 0;
    // Larger than any radius probed below, so the first level passes the falling-radius check.
    float radius = 1e9f;
    for (const Mesh* m = &full; m->coarser(); m = m->coarser(), ++levels) {
        const Mesh& next = *m->coarser();
        EXPECT_LT(next.data().TriangleCount(), m->data().TriangleCount()) << "level " << levels;
        // Sub-meshes are matched to material slots by index, so a level with fewer would lose a
        // slot's material.
        EXPECT_EQ(next.SubMeshCount(), full.SubMeshCount());
        EXPECT_TRUE(Near(next.bounds().Size(), full.bounds().Size(), 0.1f)) << "level " << levels;
        // The radius below which `next` stands in: found by probing ForScreenRadius.
        float upTo = 0.f;
        // Grows the radius by 2 percent a step and keeps the last one at which m gives way, so
        // upTo is exact to about 2 percent. Any other mesh counts, because a small radius may
        // select a level further down the chain.
        for (float r = 0.25f; r < 1e4f; r *= 1.02f)
            if (&m->ForScreenRadius(r) != m) upTo = r;
        // Zero would mean that m was never replaced, which would leave the coarser level without a
        // use.
        EXPECT_GT(upTo, 0.f) << "level " << levels;
        EXPECT_LT(upTo, radius) << "each level stands in up to a smaller radius";
        radius = upTo;
    }
    EXPECT_GE(levels, 1);
    EXPECT_LE(levels, 6);
    EXPECT_EQ(&full.ForScreenRadius(1e6f), &full) << "large on screen: full detail";
    // A mesh of the same fields made later shares the same chain.
    auto& g = world->CreateObject("M").AddComponent<MeshFilter>();
    g.kind = f.kind, g.segments = f.segments, g.rings = f.rings, g.wedgeSweep = 90.f;
    // Compares addresses, so equal levels built a second time would fail.
    EXPECT_EQ(g.mesh()->coarser(), full.coarser());
}

INSTANTIATE_TEST_SUITE_P(
    Curved, MeshFilterLevels,
    ::testing::Values(LodCase{"Sphere", MeshKind::Sphere, 32, 16},
                      LodCase{"Capsule", MeshKind::Capsule, 24, 12},
                      LodCase{"Cylinder", MeshKind::Cylinder, 28, 2},
                      LodCase{"Hemisphere", MeshKind::Hemisphere, 32, 8},
                      LodCase{"QuarterWedge", MeshKind::Wedge, 8, 16}),
    [](const auto& info) { return std::string(info.param.name); });

// Flat faces have no curve to approximate, so there is nothing to simplify.
TEST_F(RenderComponents, FlatKindsHaveNoCoarserLevel) {
    for (MeshKind kind : {MeshKind::Box, MeshKind::Plane}) {
        auto& f = world->CreateObject("Flat").AddComponent<MeshFilter>();
        f.kind = kind;
        EXPECT_EQ(f.mesh()->coarser(), nullptr);
    }
}

TEST_F(RenderComponents, UnknownShaderNameFallsBackToLitWithAnError) {
    WriteContent("Materials/Odd.asset.json",
                 R"({"class": "MaterialAsset", "fields": {"shader": "Chrome"}})");
    // A wrong shader name does not fail the load; the asset still arrives with a usable material.
    auto* asset = assets->Load<MaterialAsset>("Materials/Odd.asset.json");
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->material()->shader().name(), "Lit");
    EXPECT_GE(log.CountContaining("Chrome"), 1);
}

// ---- cameras ----

Camera& MakeCamera(World& w, const std::string& name, const std::string& tag = {}) {
    SceneObject& o = w.CreateObject(name);
    // Without a tag the object keeps the one it was created with.
    if (!tag.empty()) o.SetTag(tag);
    return o.AddComponent<Camera>();
}

TEST_F(RenderComponents, MainCameraPrefersTheTaggedCameraOfTheActiveScene) {
    // With no camera in the world main() is null, yet a frame is still rendered, from the default
    // view at the size of the device's surface.
    EXPECT_EQ(Camera::main(), nullptr);
    RunFrames(1);
    EXPECT_TRUE(Near(render->lastView().position, Camera::DefaultView().position));
    EXPECT_EQ(render->lastView().viewportSize, glm::ivec2(400, 800));

    Camera& first = MakeCamera(*world, "First");
    EXPECT_EQ(Camera::main(), &first);
    Camera& tagged = MakeCamera(*world, "Tagged", "MainCamera");
    EXPECT_EQ(Camera::main(), &tagged);
    // An inactive object and a disabled component each take a camera out of the choice, tagged or
    // not. The untagged camera takes over, and after it there is none.
    tagged.sceneObject().SetActive(false);
    EXPECT_EQ(Camera::main(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    first.SetEnabled(true);

    // A camera in another loaded scene is used only when the active scene has none.
    Scene& other = world->CreateScene("Other");
    SceneObject& elsewhere = world->CreateObject("Elsewhere");
    world->MoveToScene(elsewhere, &other);
    auto& otherCam = elsewhere.AddComponent<Camera>();
    // The tagged camera is still inactive here, so First is the only usable one in the active
    // scene and must win over the camera in Other.
    EXPECT_EQ(Camera::main(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::main(), &otherCam);
}

// Projects points to the screen and back in two ways: by unprojecting with the depth, and by
// finding the point again along the ray through its pixel.
TEST_F(RenderComponents, CameraConversionsFollowItsPoseAndRoundTrip) {
    Camera& cam = MakeCamera(*world, "Cam");
    cam.transform().SetPosition({3.f, 4.f, -10.f});
    cam.transform().LookAt({0.f, 0.f, 0.f});
    const glm::vec3 points[] = {{0.f, 0.f, 0.f}, {1.f, 2.f, 3.f}, {-4.f, 0.5f, 8.f}};
    for (glm::vec3 p : points) {
        const glm::vec3 s = cam.WorldToScreenPoint(p);
        // z carries the depth in front of the camera. ScreenToWorldPoint needs it to pick one
        // point along the line of sight.
        EXPECT_GT(s.z, 0.f);
        EXPECT_TRUE(Near(cam.ScreenToWorldPoint(s), p, 1e-3f)) << p.x << "," << p.y << "," << p.z;
        const Ray ray = cam.ScreenPointToRay({s.x, s.y});
        // Projects the point onto the ray. This gives a distance only because the direction has
        // unit length.
        const float t = glm::dot(p - ray.origin, ray.direction);
        EXPECT_TRUE(Near(ray.GetPoint(t), p, 1e-2f));
    }
    // The origin is looked at, so it lands in the middle of the (400x800) screen.
    const glm::vec3 centre = cam.WorldToScreenPoint({0.f, 0.f, 0.f});
    EXPECT_NEAR(centre.x, 200.f, 0.5f);
    EXPECT_NEAR(centre.y, 400.f, 0.5f);
    // The point lies on the view axis, so its depth equals its distance: the root of 9 + 16 + 100,
    // about 11.18.
    EXPECT_NEAR(centre.z, glm::length(glm::vec3(3.f, 4.f, -10.f)), 1e-3f);
}

TEST_F(RenderComponents, CameraFixesImpossibleClipAndFieldOfView) {
    Camera& cam = MakeCamera(*world, "Cam");
    cam.fieldOfView = 0.f;
    cam.nearClip = -1.f;
    cam.farClip = -5.f;
    // The bad values stay in the fields until this call, which corrects all three and logs a
    // warning for each: the field of view rises to 1, near becomes positive and far ends up beyond
    // near.
    cam.onValuesEdited();
    EXPECT_FLOAT_EQ(cam.fieldOfView, 1.f);
    EXPECT_GT(cam.nearClip, 0.f);
    EXPECT_GT(cam.farClip, cam.nearClip);
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
}

TEST_F(RenderComponents, MainCameraFollowsTheLiveRigOfHighestPriority) {
    Camera& cam = MakeCamera(*world, "Cam", "MainCamera");
    SceneObject& target = world->CreateObject("Target");
    target.transform().SetPosition({5.f, 0.f, 0.f});

    SceneObject& low = world->CreateObject("LowRig");
    low.transform().SetPosition({-100.f, 0.f, 0.f});
    // This rig has nothing to follow, so it keeps its own position and serves as the fallback once
    // the other is inactive.
    low.AddComponent<CameraRig>().priority = 1;
    SceneObject& high = world->CreateObject("HighRig");
    auto& rig = high.AddComponent<CameraRig>();
    rig.priority = 5;
    rig.follow = &target;
    rig.lookAt = &target;
    rig.followOffset = {0.f, 2.f, -8.f};
    rig.fieldOfView = 50.f;

    RunFrames(1);
    EXPECT_EQ(CameraRig::Live(), &rig);
    // The target at (5, 0, 0) plus the offset (0, 2, -8).
    EXPECT_TRUE(Near(high.transform().position(), {5.f, 2.f, -8.f}));  // smoothTime 0 snaps
    EXPECT_TRUE(Near(cam.transform().position(), {5.f, 2.f, -8.f}));
    // From the rig to its target is (0, -2, 8), so the aim is worked out from the position after
    // the follow step.
    EXPECT_TRUE(Near(cam.transform().forward(), glm::normalize(glm::vec3(0.f, -2.f, 8.f))));
    // The rig's field of view replaces the camera's own in the rendered view.
    EXPECT_FLOAT_EQ(render->lastView().fieldOfView, 50.f);

    high.SetActive(false);
    RunFrames(1);
    EXPECT_TRUE(Near(cam.transform().position(), {-100.f, 0.f, 0.f}));

    // From here the camera stays where the last rig left it, although the high-priority rig is
    // active again.
    cam.followRig = false;
    high.SetActive(true);
    RunFrames(1);
    EXPECT_TRUE(Near(cam.transform().position(), {-100.f, 0.f, 0.f}));
}

TEST_F(RenderComponents, SmoothedRigApproachesWithoutOvershoot) {
    SceneObject& target = world->CreateObject("Target");
    SceneObject& r = world->CreateObject("Rig");
    auto& rig = r.AddComponent<CameraRig>();
    rig.follow = &target;
    rig.followOffset = {0.f, 0.f, 0.f};
    rig.smoothTime = 0.3f;
    // The target jumps away while the rig is still at the origin, so the rig has the whole
    // distance of 10 to close.
    target.transform().SetPosition({10.f, 0.f, 0.f});
    float last = 0.f;
    for (int i = 0; i < 120; ++i) {
        RunFrames(1);
        const float x = r.transform().position().x;
        // Each position may not fall behind the previous one or pass the target, which rules out
        // any swinging around it.
        EXPECT_GE(x, last);
        EXPECT_LE(x, 10.f);
        last = x;
        if (i == 17) {
            EXPECT_GT(x, 5.f);  // about 0.3 s closes most of the gap
        }
    }
    EXPECT_NEAR(last, 10.f, 1e-2f);
}

TEST_F(RenderComponents, HeadlessScreenshotIsRefusedWithAWarning) {
    // Asks for frame 1 and then runs three, so the requested frame has certainly come and the
    // warning must still appear only once.
    render->RequestScreenshot((content.path() / "shot.png").string(), 1);
    RunFrames(3);
    EXPECT_FALSE(render->screenshotWritten());  // refused is not written
    EXPECT_FALSE(std::filesystem::exists(content.path() / "shot.png"));
    EXPECT_EQ(log.CountContaining("no screenshot in a headless run"), 1);
}

TEST_F(RenderComponents, AScreenshotFrameNeverReachedIsReportedAtTheEnd) {
    render->RequestScreenshot("late.png", 40);
    RunFrames(2);
    // Destroying the render system is the end of the run, and only then is it known that frame 40
    // will not come. TearDown resets the pointer again, which does nothing on an empty one.
    render.reset();
    EXPECT_EQ(
        log.Count(LogLevel::Warning,
                  "render: late.png: frame 40 was never rendered (the run drew 2); no screenshot"),
        1);
}

TEST_F(RenderComponents, ContributorsAddToTheFrameUntilRemoved) {
    Material particles(Shader::Particle());
    int calls = 0;
    // The callback refers to the locals particles and calls, while the render system lives on
    // until TearDown. It therefore has to be removed, by its key, before this test returns.
    const int key = render->AddContributor([&](DrawList& list, const CameraView&) {
        ++calls;
        const Particle p[2]{};
        list.AddParticles(p, particles);
    });
    RunFrames(2);
    EXPECT_EQ(calls, 2);
    // Two and not four after two frames, because the list starts empty each frame.
    EXPECT_EQ(render->drawList().particles().size(), 2u);
    render->RemoveContributor(key);
    RunFrames(1);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(render->drawList().particles().empty());
}

}  // namespace
