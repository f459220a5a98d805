/*
 * Lays out, draws and hit-tests the canvases of a world with one shared tree walk. RunPass orders
 * the outermost canvases and fits them to the screen; Walk then goes down parent first, working
 * out rect sizes, and fills quads, hit targets or neither, depending on which outputs the caller's
 * Pass sets. Drawing appends in paint order and picking reads the same order backwards, so what is
 * painted last is hit first. The pointer code keeps one process-wide record of the frame handled
 * and the button pressed, which ties a release to its press and makes repeated calls within a
 * frame do nothing.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>

#include "platform/input/input_system.h"
#include "platform/render/render_system.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/shadow.h"

namespace platform {

namespace {

struct HitTarget {
    SceneObject* object;
    UiPlacement at;
};

// One pass over the canvases; either output may be null. Scratch storage is kept between
// frames (main thread only), so a steady UI does not allocate.
struct Pass {
    std::vector<UiQuad>* quads = nullptr;
    std::vector<HitTarget>* hits = nullptr;
};

bool Live(const GameComponent& c) {
    return c.isActiveAndEnabled() && !c.IsDestroyRequested();
}

// Shadows are appended before the graphics because later quads cover earlier ones. Two live
// shadows and one live graphic give three Populate calls: shadow, shadow, graphic.
void DrawObject(const SceneObject& o, const UiPlacement& at, std::vector<UiQuad>& out) {
    const auto& comps = o.components();
    UiFrame frame;
    bool haveFrame = false;
    for (const auto& c : comps) {
        auto* s = ComponentCast<Shadow>(c.get());
        if (!s || !Live(*s)) continue;
        if (!haveFrame) {
            frame = at.Frame();
            haveFrame = true;
        }
        // The effect distance is along the rect's own axes: the shadow turns with it.
        const glm::vec2 d = s->effectDistance() * at.PixelScale();
        // For a rect turned a quarter, with axisX (0, 1) and axisY (-1, 0), a distance of (3, -2)
        // becomes the screen offset (2, 3).
        const glm::vec2 offset = frame.axisX * d.x + frame.axisY * d.y;
        for (const auto& g : comps)
            if (auto* gr = ComponentCast<Graphic>(g.get()); gr && Live(*gr)) {
                Color tint = s->effectColor();
                // The tint is a new copy for each graphic, so alphas do not multiply up across
                // graphics: a 0.5 shadow over a 0.4 graphic is drawn at 0.2.
                if (s->useGraphicAlpha) tint.a *= gr->alpha();
                gr->Populate(at, offset, &tint, out);
            }
    }
    for (const auto& g : comps)
        if (auto* gr = ComponentCast<Graphic>(g.get()); gr && Live(*gr))
            gr->Populate(at, {0.f, 0.f}, nullptr, out);
}

bool IsHitTarget(const SceneObject& o) {
    for (const auto& c : o.components()) {
        if (auto* g = ComponentCast<Graphic>(c.get()); g && g->raycastTarget && Live(*g))
            return true;
        if (auto* b = ComponentCast<Button>(c.get()); b && Live(*b)) return true;
    }
    return false;
}

// parentSize and parentPivot describe the nearest rect above. An object without an enabled
// RectLayout hands them on unchanged, and an inactive object cuts off its whole subtree.
void Walk(SceneObject& o, glm::vec2 parentSize, glm::vec2 parentPivot, bool isRoot,
          const Pass& pass) {
    if (!o.activeSelf()) return;
    glm::vec2 size = parentSize, pivot = parentPivot;
    RectLayout* rl = isRoot ? nullptr : o.GetComponent<RectLayout>();
    if (rl && rl->enabled()) {
        rl->Layout(parentSize, parentPivot);
        size = rl->size();
        pivot = rl->pivot;
    }
    UiPlacement at;
    at.toScreen = o.transform().localToWorldMatrix();
    // The pivot is the local origin: a 200 x 100 rect with pivot (0.5, 0.5) starts at (-100, -50),
    // and with pivot (0, 1) at (0, -100).
    at.localMin = -pivot * size;
    at.localSize = size;
    if (pass.quads) DrawObject(o, at, *pass.quads);
    if (pass.hits && (rl || isRoot) && IsHitTarget(o)) pass.hits->push_back({&o, at});
    // Children are never roots, so a nested canvas is walked as an ordinary object and its
    // sortingOrder has no effect.
    for (const auto& child : o.children()) Walk(*child, size, pivot, false, pass);
}

void RunPass(World& world, glm::ivec2 screenSize, const Pass& pass) {
    static std::vector<Canvas*> canvases;
    canvases.clear();
    for (Canvas* canvas : world.Live<Canvas>()) {
        // Searching from the parent keeps a canvas from counting as its own outer canvas.
        const SceneObject* parent = canvas->sceneObject().parent();
        if (parent && parent->GetComponentInParent<Canvas>()) continue;  // drawn by its outer canvas
        canvases.push_back(canvas);
    }
    // Insertion sort: stable, and unlike std::stable_sort it needs no buffer (few canvases).
    for (std::size_t i = 1; i < canvases.size(); ++i)
        for (std::size_t j = i; j > 0 && canvases[j - 1]->sortingOrder > canvases[j]->sortingOrder;
             --j)
            std::swap(canvases[j - 1], canvases[j]);
    const glm::vec2 screen(std::max(screenSize.x, 0), std::max(screenSize.y, 0));
    for (Canvas* canvas : canvases) {
        const float s = canvas->ScaleFactor(screenSize);
        Transform& t = canvas->transform();
        const glm::vec3 centre(screen * 0.5f, 0.f);
        // The transform is written only when a value differs, so an unchanged screen leaves it
        // untouched.
        if (t.position() != centre) t.SetPosition(centre);
        if (t.rotation() != glm::quat(1.f, 0.f, 0.f, 0.f))
            t.SetRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
        if (t.localScale() != glm::vec3(s)) t.SetLocalScale(glm::vec3(s));
        // The root rect is the screen in canvas units: 1080 x 1920 pixels at factor 1.5 give 720 x
        // 1280, and the scale set above turns them back into pixels.
        Walk(canvas->sceneObject(), screen / s, {0.5f, 0.5f}, true, pass);
    }
}

// Takes the point into the rect's own space, so turned and scaled rects need no special case.
// Points exactly on an edge count as inside.
bool Contains(const UiPlacement& at, glm::vec2 point) {
    if (std::abs(glm::determinant(at.toScreen)) < 1e-12f) return false;  // scaled to nothing
    const glm::vec2 local(glm::inverse(at.toScreen) * glm::vec4(point, 0.f, 1.f));
    const glm::vec2 rel = local - at.localMin;
    return rel.x >= 0.f && rel.y >= 0.f && rel.x <= at.localSize.x && rel.y <= at.localSize.y;
}

struct PointerState {
    const World* world = nullptr;
    std::int64_t frame = -1;
    Ref<Button> pressed;
    // Kept apart from `pressed`, which is emptied on release while the answer must stay true for
    // the rest of that frame.
    bool pressOnUi = false;  // the current press began over a button
};
PointerState g_pointer;

}  // namespace

void CollectUi(World& world, glm::ivec2 screenSize, DrawList& list) {
    static std::vector<UiQuad> quads;
    quads.clear();
    Pass pass;
    pass.quads = &quads;
    RunPass(world, screenSize, pass);
    list.AddUiQuads(quads);
}

// With both outputs null, Walk only runs the layouts.
void LayoutUi(World& world, glm::ivec2 screenSize) {
    RunPass(world, screenSize, Pass{});
}

namespace {
const char kUiContributor = 0;  // its address tags the UI contributor
}  // namespace

void EnsureUiDrawn(World& world) {
    RenderSystem* render = world.FindSystem<RenderSystem>();
    if (!render || render->HasContributor(&kUiContributor)) return;
    // The callback holds the world by reference, so it must not be called after that world is
    // gone.
    render->AddContributor(
        [&world](DrawList& list, const CameraView& view) { CollectUi(world, view.viewportSize, list); },
        RenderSystem::kUiLayer, &kUiContributor);
}

SceneObject* UiRaycast(World& world, glm::ivec2 screenSize, glm::vec2 point) {
    static std::vector<HitTarget> hits;
    hits.clear();
    Pass pass;
    pass.hits = &hits;
    RunPass(world, screenSize, pass);
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        if (Contains(it->at, point)) return it->object;
    return nullptr;
}

Button* UiButtonAt(World& world, glm::ivec2 screenSize, glm::vec2 point) {
    SceneObject* hit = UiRaycast(world, screenSize, point);
    // Only the topmost hit is followed: if neither it nor an ancestor has a live button, the
    // result is null even when a button lies underneath.
    for (SceneObject* o = hit; o; o = o->parent())
        if (Button* b = o->GetComponent<Button>(); b && Live(*b)) return b;
    return nullptr;
}

void ProcessUiPointer(World& world, const InputSystem& input) {
    const std::int64_t frame = world.clock().frameCount();
    // A new world (possibly at a dead one's address) starts its frames again from 0.
    if (g_pointer.world != &world || frame < g_pointer.frame) g_pointer = PointerState{&world};
    if (g_pointer.frame == frame) return;
    // Stored before any handler runs, so a handler that calls UiTookPointerPress does not start
    // this pass again.
    g_pointer.frame = frame;
    if (!input.PointerDown() && !input.PointerUp()) return;
    const glm::ivec2 screen = input.screenSize();
    const glm::vec2 point = input.PointerPosition();
    // Down comes before up, so a tap that begins and ends within one frame still gets down, up and
    // click.
    if (input.PointerDown()) {
        Button* b = UiButtonAt(world, screen, point);
        g_pointer.pressed = b;
        g_pointer.pressOnUi = b != nullptr;
        if (b) b->OnPointerDown();
    }
    if (input.PointerUp()) {
        Button* b = g_pointer.pressed.get();
        g_pointer.pressed = nullptr;
        if (b) {
            b->OnPointerUp();
            if (UiButtonAt(world, screen, point) == b) b->OnPointerClick();
        }
    }
}

bool UiTookPointerPress(World& world) {
    const InputSystem* input = world.FindSystem<InputSystem>();
    if (!input) return false;
    ProcessUiPointer(world, *input);
    // pressOnUi survives the release, so the pointer state has to end the answer: pressed in frame
    // 10 and released in 14, it is true through 14 and false in 15.
    if (!input->PointerHeld() && !input->PointerUp()) return false;
    return g_pointer.world == &world && g_pointer.pressOnUi;
}

}  // namespace platform
