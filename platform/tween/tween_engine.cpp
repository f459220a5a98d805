/*
 * Runs tweens kept in reusable slots and gives out handles that name a slot by engine id, index
 * and generation. Update passes time to Advance, which counts delay and loops; Apply then turns
 * progress into a value and calls the setter, and callbacks follow. User code can re-enter the
 * engine from any of these calls, so ending a tween only marks its slot dead. Recycle clears dead
 * slots once m_busy is back to 0. Code that calls a getter, setter or callback must therefore hold
 * m_busy and check the slot's state afterwards.
 */
#include "platform/tween/tween_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/log/log.h"
#include "platform/tween/tween_slot.h"

namespace platform {

using detail::SlotState;
using detail::TweenKind;
using detail::TweenMode;
using detail::TweenSlot;

namespace {

bool IsElastic(Ease e) {
    return e == Ease::InElastic || e == Ease::OutElastic || e == Ease::InOutElastic;
}

// The glm constructor takes w first, while the slot's vec4 keeps it last. Both conversions must
// agree on this.
glm::quat AsQuat(const glm::vec4& v) {
    return glm::quat(v.w, v.x, v.y, v.z);
}
glm::vec4 AsVec4(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}

// Moves a value path one loop on, for incremental loops.
void ShiftOneLoop(TweenSlot& s) {
    if (s.kind == TweenKind::Quat) {
        const glm::quat a = AsQuat(s.start);
        const glm::quat b = AsQuat(s.end);
        // The rotation that leads from a to b, applied once more to b: 0 to 90 degrees about an
        // axis becomes 90 to 180. Normalising stops rounding errors from growing over many loops.
        const glm::quat step = b * glm::inverse(a);
        s.start = s.end;
        s.end = AsVec4(glm::normalize(step * b));
    } else {
        // A path from 2 to 5 becomes 5 to 8.
        const glm::vec4 delta = s.end - s.start;
        s.start += delta;
        s.end += delta;
    }
}

// Progress along the value path at the current position: eased, mirrored on yoyo returns.
float Progress(const TweenSlot& s) {
    // A zero-length tween counts as being at its end, which also avoids dividing by zero.
    float t = s.duration > 0.f ? std::clamp(s.position / s.duration, 0.f, 1.f) : 1.f;
    // Odd loops run backwards. Time is mirrored before easing, so the way back retraces the same
    // values: a quarter into the return reads the curve at 0.75.
    if (s.loopType == LoopType::Yoyo && (s.completedLoops & 1)) t = 1.f - t;
    return s.useCurve ? s.curve.Evaluate(t) : EaseValue(s.ease, t, s.easeParam, s.easePeriod);
}

// splitmix64: small, fast, and the same sequence on every platform.
std::uint64_t SplitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float UnitRandom(std::uint64_t& state) {  // uniform in [0, 1)
    // Keeps the top 24 bits, as many as a float holds exactly, and divides by 2^24. The largest
    // result is 16777215 / 16777216, so rounding cannot produce 1.
    return static_cast<float>(SplitMix(state) >> 40) * (1.f / 16777216.f);
}

// A random unit vector along the axes that have a strength, so a flat shake (strength 0
// on one axis) swings fully within its plane.
glm::vec3 RandomShakeUnit(std::uint64_t& rng, const glm::vec3& strength) {
    const glm::vec3 mask(strength.x != 0.f, strength.y != 0.f, strength.z != 0.f);
    const float twoPi = 2.f * std::numbers::pi_v<float>;
    // An evenly spread direction is flattened onto the used axes and stretched back to length 1.
    // One that is almost perpendicular to them has too little left to normalise, so another is
    // drawn.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const float z = 2.f * UnitRandom(rng) - 1.f;
        const float phi = twoPi * UnitRandom(rng);
        const float r = std::sqrt(std::max(0.f, 1.f - z * z));
        const glm::vec3 v = glm::vec3(r * std::cos(phi), r * std::sin(phi), z) * mask;
        const float len = glm::length(v);
        if (len > 1e-3f) return v / len;
    }
    // Falls back to the first axis with a strength. If all are 0 the choice does not matter,
    // because the caller multiplies by the strength.
    return mask.x != 0.f ? glm::vec3(1, 0, 0) : mask.y != 0.f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
}

// Makes the shake's next point: it turns away from the previous direction by up to
// `randomness` degrees off a straight reversal and shrinks towards the end when fading out;
// the last point is the origin.
void NextShakePoint(TweenSlot& s) {
    detail::ShakePath& p = s.shake;
    // Point i is the end of segment i, and the previous end becomes its start. Points depend on
    // the direction and random state before them, so they can only be made in order.
    const std::int64_t i = p.index + 1;
    const std::int64_t n = p.count;
    p.from = p.to;
    p.index = i;
    if (i >= n - 1) {
        p.to = glm::vec3(0.f);
        return;
    }
    if (i == 0) {
        p.dir = RandomShakeUnit(p.rng, s.strength);
    } else {
        // The axis is perpendicular to the reversed direction. In a flat shake both vectors lie in
        // the plane, so the turn stays in it. With a single axis the cross product vanishes and
        // the shake simply reverses.
        const glm::vec3 back = -p.dir;
        glm::vec3 axis = glm::cross(back, RandomShakeUnit(p.rng, s.strength));
        const float len = glm::length(axis);
        const float angle = glm::radians((2.f * UnitRandom(p.rng) - 1.f) * s.randomness);
        p.dir = len > 1e-4f ? glm::normalize(glm::angleAxis(angle, axis / len) * back) : back;
    }
    // With n = 4 the points are scaled by 1, 2/3 and 1/3, and the fourth is the origin.
    const float fade = s.fadeOut ? static_cast<float>(static_cast<double>(n - 1 - i) / static_cast<double>(n - 1)) : 1.f;
    p.to = p.dir * s.strength * fade;
}

// Offset of the shake at progress `e`: along segment k, eased between its two points.
glm::vec3 ShakeOffset(TweenSlot& s, float e) {
    detail::ShakePath& p = s.shake;
    const std::int64_t n = p.count;
    // The exact zero at the end puts the value back on its start without rounding.
    if (n <= 0 || e >= 1.f) return glm::vec3(0.f);
    // Double precision, because the segment count can be far larger than a float can step through.
    const double x = static_cast<double>(std::max(e, 0.f)) * static_cast<double>(n);
    const std::int64_t k = std::min(static_cast<std::int64_t>(x), n - 1);
    // Happens on yoyo returns, on a new loop and with eases that turn back. Restoring the seed
    // makes the replay produce the same points as before.
    if (k < p.index) {  // backwards: replay from the start
        p.index = -1;
        p.rng = p.seed;
        p.to = p.dir = glm::vec3(0.f);
    }
    while (p.index < k) NextShakePoint(s);
    // With x = 2.25 the offset lies in segment 2 at local time 0.25, which the sine ease turns
    // into about 0.146 of the way.
    const float local = static_cast<float>(std::clamp(x - static_cast<double>(k), 0.0, 1.0));
    return glm::mix(p.from, p.to, EaseValue(Ease::InOutSine, local));
}

glm::vec3 PunchOffset(const TweenSlot& s, float e) {
    const float t = std::clamp(e, 0.f, 1.f);
    // The number of half waves: vibrato 10 over 0.5 seconds gives 5. At least one is kept so that
    // a short punch still goes out and back.
    const float swings = std::max(1.f, static_cast<float>(s.vibrato) * s.duration);
    float wave = std::sin(t * swings * std::numbers::pi_v<float>);
    // Elasticity scales only the swings to the far side; at 0 the value does not pass behind its
    // start. The factor 1 - t below fades the swings to nothing.
    if (wave < 0.f) wave *= s.elasticity;
    return s.strength * ((1.f - t) * wave);
}

}  // namespace

