/*
 * Builds tweens that read and write one property of a Transform through a getter and a setter.
 * Moves, scales and rotations go through one shared template, while shakes and punches set up
 * their own pair because the engine takes them through other calls. Each tween gets the transform
 * both as target, which Kill and Complete match on, and as link, which ends the tween once the
 * object is gone. The functions return the engine's handle, so further settings can be chained.
 */
#include "platform/tween/transform_tweens.h"

#include "platform/reflect/field_codec.h"

namespace platform {
namespace {

// Getters and setters hold a weak reference: after the object is gone they read a neutral
// value and write nothing (the engine's link check stops the tween before that happens).
template <class T, class Get, class Set>
TweenHandle TransformTo(TweenEngine& engine, Transform& transform, const T& end, float duration,
                        Get get, Set set) {
    // The callbacks outlive this call, so they capture the weak reference and not the parameter.
    Ref<Transform> ref(&transform);
    return engine
        .To([ref, get] { return ref ? get(*ref.get()) : T{}; },
            [ref, set](const T& v) {
                if (Transform* t = ref.get()) set(*t, v);
            },
            end, duration)
        .SetTarget(&transform)
        .SetLink(&transform);
}

}  // namespace

TweenHandle DOMove(TweenEngine& engine, Transform& transform, const glm::vec3& end, float duration,
                   bool snapping) {
    // T is deduced from the end value, so the getter and setter must use that same type. Snapping
    // rounds each coordinate to a whole number as it is written.
    return TransformTo(
               engine, transform, end, duration, [](Transform& t) { return t.position(); },
               [](Transform& t, const glm::vec3& v) { t.SetPosition(v); })
        .SetSnapping(snapping);
}

TweenHandle DOLocalMove(TweenEngine& engine, Transform& transform, const glm::vec3& end,
                        float duration, bool snapping) {
    return TransformTo(
               engine, transform, end, duration, [](Transform& t) { return t.localPosition(); },
               [](Transform& t, const glm::vec3& v) { t.SetLocalPosition(v); })
        .SetSnapping(snapping);
}

TweenHandle DOScale(TweenEngine& engine, Transform& transform, const glm::vec3& end,
                    float duration) {
    return TransformTo(
        engine, transform, end, duration, [](Transform& t) { return t.localScale(); },
        [](Transform& t, const glm::vec3& v) { t.SetLocalScale(v); });
}

TweenHandle DOScale(TweenEngine& engine, Transform& transform, float end, float duration) {
    // The same factor goes to all three axes.
    return DOScale(engine, transform, glm::vec3(end), duration);
}

TweenHandle DORotate(TweenEngine& engine, Transform& transform, const glm::quat& end,
                     float duration) {
    return TransformTo(
        engine, transform, end, duration, [](Transform& t) { return t.rotation(); },
        [](Transform& t, const glm::quat& q) { t.SetRotation(q); });
}

TweenHandle DORotate(TweenEngine& engine, Transform& transform, const glm::vec3& endEulerDegrees,
                     float duration, RotateMode mode) {
    // A quaternion holds an orientation and not a number of turns, so an end of 360 degrees here
    // is the same as 0 and gives no spin.
    if (mode == RotateMode::Fast)
        return DORotate(engine, transform, QuatFromEulerDegrees(endEulerDegrees), duration);
    // The angles are read once, at the start, and then interpolated as plain numbers: from 0 to
    // 360 with a linear ease, half time writes 180. Incremental loops go on from 360 to 720.
    return TransformTo(
        engine, transform, endEulerDegrees, duration, [](Transform& t) { return t.eulerAngles(); },
        [](Transform& t, const glm::vec3& e) { t.SetEulerAngles(e); });
}

TweenHandle DOLocalRotate(TweenEngine& engine, Transform& transform,
                          const glm::vec3& endEulerDegrees, float duration, RotateMode mode) {
    // No DOLocalRotate overload takes a quaternion, so the Fast case is built here.
    if (mode == RotateMode::Fast) {
        return TransformTo(
            engine, transform, QuatFromEulerDegrees(endEulerDegrees), duration,
            [](Transform& t) { return t.localRotation(); },
            [](Transform& t, const glm::quat& q) { t.SetLocalRotation(q); });
    }
    return TransformTo(
        engine, transform, endEulerDegrees, duration,
        [](Transform& t) { return t.localEulerAngles(); },
        [](Transform& t, const glm::vec3& e) { t.SetLocalEulerAngles(e); });
}

TweenHandle DOShakePosition(TweenEngine& engine, Transform& transform, float duration,
                            const glm::vec3& strength, int vibrato, float randomness, bool snapping,
                            bool fadeOut) {
    // The engine hands the setter the start position plus an offset, not the offset alone. All
    // three coordinates are written, so an axis with strength 0 is held at its start value while
    // the shake runs.
    Ref<Transform> ref(&transform);
    ShakeSettings s;
    s.strength = strength;
    s.vibrato = vibrato;
    s.randomness = randomness;
    s.snapping = snapping;
    s.fadeOut = fadeOut;
    return engine
        .Shake([ref] { return ref ? ref->localPosition() : glm::vec3(0.f); },
               [ref](const glm::vec3& v) {
                   if (Transform* t = ref.get()) t->SetLocalPosition(v);
               },
               duration, s)
        .SetTarget(&transform)
        .SetLink(&transform);
}

TweenHandle DOShakePosition(TweenEngine& engine, Transform& transform, float duration,
                            float strength, int vibrato, float randomness, bool snapping,
                            bool fadeOut) {
    // One number shakes all three axes equally; pass a vector with a zero to keep an axis still.
    return DOShakePosition(engine, transform, duration, glm::vec3(strength), vibrato, randomness,
                           snapping, fadeOut);
}

TweenHandle DOPunchPosition(TweenEngine& engine, Transform& transform, const glm::vec3& punch,
                            float duration, int vibrato, float elasticity) {
    // As with the shake, the origin is the local position read when the tween starts, and the
    // offset is zero again at the end.
    Ref<Transform> ref(&transform);
    return engine
        .Punch([ref] { return ref ? ref->localPosition() : glm::vec3(0.f); },
               [ref](const glm::vec3& v) {
                   if (Transform* t = ref.get()) t->SetLocalPosition(v);
               },
               punch, duration, vibrato, elasticity)
        .SetTarget(&transform)
        .SetLink(&transform);
}

}  // namespace platform
