#pragma once
// Blender: the feedback of the fruit pipeline — a haptic pulse and a sound for every slice, a
// coloured drip and a random propeller shake for every blended piece, confetti and the win
// sound when the game finishes (whatever the outcome).
#include <glm/vec2.hpp>

#include "framework/audio/sound_asset.h"
#include "game/core/dependency_behaviour.h"
#include "game/events/local_events.h"
#include "game/flow/game_state.h"
#include "platform/tween/tween_engine.h"

class Blender : public ServiceDependencyBehaviour<Blender> {
    KESTREL_CLASS(Blender, ServiceDependencyBehaviour<Blender>)
public:
    static void Reflect(TypeBuilder<Blender>& t);

    // Listener of FruitSliced: the lightest haptic pulse and the slice sound, for every slice.
    static void OnFruitSliced(LocalEvents::FruitSliced& e);
    // Listener of SliceBlended: Blend(the slice).
    static void OnSliceBlended(LocalEvents::SliceBlended& e);
    // A drip in the slice's colour at dripPfxPosTran, then Shake().
    void Blend(SlicedFruit& slicedFruit);
    // Completes a running propeller shake, then starts a new one drawn from the ranges.
    void Shake();
    // Whatever the outcome: the confetti and the win sound.
    void ShowFinish(GameOutcome outcome);
    [[nodiscard]] const platform::TweenHandle& currentShake() const { return propellerShake; }

    void onStarted() override;

    Ref<Transform> dripPfxPosTran;
    Ref<Transform> blenderPropeller;
    glm::vec2 shakeStrengthMinMax{0.f, 0.f};  // world units
    glm::vec2 shakeDurMinMax{0.f, 0.f};       // seconds
    glm::vec2 shakeVibratoMinMax{0.f, 0.f};   // vibration count
    Ref<SceneObject> confettiShowObj;
    Ref<SoundAsset> sliceSound;
    Ref<SoundAsset> winSound;

protected:
    platform::TweenHandle propellerShake;
};