// ---- TweenHandle ----

TweenEngine* TweenHandle::Engine() const {
    return TweenEngine::Lookup(m_engineId);
}

// Null once the tween has ended, its slot has been reused or its engine is gone. The setters and
// queries test for this, so calls on an old handle do nothing or read zero.
TweenSlot* TweenHandle::Slot() const {
    const TweenEngine* e = Engine();
    return e ? e->Find(m_index, m_generation) : nullptr;
}

bool TweenHandle::IsActive() const {
    return Slot() != nullptr;
}

// Also true during the delay, since only the paused flag counts.
bool TweenHandle::IsPlaying() const {
    const TweenSlot* s = Slot();
    return s && !s->paused;
}

float TweenHandle::Elapsed(bool includeLoops) const {
    const TweenSlot* s = Slot();
    if (!s || !s->started) return 0.f;
    // Capped because a step callback can run while several loops are still to be taken off the
    // position. With a duration of 2, three finished loops and position 0.5, the total is 6.5.
    const float inLoop = std::min(s->position, s->duration);
    return includeLoops ? static_cast<float>(s->completedLoops) * s->duration + inLoop : inLoop;
}

float TweenHandle::Duration() const {
    const TweenSlot* s = Slot();
    return s ? s->duration : 0.f;
}

int TweenHandle::CompletedLoops() const {
    const TweenSlot* s = Slot();
    return s ? s->completedLoops : 0;
}

