#pragma once
// ShredderController: animates the shredder at the bottom of the level: two blades that
// spin without end in opposite directions and a holder that bobs up and down. The pieces
// themselves are carried by a trigger tagged "Shredder" (see SlicedFruit).
#include <glm/vec3.hpp>

#include "framework/core/engine.h"
#include "platform/tween/animation_curve.h"
#include "platform/tween/tween_engine.h"

class ShredderController : public GameComponent {
    KESTREL_CLASS(ShredderController, GameComponent)
public:
    static void Reflect(TypeBuilder<ShredderController>& t);

    // Switches the blades and the bob between the idle and the working pace (the game
    // switches to working once, at creation).
    void UpdateShredderShake(bool isWorking);
    // `from`'s world Euler angles (degrees, each in 0..360) with `withRot` added to z.
    static glm::vec3 GetRotation(const Transform& from, float withRot);

    void onCreated() override;

    Ref<Transform> shredderHolder;
    Ref<Transform> leftShredder;
    Ref<Transform> rightShredder;
    float rotationsPerSecond = 1.f;     // loops per second
    float defaultRotationAngle = 360.f;  // degrees per loop, idle
    float workRotationAngle = 210.f;     // degrees per loop, working
    float shakeDur = 0.5f;               // seconds of one bob
    float shakeAmp = 0.25f;              // world units, idle bob height
    float shakeWorkMult = 2.f;           // bob height factor when working
    platform::AnimationCurve shakeEaseCurve;

    platform::TweenHandle shakeTweener, leftRotTweener, rightRotTweener;
    glm::vec3 shredderStartPos{0.f};
};
