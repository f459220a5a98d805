#pragma once
// Our own small tween engine: getter/setter tweens of floats, vectors, colours and rotations,
// position shakes and punches, with eases, custom curves, delay, loops, scaled or unscaled
// time, targets and callbacks. Tweens live in pooled slots owned by a TweenEngine, which the
// frame loop updates once per frame; code holds TweenHandles, weak index + generation ids.
// Main thread only.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/math/color.h"
#include "platform/object/object.h"
#include "platform/tween/animation_curve.h"
#include "platform/tween/ease.h"

namespace platform {

class TweenEngine;

// How a tween with several loops plays them. Restart: every loop runs start to end.
// Yoyo: odd loops run backwards, end to start. Incremental: every loop continues from where
// the previous one ended, shifted by (end - start) each time.
enum class LoopType : std::uint8_t { Restart, Yoyo, Incremental };

namespace detail {

enum class TweenKind : std::uint8_t { Float, Vec2, Vec3, Vec4, Color, Quat };

// Maps a tweenable value type to its kind and to the 4-float storage of the engine.
template <class T>
struct TweenValue;
template <>
struct TweenValue<float> {
    static constexpr TweenKind kind = TweenKind::Float;
    static glm::vec4 Store(float v) { return {v, 0.f, 0.f, 0.f}; }
    static float Load(const glm::vec4& v) { return v.x; }
};
template <>
struct TweenValue<glm::vec2> {
    static constexpr TweenKind kind = TweenKind::Vec2;
    static glm::vec4 Store(const glm::vec2& v) { return {v, 0.f, 0.f}; }
    static glm::vec2 Load(const glm::vec4& v) { return {v.x, v.y}; }
};
template <>
struct TweenValue<glm::vec3> {
    static constexpr TweenKind kind = TweenKind::Vec3;
    static glm::vec4 Store(const glm::vec3& v) { return {v, 0.f}; }
    static glm::vec3 Load(const glm::vec4& v) { return {v.x, v.y, v.z}; }
};
template <>
struct TweenValue<glm::vec4> {
    static constexpr TweenKind kind = TweenKind::Vec4;
    static glm::vec4 Store(const glm::vec4& v) { return v; }
    static glm::vec4 Load(const glm::vec4& v) { return v; }
};
template <>
struct TweenValue<Color> {
    static constexpr TweenKind kind = TweenKind::Color;
    static glm::vec4 Store(const Color& c) { return c.ToVec4(); }
    static Color Load(const glm::vec4& v) { return Color(v); }
};
template <>
struct TweenValue<glm::quat> {
    static constexpr TweenKind kind = TweenKind::Quat;
    static glm::vec4 Store(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
    static glm::quat Load(const glm::vec4& v) { return glm::quat(v.w, v.x, v.y, v.z); }
};

struct TweenSlot;

}  // namespace detail

// float, glm::vec2/3/4, Color, glm::quat (rotations interpolate along the shortest arc).
template <class T>
concept Tweenable = requires {
    detail::TweenValue<T>::kind;
};

// Weak handle to a tween. Once the tween has completed or been killed, every operation on
// the handle does nothing and every query answers as for a tween that is not active, even
// if the engine has reused the slot for another tween, or the engine itself is gone. Cheap
// to copy.
class TweenHandle {
public:
    TweenHandle() = default;

    // Running, waiting for its delay, or paused; false once completed or killed.
    [[nodiscard]] bool IsActive() const;
    // Active and not paused.
    [[nodiscard]] bool IsPlaying() const;
    // Seconds played, delay excluded: of all loops, or of the current loop only.
    [[nodiscard]] float Elapsed(bool includeLoops = true) const;
    // Seconds of one loop.
    [[nodiscard]] float Duration() const;
    [[nodiscard]] int CompletedLoops() const;
    [[nodiscard]] const void* Target() const;

    // Settings; each returns the handle for chaining. Settings given after the tween has
    // started take effect from the next update (a delay then no longer matters).
    TweenHandle SetEase(Ease ease) const;
    // `overshootOrAmplitude`: Back overshoot (default 1.70158) or Elastic amplitude.
    TweenHandle SetEase(Ease ease, float overshootOrAmplitude,
                        float period = kDefaultElasticPeriod) const;
    // Eases by a curve evaluated over 0..1 (copied into the tween).
    TweenHandle SetEase(const AnimationCurve& curve) const;
    // Seconds before the tween starts (in its own time, scaled or unscaled).
    TweenHandle SetDelay(float seconds) const;
    // Number of loops in all (1 = play once); -1 loops for ever.
    TweenHandle SetLoops(int loops, LoopType type = LoopType::Restart) const;
    // True: advance on unscaled (real) frame time, ignoring the time scale.
    TweenHandle SetUpdate(bool unscaledTime) const;
    // Opaque key that Kill(target) and Complete(target) select by; usually the animated object.
    TweenHandle SetTarget(const void* target) const;
    // The tween stops silently (no callbacks) once `object` is destroyed. Null clears the link.
    TweenHandle SetLink(Object* object) const;
    // Round the animated components to whole numbers (not rotations).
    TweenHandle SetSnapping(bool snapping) const;