const void* TweenHandle::Target() const {
    const TweenSlot* s = Slot();
    return s ? s->target : nullptr;
}

TweenHandle TweenHandle::SetEase(Ease ease) const {
    // The engine stores amplitude and overshoot in one field, so the default has to fit the ease.
    return SetEase(ease, IsElastic(ease) ? kDefaultElasticAmplitude : kDefaultBackOvershoot,
                   kDefaultElasticPeriod);
}

TweenHandle TweenHandle::SetEase(Ease ease, float overshootOrAmplitude, float period) const {
    if (TweenSlot* s = Slot()) {
        s->ease = ease;
        s->useCurve = false;
        s->easeParam = overshootOrAmplitude;
        s->easePeriod = period;
    }
    return *this;
}

TweenHandle TweenHandle::SetEase(const AnimationCurve& curve) const {
    if (TweenSlot* s = Slot()) {
        s->curve = curve;
        s->useCurve = true;
    }
    return *this;
}

TweenHandle TweenHandle::SetDelay(float seconds) const {
    // Read only until the tween starts; a later change has no effect. NaN and infinity become 0.
    if (TweenSlot* s = Slot()) s->delay = std::isfinite(seconds) ? std::max(0.f, seconds) : 0.f;
    return *this;
}

TweenHandle TweenHandle::SetLoops(int loops, LoopType type) const {
    if (TweenSlot* s = Slot()) {
        // Any negative count means endless and is stored as -1; 0 is raised to one loop.
        s->loops = loops < 0 ? -1 : std::max(1, loops);
        s->loopType = type;
    }
    return *this;
}

TweenHandle TweenHandle::SetUpdate(bool unscaledTime) const {
    if (TweenSlot* s = Slot()) s->unscaled = unscaledTime;
    return *this;
}

TweenHandle TweenHandle::SetTarget(const void* target) const {
    // Only compared with other pointers when tweens are selected, and not followed by the engine.
    if (TweenSlot* s = Slot()) s->target = target;
    return *this;
}

TweenHandle TweenHandle::SetLink(Object* object) const {
    if (TweenSlot* s = Slot()) {
        s->link = object;
        // Kept apart from the link itself, because a link that has become null would otherwise
        // look like a tween that had none. Passing null removes the link.
        s->linked = object != nullptr;
    }
    return *this;
}

TweenHandle TweenHandle::SetSnapping(bool snapping) const {
    if (TweenSlot* s = Slot()) s->snapping = snapping;
    return *this;
}

TweenHandle TweenHandle::OnUpdate(std::function<void()> callback) const {
    // One callback is held per event, so a second call replaces the first.
    if (TweenSlot* s = Slot()) s->onUpdate = std::move(callback);
    return *this;
}

TweenHandle TweenHandle::OnStepComplete(std::function<void()> callback) const {
    if (TweenSlot* s = Slot()) s->onStepComplete = std::move(callback);
    return *this;
}

