#pragma once
// Tweens of a Transform's position, rotation and scale. Each tween's target is the transform
// (so Kill(&transform) and Complete(&transform) select it) and it stops silently once the
// transform's object is destroyed. Start values are read when the tween starts.
#include "platform/scene/transform.h"
#include "platform/tween/tween_engine.h"

namespace platform {

// How an Euler-angle rotation travels. Fast: the shortest way to the end orientation.
// FullAngle: each angle goes from its start to its end value in degrees, so 360 is a full
// turn and loops of the Incremental kind keep spinning.
enum class RotateMode : std::uint8_t { Fast, FullAngle };

// World position (metres) to `end` over `duration` seconds.
TweenHandle DOMove(TweenEngine& engine, Transform& transform, const glm::vec3& end, float duration,
                   bool snapping = false);
// Position relative to the parent.
TweenHandle DOLocalMove(TweenEngine& engine, Transform& transform, const glm::vec3& end,
                        float duration, bool snapping = false);
// Local scale.
TweenHandle DOScale(TweenEngine& engine, Transform& transform, const glm::vec3& end,
                    float duration);
TweenHandle DOScale(TweenEngine& engine, Transform& transform, float end, float duration);
// World rotation, along the shortest arc.
TweenHandle DORotate(TweenEngine& engine, Transform& transform, const glm::quat& end,
                     float duration);
// World rotation to Euler angles in degrees (the transform's Z, X, Y convention). With
// FullAngle the tween's value type is glm::vec3 (Euler degrees), so ChangeStartValue and
// ChangeEndValue take Euler angles; with Fast it is glm::quat.
TweenHandle DORotate(TweenEngine& engine, Transform& transform, const glm::vec3& endEulerDegrees,
                     float duration, RotateMode mode = RotateMode::Fast);
TweenHandle DOLocalRotate(TweenEngine& engine, Transform& transform,
                          const glm::vec3& endEulerDegrees, float duration,
                          RotateMode mode = RotateMode::Fast);
// Shakes the local position around where it is when the shake starts, ending there.
TweenHandle DOShakePosition(TweenEngine& engine, Transform& transform, float duration,
                            const glm::vec3& strength, int vibrato = 10, float randomness = 90.f,
                            bool snapping = false, bool fadeOut = true);
TweenHandle DOShakePosition(TweenEngine& engine, Transform& transform, float duration,
                            float strength = 1.f, int vibrato = 10, float randomness = 90.f,
                            bool snapping = false, bool fadeOut = true);
// Punches the local position towards +`punch` and back, ending where it started.
TweenHandle DOPunchPosition(TweenEngine& engine, Transform& transform, const glm::vec3& punch,
                            float duration, int vibrato = 10, float elasticity = 1.f);

}  // namespace platform
