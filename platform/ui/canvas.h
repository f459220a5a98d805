#pragma once
// Canvas: the root of a UI tree, drawn over the 3D scene in screen space (own code: no
// packaged widget library fits). Each frame the UI pass places the canvas so that its
// world space is screen pixels (origin bottom-left, z = 0): the canvas's Transform is set
// to the screen centre with the canvas scale, and its rect is the screen in canvas units.
// ScreenSpaceCamera draws the same way and also records the world camera the canvas
// belongs to (and its plane distance) for code that converts between the two spaces.
// A canvas with `referenceResolution` set scales its units so that layout authored at
// that resolution fills other screens; without it one unit is one pixel. How it scales is
// `screenMatchMode`: MatchWidthOrHeight blends the width and height matches by
// `matchWidthOrHeight` (0 = width, 1 = height); Expand takes the smaller of the two, so the
// whole reference area stays on screen and the canvas grows in the other direction (a
// portrait layout in a landscape window keeps its height and gains width); Shrink takes the
// larger, so the canvas never exceeds the reference area in either direction.
// Canvases draw by ascending `sortingOrder`, then in hierarchy order; a canvas inside
// another canvas is part of the outer one.
#include <glm/vec2.hpp>

#include "platform/render/camera.h"
#include "platform/scene/game_component.h"

namespace platform {

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };
enum class CanvasScaleMode { MatchWidthOrHeight, Expand, Shrink };
inline void ReflectEnum(EnumBuilder<CanvasScaleMode>& e) {
    e.name("CanvasScaleMode")
        .value("MatchWidthOrHeight", CanvasScaleMode::MatchWidthOrHeight)
        .value("Expand", CanvasScaleMode::Expand)
        .value("Shrink", CanvasScaleMode::Shrink);
}
inline void ReflectEnum(EnumBuilder<CanvasRenderMode>& e) {
    e.name("CanvasRenderMode")
        .value("ScreenSpaceOverlay", CanvasRenderMode::ScreenSpaceOverlay)
        .value("ScreenSpaceCamera", CanvasRenderMode::ScreenSpaceCamera);
}

class Canvas : public GameComponent {
    KESTREL_CLASS(Canvas, GameComponent)
public:
    static void Reflect(TypeBuilder<Canvas>& t) {
        t.field("renderMode", &Canvas::renderMode);
        t.field("worldCamera", &Canvas::m_worldCamera);
        t.field("planeDistance", &Canvas::planeDistance);
        t.field("referenceResolution", &Canvas::referenceResolution);
        t.field("screenMatchMode", &Canvas::screenMatchMode);
        t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
        t.field("sortingOrder", &Canvas::sortingOrder);
    }

    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    float planeDistance = 100.f;              // world units in front of the world camera
    glm::vec2 referenceResolution{0.f, 0.f};  // pixels; 0 = no scaling
    CanvasScaleMode screenMatchMode = CanvasScaleMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.f;
    int sortingOrder = 0;

    // The camera of ScreenSpaceCamera; null for an overlay canvas or when none is set.
    [[nodiscard]] Camera* worldCamera() const { return m_worldCamera.get(); }
    void SetWorldCamera(Camera* camera) { m_worldCamera = camera; }

    // Screen pixels per canvas unit on a screen of `screenSize` pixels.
    [[nodiscard]] float ScaleFactor(glm::ivec2 screenSize) const;

    // Makes sure the world's render system draws the UI (see EnsureUiDrawn).
    void onEnabled() override;
    // Runs the UI pointer pass once per frame (whichever canvas comes first).
    void onFrame() override;

private:
    Ref<Camera> m_worldCamera;
};

}  // namespace platform