TweenHandle TweenHandle::OnComplete(std::function<void()> callback) const {
    if (TweenSlot* s = Slot()) s->onComplete = std::move(callback);
    return *this;
}

TweenHandle TweenHandle::OnKill(std::function<void()> callback) const {
    if (TweenSlot* s = Slot()) s->onKill = std::move(callback);
    return *this;
}

void TweenHandle::Pause() const {
    if (TweenSlot* s = Slot()) s->paused = true;
}

void TweenHandle::Play() const {
    if (TweenSlot* s = Slot()) s->paused = false;
}

void TweenHandle::Complete(bool withCallbacks) const {
    TweenSlot* s = Slot();
    if (!s) return;
    TweenEngine& e = *Engine();
    // Holding m_busy keeps the slot from being cleared under the reference s while callbacks run,
    // even if they kill other tweens.
    ++e.m_busy;
    e.CompleteSlot(*s, withCallbacks);
    --e.m_busy;
    e.Recycle();
}

void TweenHandle::Kill(bool complete) const {
    TweenSlot* s = Slot();
    if (!s) return;
    TweenEngine& e = *Engine();
    ++e.m_busy;
    if (complete)
        e.CompleteSlot(*s, true);
    else
        e.KillSlot(*s);
    --e.m_busy;
    e.Recycle();
}

// ---- TweenEngine ----

namespace {
// Live engines by id (slot 0 unused), so that handles outliving their engine stay inert.
// Main thread only, like the engines themselves.
std::vector<TweenEngine*>& EngineTable() {
    static std::vector<TweenEngine*> table(1, nullptr);
    return table;
}
}  // namespace

TweenEngine::TweenEngine(std::uint64_t seed) : m_rng(seed) {
    auto& table = EngineTable();
    // Ids are table positions and are not reused: the destructor only nulls its entry, so an old
    // handle cannot reach a later engine.
    m_id = static_cast<std::uint32_t>(table.size());
    table.push_back(this);
}

TweenEngine::~TweenEngine() {
    EngineTable()[m_id] = nullptr;
}

TweenEngine* TweenEngine::Lookup(std::uint32_t id) {
    const auto& table = EngineTable();
    return id < table.size() ? table[id] : nullptr;
}

TweenSlot* TweenEngine::Find(std::uint32_t index, std::uint32_t generation) const {
    if (index >= m_slots.size()) return nullptr;
    TweenSlot* s = m_slots[index].get();
    // The generation rejects handles to an earlier tween in the slot, and the state rejects a
    // tween that is over but not yet recycled.
    return (s->generation == generation && s->state == SlotState::Alive) ? s : nullptr;
}

TweenHandle TweenEngine::Create(TweenKind kind, Getter get, Setter set, const glm::vec4& end,
                                float duration) {
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_slots.size());
        // Slots are allocated one by one, so references to them stay valid when a callback creates
        // tweens and this vector grows.
        m_slots.push_back(std::make_unique<TweenSlot>());
    }
    // The generation has to survive the reset, or handles to the slot's earlier tweens could match
    // again.
    TweenSlot& s = *m_slots[index];
    // Reset field by field so the curve's buffer keeps its capacity.
    const std::uint32_t generation = s.generation;
    AnimationCurve curve = std::move(s.curve);
    s = TweenSlot{};
    s.generation = generation;
    s.curve = std::move(curve);
    s.curve.Clear();

    s.state = SlotState::Alive;
    s.kind = kind;
    s.get = std::move(get);
    s.set = std::move(set);
    s.end = end;
    s.duration = std::isfinite(duration) ? std::max(0.f, duration) : 0.f;
    // Appended at the end, outside the count that a running Update took, so a tween made in a
    // callback first advances on the next update.
    m_active.push_back(index);
    return TweenHandle(m_id, index, generation);
}