    // Callbacks. OnUpdate after each update that set a value (at the last one the tween
    // already reports inactive); OnStepComplete after each loop but the last; OnComplete
    // when the tween reaches its end (or Complete with callbacks); OnKill whenever it stops
    // for any reason but a destroyed link, after OnComplete. Callbacks may create, complete
    // and kill tweens, their own included.
    TweenHandle OnUpdate(std::function<void()> callback) const;
    TweenHandle OnStepComplete(std::function<void()> callback) const;
    TweenHandle OnComplete(std::function<void()> callback) const;
    TweenHandle OnKill(std::function<void()> callback) const;

    void Pause() const;
    void Play() const;
    // Jumps to the end state (of the last loop; of the current loop when looping for ever),
    // sets it, and ends the tween. With `withCallbacks` OnComplete runs; OnKill always runs.
    void Complete(bool withCallbacks = true) const;
    // Stops the tween where it is. With `complete` it is completed (with callbacks) instead.
    void Kill(bool complete = false) const;

    // Change the start or end value of a running (or not yet started) tween, keeping its
    // duration and elapsed time: the next update continues on the new path. A start value
    // given before the tween starts replaces the getter's value. With `snapStartValue` the
    // current value becomes the start and the current loop restarts. T must be the tween's
    // value type; shakes and punches have no start or end. Answers whether it changed.
    template <Tweenable T>
    bool ChangeStartValue(const T& value) const;
    template <Tweenable T>
    bool ChangeEndValue(const T& value, bool snapStartValue = false) const;
    template <Tweenable T>
    bool ChangeValues(const T& start, const T& end) const;

    friend bool operator==(const TweenHandle&, const TweenHandle&) = default;

private:
    friend class TweenEngine;
    TweenHandle(std::uint32_t engineId, std::uint32_t index, std::uint32_t generation)
        : m_engineId(engineId), m_index(index), m_generation(generation) {}
    [[nodiscard]] TweenEngine* Engine() const;
    [[nodiscard]] detail::TweenSlot* Slot() const;

    std::uint32_t m_engineId = 0;  // 0: no engine
    std::uint32_t m_index = 0;
    std::uint32_t m_generation = 0;
};

// Parameters of a position shake.
struct ShakeSettings {
    glm::vec3 strength{1.f};  // largest offset per axis, world units
    int vibrato = 10;         // direction changes per second
    float randomness = 90.f;  // degrees: 0 swings back and forth on one line, 180 any direction
    bool snapping = false;    // round positions to whole units
    bool fadeOut = true;      // offsets shrink to 0 towards the end
};

class TweenEngine {
public:
    // `seed` drives the shake patterns, so equal seeds and calls give equal shakes.
    explicit TweenEngine(std::uint64_t seed = 1);
    ~TweenEngine();
    TweenEngine(const TweenEngine&) = delete;
    TweenEngine& operator=(const TweenEngine&) = delete;

    // Advances every running tween: scaled tweens by `scaledDt`, unscaled ones by
    // `unscaledDt` (seconds). Tweens created during the update first advance next update.
    // Allocates nothing once the pool has grown to its working size.
    void Update(float scaledDt, float unscaledDt);

    // Tween from the getter's value (read when the tween starts, after its delay) to `end`
    // over `duration` seconds, calling `setter` with each new value.
    template <Tweenable T, std::invocable G, std::invocable<const T&> S>
    TweenHandle To(G getter, S setter, const T& end, float duration);

    // Shakes a position: the getter's value when the shake starts is the origin, the setter
    // gets origin + a random offset that changes direction `vibrato` times a second and
    // ends exactly at the origin. Linear ease unless set otherwise.
    template <std::invocable G, std::invocable<const glm::vec3&> S>
    TweenHandle Shake(G getter, S setter, float duration, const ShakeSettings& settings = {});

    // Punches a position: swings towards origin + `punch` and back `vibrato` times a second,
    // dying out, ending at the origin. `elasticity` 0..1: how far each swing goes past the
    // origin backwards (0 = not at all).
    template <std::invocable G, std::invocable<const glm::vec3&> S>
    TweenHandle Punch(G getter, S setter, const glm::vec3& punch, float duration, int vibrato = 10,
                      float elasticity = 1.f);

    // By target key: numbers of tweens affected. Null selects nothing.
    int Kill(const void* target, bool complete = false);
    int Complete(const void* target, bool withCallbacks = true);
    // Tweens created by callbacks while these run are left running.
    int KillAll(bool complete = false);
    int CompleteAll(bool withCallbacks = true);
    [[nodiscard]] bool IsTweening(const void* target) const;
    // Tweens that are active (running, delayed or paused).
    [[nodiscard]] int ActiveCount() const;
    // Slots allocated so far (active plus free).
    [[nodiscard]] int PoolSize() const { return static_cast<int>(m_slots.size()); }

