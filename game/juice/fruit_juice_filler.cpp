/*
 * Turns each blended slice into filled segments on the juice glasses. A static listener walks a
 * process-wide registry of glasses and calls FruitSliced on each one once per segment; that paints
 * one texture row and restarts the tweens that raise the level. The registry is rebuilt whenever a
 * glass starts and dropped when one is destroyed, so filling works only between those two moments.
 */
#include "game/juice/fruit_juice_filler.h"

#include "framework/core/log.h"
#include "game/events/eventer.h"
#include "unified_renderer/unified_renderer_tweens.h"

namespace {
// The flag is kept apart from the list so that "no registry" differs from a registry that happens
// to be empty.
struct Instances {
    std::vector<Ref<FruitJuiceFiller>> list;
    bool set = false;
};
Instances& Registry() {
    static Instances r;
    return r;
}
}  // namespace

void FruitJuiceFiller::Reflect(TypeBuilder<FruitJuiceFiller>& t) {
    t.field("fillSegments", &FruitJuiceFiller::fillSegments);
    t.field("uniRend", &FruitJuiceFiller::uniRend);
    t.field("fillDuration", &FruitJuiceFiller::fillDuration);
    t.field("changeColorEveryAfter", &FruitJuiceFiller::changeColorEveryAfter);
    t.field("fillAmountMul", &FruitJuiceFiller::fillAmountMul);
    // The marker ties this static method to the local event bus; no glass subscribes by itself.
    t.method("OnFruitSliced", &FruitJuiceFiller::OnFruitSliced).methodMarker<OnLocalEventAttribute>();
}

std::vector<Ref<FruitJuiceFiller>>& FruitJuiceFiller::instances() { return Registry().list; }
bool FruitJuiceFiller::instancesSet() { return Registry().set; }

void FruitJuiceFiller::OnFruitSliced(LocalEvents::SliceBlended& e) {
    Instances& r = Registry();
    if (!r.set) return;
    const SlicedFruit* slice = e.slicedFruit.get();
    if (!slice) return;
    // Read once, so the number of segments stays fixed while listeners run. Zero or less fills
    // nothing.
    const int count = slice->fillByAmount;
    // Indexed rather than iterated, because the list may be cleared during the loop and iterators
    // into it would dangle.
    for (std::size_t i = 0; i < r.list.size(); ++i) {
        for (int n = 0; n < count; ++n) {
            // A listener of an earlier glass may have ended the registry.
            if (!r.set || i >= r.list.size()) return;
            if (FruitJuiceFiller* glass = r.list[i].get()) glass->FruitSliced(e);
        }
    }
}

void FruitJuiceFiller::onValuesEdited() {
    // The value is the divisor of a modulo in FruitSliced, where zero would be undefined
    // behaviour.
    if (changeColorEveryAfter < 1) {
        LogError("FruitJuiceFiller: changeColorEveryAfter must be at least 1, not " +
                     std::to_string(changeColorEveryAfter) + "; every segment takes its own colour",
                 &sceneObject());
        changeColorEveryAfter = 1;
    }
    // The count is both the texture height and the divisor of the fill level.
    if (fillSegments < 1) {
        LogError("FruitJuiceFiller: fillSegments must be at least 1, not " + std::to_string(fillSegments) +
                     "; the glass has one segment",
                 &sceneObject());
        fillSegments = 1;
    }
}

void FruitJuiceFiller::onStarted() {
    Instances& r = Registry();
    // Each starting glass rebuilds the whole list, so start order does not matter and no glass is
    // listed twice.
    r.list.clear();
    for (FruitJuiceFiller* f : world().FindComponents<FruitJuiceFiller>(false)) r.list.emplace_back(f);
    r.set = true;
    fillMap = std::make_shared<platform::Texture2D>(1, fillSegments, platform::FilterMode::Point,
                                                    platform::WrapMode::Clamp);
    fillMap->name = sceneObject().name() + " fill map";
    if (!uniRend) {
        LogError("FruitJuiceFiller: uniRend is not set; the glass is not drawn filled", &sceneObject());
        return;
    }
    // The texture is handed over once; later segments repaint and upload this same one.
    uniRend->TrySetPropertyValue<platform::TextureRef>("_FillMap", fillMap, -1, true);
    uniRend->TrySetPropertyValue<float>("_FillAmount", 0.f, -1, true);
}

void FruitJuiceFiller::onDestroyed() {
    Instances& r = Registry();
    r.list.clear();
    r.set = false;
}

void FruitJuiceFiller::FruitSliced(LocalEvents::SliceBlended& e) {
    if (!fillMap) return;  // not started yet
    // With the default 5, colours are taken at segments 0 and 5, and segments 1 to 4 repeat the
    // colour of segment 0.
    if (juiceIndex % changeColorEveryAfter == 0) {
        if (const SlicedFruit* slice = e.slicedFruit.get()) lastJuiceColor = slice->sliceParticleColor.colorMax;
    }
    fillMap->SetPixel(0, juiceIndex, lastJuiceColor);
    fillMap->Upload();
    if (juiceIndex < fillSegments) {
        // Counted before DoFill, which computes the level from the number of segments already
        // filled.
        ++juiceIndex;
        DoFill();
    }
}

void FruitJuiceFiller::DoFill() {
    // Read before the Kill below ends the tween. A segment that arrives 0.2 s into a running fill
    // gives the new tween 0.2 + 0.5 = 0.7 s.
    const float elapsed = fillTween.IsActive() ? fillTween.Elapsed() : 0.f;
    fillTween.Kill();
    backFaceTween.Kill();
    backFaceTween = DOColor(uniRend.get(), "_BackFaceColor", lastJuiceColor, fillDuration * 0.5f, -1);
    // Three of ten segments with a multiplier of 0.9 give a level of 0.27.
    const float target = fillAmountMul * static_cast<float>(juiceIndex) / static_cast<float>(fillSegments);
    fillTween = DOFloat(uniRend.get(), "_FillAmount", target, elapsed + fillDuration, -1);
}