TweenHandle TweenEngine::CreateShake(Getter get, Setter set, float duration,
                                     const ShakeSettings& settings) {
    TweenHandle h =
        Create(TweenKind::Vec3, std::move(get), std::move(set), glm::vec4(0.f), duration);
    // The zero end value passed above is a placeholder that StartIfNeeded replaces with the start.
    // Linear is set because progress here is time along the path.
    TweenSlot& s = *m_slots[h.m_index];
    s.mode = TweenMode::Shake;
    s.ease = Ease::Linear;
    s.strength = settings.strength;
    s.vibrato = std::max(1, settings.vibrato);
    s.randomness = std::clamp(settings.randomness, 0.f, 180.f);
    s.snapping = settings.snapping;
    s.fadeOut = settings.fadeOut;
    return h;
}

TweenHandle TweenEngine::CreatePunch(Getter get, Setter set, const glm::vec3& punch, float duration,
                                     int vibrato, float elasticity) {
    TweenHandle h =
        Create(TweenKind::Vec3, std::move(get), std::move(set), glm::vec4(0.f), duration);
    TweenSlot& s = *m_slots[h.m_index];
    s.mode = TweenMode::Punch;
    s.ease = Ease::Linear;
    s.strength = punch;
    s.vibrato = std::max(1, vibrato);
    // At most 1, so a back swing is no larger than a forward one.
    s.elasticity = std::clamp(elasticity, 0.f, 1.f);
    return h;
}

std::uint64_t TweenEngine::NextBits() { return SplitMix(m_rng); }

void TweenEngine::StartIfNeeded(TweenSlot& s) {
    if (s.started) return;
    // Set before the getter runs, so a Complete made from inside it does not start the tween
    // twice.
    s.started = true;
    // A start value given through ChangeValues before the start is kept and the getter is not
    // asked.
    if (!s.startSet) {
        s.start = s.get();
        s.startSet = true;
    }
    if (s.mode == TweenMode::Value) return;
    s.end = s.start;  // shakes and punches return to their origin
    if (s.mode != TweenMode::Shake) return;

    // The path is made as the shake reads it (see ShakePath), from a seed of its own.
    const float segments = static_cast<float>(s.vibrato) * s.duration;
    s.shake = detail::ShakePath{};
    // Vibrato 10 over 0.5 seconds gives 5 segments. Two is the least, as the last point is the
    // origin and one segment would not move. The cap keeps the conversion to an integer in range.
    s.shake.count = std::max<std::int64_t>(2, static_cast<std::int64_t>(std::min(segments, 1e15f)));
    // One draw per shake, taken when it starts, so the same engine seed and the same order of
    // starts repeat the same shakes.
    s.shake.seed = NextBits();
    s.shake.rng = s.shake.seed;
}

void TweenEngine::Apply(TweenSlot& s) {
    const float e = Progress(s);
    glm::vec4 v;
    switch (s.mode) {
        case TweenMode::Value:
            if (s.kind == TweenKind::Quat)
                v = AsVec4(glm::slerp(AsQuat(s.start), AsQuat(s.end), e));
            else
                v = s.start + (s.end - s.start) * e;
            break;
        case TweenMode::Shake:
            v = s.start + glm::vec4(ShakeOffset(s, e), 0.f);
            break;
        case TweenMode::Punch:
            v = s.start + glm::vec4(PunchOffset(s, e), 0.f);
            break;
    }
    // Rounding the parts of a quaternion would destroy the rotation, so it is left alone.
    if (s.snapping && s.kind != TweenKind::Quat) v = glm::round(v);
    s.set(v);
}

void TweenEngine::Invoke(const std::function<void()>& f) {
    if (!f) return;
    // A callback may kill its own tween; with m_busy raised, Recycle cannot destroy the function
    // that is still running.
    ++m_busy;
    f();
    --m_busy;
}

void TweenEngine::FinishAtEnd(TweenSlot& s, bool withCallbacks) {
    // Progress reads this count to find the direction of the last loop. A yoyo of two loops gets
    // 1, which is odd, and so ends at its start value. An endless tween ends its current loop.
    if (s.loops > 0) s.completedLoops = s.loops - 1;
    s.position = s.duration;
    Apply(s);
    // The setter may have killed the tween, in which case its onKill has already run.
    if (s.state != SlotState::Alive) return;
    ++s.completedLoops;
    // Over from here on: a Complete or Kill from the callbacks below finds it inactive.
    s.state = SlotState::Dead;
    m_dead = true;
    // The update and kill callbacks run even without withCallbacks. The last loop raises
    // onComplete and no onStepComplete.
    Invoke(s.onUpdate);
    if (withCallbacks) Invoke(s.onComplete);
    Invoke(s.onKill);
}

