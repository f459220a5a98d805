#pragma once
// FruitJuiceFiller: the juice glass. Each blended slice fills one or more segments: the
// segment's row of a one-pixel-wide colour column is painted in the juice colour and the
// glass shader's fill level rises smoothly to match. The colour is taken from the fruit only
// at every `changeColorEveryAfter` segments, so the glass shows bands.
// Shader properties: "_FillMap" (the column), "_FillAmount" (level), "_BackFaceColor"
// (the surface seen from above), all through the glass's UnifiedRenderer.
#include <memory>
#include <vector>

#include "framework/core/engine.h"
#include "game/events/local_events.h"
#include "platform/render/texture.h"
#include "platform/tween/tween_engine.h"
#include "unified_renderer/unified_renderer.h"

class FruitJuiceFiller : public GameComponent {
    KESTREL_CLASS(FruitJuiceFiller, GameComponent)
public:
    static void Reflect(TypeBuilder<FruitJuiceFiller>& t);

    // Every juice glass of the loaded scenes, set when a glass starts; empty once any glass
    // is destroyed, which stops every glass from filling.
    static std::vector<Ref<FruitJuiceFiller>>& instances();
    static bool instancesSet();

    // Listener of SliceBlended: every glass fills the slice's fillByAmount segments.
    static void OnFruitSliced(LocalEvents::SliceBlended& e);
    // Adds one segment in the slice's colour (see the class comment).
    void FruitSliced(LocalEvents::SliceBlended& e);

    void onStarted() override;
    void onDestroyed() override;
    void onValuesEdited() override;

    int fillSegments = 10;            // texture rows
    Ref<UnifiedRenderer> uniRend;
    float fillDuration = 0.5f;        // seconds of one fill tween
    int changeColorEveryAfter = 5;    // segments per colour band (at least 1)
    float fillAmountMul = 0.9f;       // level of a full glass, 0..1 of its height

    std::shared_ptr<platform::Texture2D> fillMap;
    int juiceIndex = 0;                    // filled segments; also the row painted next
    Color lastJuiceColor{0.f, 0.f, 0.f, 0.f};
    platform::TweenHandle fillTween, backFaceTween;

private:
    void DoFill();
};
