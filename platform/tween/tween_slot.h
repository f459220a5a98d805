#pragma once
// Internal: the pooled storage of one tween. Included by the engine's sources only.
#include <functional>
#include <vector>

#include "platform/tween/tween_engine.h"

namespace platform::detail {

enum class TweenMode : std::uint8_t { Value, Shake, Punch };
enum class SlotState : std::uint8_t { Free, Alive, Dead };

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

    std::vector<glm::vec3> shakePoints;  // offsets at the ends of the shake's segments
};

}  // namespace platform::detail