bool TweenEngine::DropIfLinkLost(TweenSlot& s) {
    // Must be asked before the getter or setter is used; on true the caller has nothing left to
    // do.
    if (!s.linked || s.link) return false;
    // The linked object is gone: stop without touching it or running callbacks.
    s.state = SlotState::Dead;
    m_dead = true;
    return true;
}

void TweenEngine::CompleteSlot(TweenSlot& s, bool withCallbacks) {
    if (DropIfLinkLost(s)) return;
    if (!s.started) {
        // A tween completed during its delay still needs its start value, for example to end a
        // yoyo or a shake there.
        StartIfNeeded(s);
        if (s.state != SlotState::Alive) return;
    }
    if (s.loopType == LoopType::Incremental && s.loops > 0) {
        // Moves the path on by the loops that were not played. From 0 to 1 with three loops and
        // none finished, two shifts give 2 to 3, so the tween ends at 3.
        for (int i = s.completedLoops; i < s.loops - 1; ++i) ShiftOneLoop(s);
    }
    FinishAtEnd(s, withCallbacks);
}

void TweenEngine::KillSlot(TweenSlot& s) {
    if (DropIfLinkLost(s)) return;
    // Marked before onKill runs, so a Kill from inside it finds nothing to do.
    s.state = SlotState::Dead;
    m_dead = true;
    Invoke(s.onKill);
}

void TweenEngine::Advance(TweenSlot& s, float dt) {
    if (!(dt > 0.f)) dt = 0.f;  // also drops NaN
    if (!s.started) {
        s.delayElapsed += dt;
        if (s.delayElapsed < s.delay) return;
        // Time beyond the delay goes into the motion: a delay of 0.5 reached at 0.6 starts the
        // tween 0.1 seconds in.
        dt = s.delayElapsed - s.delay;
        StartIfNeeded(s);
        if (s.state != SlotState::Alive) return;
    }
    s.position += dt;
    // One long step can cover several loops. At position 2.5 with a duration of 1, an endless
    // tween takes two loops, with a step callback for each, and goes on from 0.5.
    while (s.position >= s.duration) {
        if (s.loops >= 0 && s.completedLoops + 1 >= s.loops) {
            FinishAtEnd(s, true);
            return;
        }
        s.position -= s.duration;
        ++s.completedLoops;
        // Shifted before the callback, so that user code sees the finished loop counted and the
        // path already moved on.
        if (s.loopType == LoopType::Incremental) ShiftOneLoop(s);
        Invoke(s.onStepComplete);
        if (s.state != SlotState::Alive) return;
        if (s.duration <= 0.f) break;  // a zero-length endless tween takes one loop per update
    }
    Apply(s);
    if (s.state != SlotState::Alive) return;
    Invoke(s.onUpdate);
}

void TweenEngine::Update(float scaledDt, float unscaledDt) {
    ++m_busy;
    // Callbacks may append to m_active, so the loop uses indices and a fixed count. The list
    // cannot shrink meanwhile because Recycle waits for m_busy.
    const std::size_t count = m_active.size();
    for (std::size_t i = 0; i < count; ++i) {
        TweenSlot& s = *m_slots[m_active[i]];
        if (s.state != SlotState::Alive || s.paused || DropIfLinkLost(s)) continue;
        Advance(s, s.unscaled ? unscaledDt : scaledDt);
    }
    --m_busy;
    Recycle();
}

