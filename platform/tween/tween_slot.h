#pragma once
// Internal: the pooled storage of one tween. Included by the engine's sources only.
#include <functional>
#include <vector>

#include "platform/tween/tween_engine.h"

namespace platform::detail {

enum class TweenMode : std::uint8_t { Value, Shake, Punch };
enum class SlotState : std::uint8_t { Free, Alive, Dead };

// The path of a shake, made as it is read: segment i runs from point i-1 (the origin for
// i = 0) to point i; each point turns away from the previous one's direction and draws from
// the shake's own random sequence, so any point can be made again from `seed`. Reading
// forwards makes one point per segment crossed; reading backwards replays from the start.
// Its size does not depend on the shake's duration.
struct ShakePath {
    std::uint64_t seed = 0;
    std::int64_t count = 0;   // segments; the last one ends at the origin
    std::int64_t index = -1;  // the point `to` is; -1 before the first
    std::uint64_t rng = 0;    // the sequence after making `to`
    glm::vec3 dir{0.f};       // unit direction of `to`
    glm::vec3 from{0.f}, to{0.f};
};

struct TweenSlot {
    std::uint32_t generation = 1;
    SlotState state = SlotState::Free;
    TweenMode mode = TweenMode::Value;
    TweenKind kind = TweenKind::Float;
    LoopType loopType = LoopType::Restart;
    Ease ease = kDefaultEase;
    bool useCurve = false;
    bool unscaled = false;
    bool paused = false;
    bool snapping = false;
    bool started = false;
    bool startSet = false;
    bool linked = false;
    bool fadeOut = true;

    int loops = 1;  // -1: for ever
    int completedLoops = 0;
    int vibrato = 10;
    float duration = 0.f;  // seconds per loop
    float delay = 0.f;     // seconds
    float delayElapsed = 0.f;
    float position = 0.f;  // seconds into the current loop
    float easeParam = kDefaultBackOvershoot;
    float easePeriod = kDefaultElasticPeriod;
    float randomness = 90.f;  // shake, degrees
    float elasticity = 1.f;   // punch

    glm::vec4 start{0.f};
    glm::vec4 end{0.f};
    glm::vec3 strength{0.f};  // shake strength or punch vector

    AnimationCurve curve;
    const void* target = nullptr;
    Ref<Object> link;

    std::function<glm::vec4()> get;
    std::function<void(const glm::vec4&)> set;
    std::function<void()> onUpdate, onStepComplete, onComplete, onKill;

    ShakePath shake;
};

}  // namespace platform::detail
