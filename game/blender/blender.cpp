/*
 * Answers game events with sound, haptics, particles and motion. Two static listeners receive the
 * slice events and find the live Blender through Acquire, so they do nothing when there is none. A
 * blended slice goes through Blend, which takes a drip effect from the GameManager's factory and
 * then calls Shake. onStarted subscribes ShowFinish to the end of the game, so that part needs the
 * GameManager reference to be set by then.
 */
#include "game/blender/blender.h"

#include "framework/audio/sound_manager.h"
#include "framework/core/log.h"
#include "framework/utilities/vector_extensions.h"
#include "game/events/eventer.h"
#include "game/flow/game_manager.h"
#include "game/fruit/sliced_fruit.h"
#include "haptics/haptic_feedback_controller.h"
#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween_system.h"

void Blender::Reflect(TypeBuilder<Blender>& t) {
    t.field("dripPfxPosTran", &Blender::dripPfxPosTran);
    t.field("blenderPropeller", &Blender::blenderPropeller);
    t.field("shakeStrengthMinMax", &Blender::shakeStrengthMinMax);
    t.field("shakeDurMinMax", &Blender::shakeDurMinMax);
    t.field("shakeVibratoMinMax", &Blender::shakeVibratoMinMax);
    t.field("confettiShowObj", &Blender::confettiShowObj);
    t.field("sliceSound", &Blender::sliceSound);
    t.field("winSound", &Blender::winSound);
    t.method("OnFruitSliced", &Blender::OnFruitSliced).methodMarker<OnLocalEventAttribute>();
    t.method("OnSliceBlended", &Blender::OnSliceBlended).methodMarker<OnLocalEventAttribute>();
    t.method("Shake", &Blender::Shake);
}

void Blender::onStarted() {
    GameManager* gm = gameManager.get();
    if (!gm) {
        LogError("Blender: no GameManager; the confetti and win sound never show", &sceneObject());
        return;
    }
    gm->OnGameFinished.Add(this, &Blender::ShowFinish);
}

void Blender::ShowFinish(GameOutcome) {
    if (SceneObject* confetti = confettiShowObj.get()) confetti->SetActive(true);
    SoundManager::PlayOnce(winSound.get());
}

void Blender::OnFruitSliced(LocalEvents::FruitSliced&) {
    Blender* self = Acquire();
    if (!self) return;
    if (HapticFeedbackController* haptics = HapticFeedbackController::Instance()) haptics->MakeHapticFeedback(0);
    SoundManager::PlayOnce(self->sliceSound.get());
}

void Blender::OnSliceBlended(LocalEvents::SliceBlended& e) {
    Blender* self = Acquire();
    SlicedFruit* slice = e.slicedFruit.get();
    if (self && slice) self->Blend(*slice);
}

void Blender::Blend(SlicedFruit& slicedFruit) {
    GameManager* gm = gameManager.get();
    // Without a GameManager or an effect the drip is skipped, but the shake below still runs.
    if (SlicePfxController* fx = gm ? gm->BlendDripPfxFactory.Next().get() : nullptr) {
        if (const Transform* at = dripPfxPosTran.get()) fx->transform().SetPosition(at->position());
        fx->Init(slicedFruit.sliceParticleColor);
        fx->Play();
    }
    Shake();
}

void Blender::Shake() {
    // The old shake is completed first so that two of these tweens never move the propeller at
    // once.
    if (propellerShake.IsActive()) propellerShake.Complete();
    // The three draws come before the propeller check, so a missing propeller does not change how
    // many random values are used. Their order matters to a run that must repeat.
    const float duration = VectorExtensions::GetRandomElement(shakeDurMinMax);
    const float strength = VectorExtensions::GetRandomElement(shakeStrengthMinMax);
    const int vibrato = VectorExtensions::GetRandomElementInt(shakeVibratoMinMax);
    Transform* propeller = blenderPropeller.get();
    if (!propeller) return;
    propellerShake = platform::DOShakePosition(platform::Tweens(world()), *propeller, duration, glm::vec3(strength), vibrato,
                                               90.f, false, true);
}