void TweenEngine::Recycle() {
    // Repeats because the destructors run below may kill further tweens, which sets m_dead again
    // while their own Recycle call returns at once.
    while (m_busy == 0 && m_dead) {
        m_dead = false;
        ++m_busy;  // releasing callbacks runs destructors of their captures
        std::size_t w = 0;
        // The size is read afresh on each pass, so tweens that those destructors create are kept
        // too. Live entries move down in order, which keeps the update order.
        for (std::size_t r = 0; r < m_active.size(); ++r) {
            const std::uint32_t index = m_active[r];
            TweenSlot& s = *m_slots[index];
            if (s.state != SlotState::Dead) {
                m_active[w++] = index;
                continue;
            }
            s.state = SlotState::Free;
            // From here on, handles to the finished tween no longer match.
            ++s.generation;
            s.get = nullptr;
            s.set = nullptr;
            s.onUpdate = nullptr;
            s.onStepComplete = nullptr;
            s.onComplete = nullptr;
            s.onKill = nullptr;
            s.link = nullptr;
            // Offered for reuse only after its callbacks are released, since their destructors may
            // create tweens that would otherwise take a half-cleared slot.
            m_free.push_back(index);
        }
        m_active.resize(w);
        --m_busy;
    }
}

bool TweenEngine::ChangeValues(TweenSlot& s, TweenKind kind, const glm::vec4* start,
                               const glm::vec4* end, bool snapStart) {
    // Values of every kind share the vec4 storage, so one of another kind would be misread. The
    // refusal is logged and leaves the tween unchanged.
    if (s.mode != TweenMode::Value || s.kind != kind) {
        LogErr(s.mode != TweenMode::Value
                   ? "tween: a shake or punch has no start or end value to change"
                   : "tween: change of start or end value ignored: the value type differs from the "
                     "tween's");
        return false;
    }
    if (snapStart) {
        if (DropIfLinkLost(s)) {
            Recycle();
            return false;
        }
        s.start = s.get();
        s.startSet = true;
        // A running tween begins its current loop again from the value just read; the count of
        // finished loops stays.
        if (s.started) s.position = 0.f;
    }
    // Null means leave as it is. A given start wins over the one read above, and without snapStart
    // the position is kept.
    if (start) {
        s.start = *start;
        s.startSet = true;
    }
    if (end) s.end = *end;
    return true;
}

int TweenEngine::FinishMatching(const void* target, bool complete, bool withCallbacks) {
    int n = 0;
    ++m_busy;
    // Only tweens alive at the call: tweens that callbacks create meanwhile are left running
    // (a callback chain that starts a new tween on completion must not make this endless).
    const std::size_t count = m_active.size();
    for (std::size_t i = 0; i < count; ++i) {
        TweenSlot& s = *m_slots[m_active[i]];
        // A null target selects all live tweens. The state is checked again for each one, as an
        // earlier callback may have ended it.
        if (s.state != SlotState::Alive || (target && s.target != target)) continue;
        ++n;
        if (complete)
            CompleteSlot(s, withCallbacks);
        else
            KillSlot(s);
    }
    --m_busy;
    Recycle();
    return n;
}

int TweenEngine::Kill(const void* target, bool complete) {
    // Null must not get through, since FinishMatching would take it as a request to end
    // everything.
    return target ? FinishMatching(target, complete, true) : 0;
}

int TweenEngine::Complete(const void* target, bool withCallbacks) {
    return target ? FinishMatching(target, true, withCallbacks) : 0;
}

int TweenEngine::KillAll(bool complete) { return FinishMatching(nullptr, complete, true); }

int TweenEngine::CompleteAll(bool withCallbacks) { return FinishMatching(nullptr, true, withCallbacks); }

bool TweenEngine::IsTweening(const void* target) const {
    if (!target) return false;
    for (const std::uint32_t index : m_active) {
        const TweenSlot& s = *m_slots[index];
        // Dead tweens stay in the list until Recycle, so the state has to be checked. Paused and
        // delayed tweens count as tweening.
        if (s.state == SlotState::Alive && s.target == target) return true;
    }
    return false;
}

int TweenEngine::ActiveCount() const {
    int n = 0;
    // Counts by state, as the list's size would include tweens that ended during the current
    // update.
    for (const std::uint32_t index : m_active)
        n += m_slots[index]->state == SlotState::Alive ? 1 : 0;
    return n;
}

}  // namespace platform