    void SetSeed(std::uint64_t seed) { m_rng = seed; }

private:
    friend class TweenHandle;
    using Getter = std::function<glm::vec4()>;
    using Setter = std::function<void(const glm::vec4&)>;

    TweenHandle Create(detail::TweenKind kind, Getter get, Setter set, const glm::vec4& end,
                       float duration);
    TweenHandle CreateShake(Getter get, Setter set, float duration, const ShakeSettings& s);
    TweenHandle CreatePunch(Getter get, Setter set, const glm::vec3& punch, float duration,
                            int vibrato, float elasticity);
    [[nodiscard]] detail::TweenSlot* Find(std::uint32_t index, std::uint32_t generation) const;
    // The live engine of that id, or null once it is destroyed.
    [[nodiscard]] static TweenEngine* Lookup(std::uint32_t id);

    bool ChangeValues(detail::TweenSlot& s, detail::TweenKind kind, const glm::vec4* start,
                      const glm::vec4* end, bool snapStart);
    void Advance(detail::TweenSlot& s, float dt);
    void StartIfNeeded(detail::TweenSlot& s);
    void Apply(detail::TweenSlot& s);
    void FinishAtEnd(detail::TweenSlot& s, bool withCallbacks);
    void CompleteSlot(detail::TweenSlot& s, bool withCallbacks);
    void KillSlot(detail::TweenSlot& s);
    // Ends the tween silently when its linked object is gone; answers whether it did.
    bool DropIfLinkLost(detail::TweenSlot& s);
    // Runs a user callback guarded so that slots are not recycled while it runs.
    void Invoke(const std::function<void()>& f);
    // Completes or kills the alive tweens of `target` (all when null); answers how many.
    int FinishMatching(const void* target, bool complete, bool withCallbacks);
    void Recycle();
    std::uint64_t NextBits();  // the engine's random sequence (seeds of shakes)

    // Slots are individually allocated so their addresses survive pool growth during
    // callbacks; `m_active` holds the active slot indices in creation order.
    std::vector<std::unique_ptr<detail::TweenSlot>> m_slots;
    std::vector<std::uint32_t> m_active;
    std::vector<std::uint32_t> m_free;
    int m_busy = 0;  // > 0 while updating or inside a callback: recycling is deferred
    bool m_dead = false;
    std::uint64_t m_rng;
    std::uint32_t m_id;  // index in the table of live engines, never reused
};

// ---- template definitions ----

template <Tweenable T, std::invocable G, std::invocable<const T&> S>
TweenHandle TweenEngine::To(G getter, S setter, const T& end, float duration) {
    using V = detail::TweenValue<T>;
    return Create(
        V::kind, [g = std::move(getter)]() mutable { return V::Store(static_cast<T>(g())); },
        [s = std::move(setter)](const glm::vec4& v) mutable { s(V::Load(v)); }, V::Store(end),
        duration);
}

template <std::invocable G, std::invocable<const glm::vec3&> S>
TweenHandle TweenEngine::Shake(G getter, S setter, float duration, const ShakeSettings& settings) {
    using V = detail::TweenValue<glm::vec3>;
    return CreateShake(
        [g = std::move(getter)]() mutable { return V::Store(static_cast<glm::vec3>(g())); },
        [s = std::move(setter)](const glm::vec4& v) mutable { s(V::Load(v)); }, duration, settings);
}

template <std::invocable G, std::invocable<const glm::vec3&> S>
TweenHandle TweenEngine::Punch(G getter, S setter, const glm::vec3& punch, float duration,
                               int vibrato, float elasticity) {
    using V = detail::TweenValue<glm::vec3>;
    return CreatePunch(
        [g = std::move(getter)]() mutable { return V::Store(static_cast<glm::vec3>(g())); },
        [s = std::move(setter)](const glm::vec4& v) mutable { s(V::Load(v)); }, punch, duration,
        vibrato, elasticity);
}

template <Tweenable T>
bool TweenHandle::ChangeStartValue(const T& value) const {
    detail::TweenSlot* s = Slot();
    const glm::vec4 v = detail::TweenValue<T>::Store(value);
    return s && Engine()->ChangeValues(*s, detail::TweenValue<T>::kind, &v, nullptr, false);
}

template <Tweenable T>
bool TweenHandle::ChangeEndValue(const T& value, bool snapStartValue) const {
    detail::TweenSlot* s = Slot();
    const glm::vec4 v = detail::TweenValue<T>::Store(value);
    return s &&
           Engine()->ChangeValues(*s, detail::TweenValue<T>::kind, nullptr, &v, snapStartValue);
}

template <Tweenable T>
bool TweenHandle::ChangeValues(const T& start, const T& end) const {
    detail::TweenSlot* s = Slot();
    const glm::vec4 a = detail::TweenValue<T>::Store(start);
    const glm::vec4 b = detail::TweenValue<T>::Store(end);
    return s && Engine()->ChangeValues(*s, detail::TweenValue<T>::kind, &a, &b, false);
}

}  // namespace platform
