/*
 * Emits, moves and expires particles on the CPU. Each frame onFrame passes the frame time to
 * Simulate, which first ages and moves the existing particles, then walks the emission cycle
 * through EmitInterval, which calls Emit for bursts and for the continuous rate. Emit draws its
 * random values from the system's own generator, seeded in Play, so the order of draws is part of
 * what a seed reproduces. Playing and emitting are separate states: a system can stop emitting
 * while its particles live on.
 */
#include "platform/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/math/random.h"
#include "platform/particles/particle_draw.h"
#include "platform/render/material.h"
#include "platform/scene/world.h"

namespace platform {

namespace {

constexpr float kGravity = 9.81f;      // units per second², world -y
constexpr float kMinDuration = 0.01f;  // seconds; keeps a looping cycle from being empty

// Depth first: the object's own systems, then those of its descendants. Components awaiting
// destruction are skipped, and fn is passed by reference so that it can gather a result across the
// walk.
template <class S, class F>
void WalkSystems(S& object, F& fn) {
    for (const auto& c : object.components())
        if (auto* p = ComponentCast<ParticleSystem>(c.get()); p && !c->IsDestroyRequested()) fn(*p);
    for (const auto& child : object.children()) WalkSystems(*child, fn);
}

}  // namespace

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
    t.field("duration", &ParticleSystem::duration);
    t.field("looping", &ParticleSystem::looping);
    t.field("playOnAwake", &ParticleSystem::playOnAwake);
    t.field("startLifetime", &ParticleSystem::startLifetime);
    t.field("startSpeed", &ParticleSystem::startSpeed);
    t.field("startSize", &ParticleSystem::startSize);
    t.field("startRotation", &ParticleSystem::startRotation);
    t.field("startColor", &ParticleSystem::startColor);
    t.field("gravityModifier", &ParticleSystem::gravityModifier);
    t.field("simulationSpace", &ParticleSystem::simulationSpace);
    t.field("maxParticles", &ParticleSystem::maxParticles);
    t.field("rateOverTime", &ParticleSystem::rateOverTime);
    t.field("bursts", &ParticleSystem::bursts);
    t.field("shape", &ParticleSystem::shape);
    t.field("endSizeFactor", &ParticleSystem::endSizeFactor);
    t.field("endAlphaFactor", &ParticleSystem::endAlphaFactor);
    t.field("autoRandomSeed", &ParticleSystem::autoRandomSeed);
    t.field("randomSeed", &ParticleSystem::randomSeed);
    t.field("blend", &ParticleSystem::blend);
    t.field("softRound", &ParticleSystem::softRound);
    t.method("Play", &ParticleSystem::Play);
    t.method("Clear", &ParticleSystem::Clear);
}

ParticleSystem::ParticleSystem() = default;
ParticleSystem::~ParticleSystem() = default;

// Without children only this system is visited; with them, other systems on the same object are
// included too, not just those below it.
template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& fn) {
    if (!withChildren) {
        fn(*this);
        return;
    }
    WalkSystems(sceneObject(), fn);
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        if (s.m_playing) return;
        s.m_playing = true;
        s.m_emitting = true;
        s.m_time = 0.f;
        s.m_emitAccumulator = 0.f;
        s.m_emittedSincePlay = 0;
        const std::uint64_t seed = s.autoRandomSeed ? Random::Next() : s.randomSeed;
        s.m_rng = seed ^ 0x9E3779B97F4A7C15ull;
        s.m_particles.reserve(static_cast<std::size_t>(std::max(s.maxParticles, 0)));
    });
}

// Simulate does not look at m_playing to move particles, so after a plain stop the live ones keep
// flying until their lifetime ends.
void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
    ForSelfAndChildren(withChildren, [behavior](ParticleSystem& s) {
        s.m_playing = false;
        s.m_emitting = false;
        if (behavior == ParticleStopBehavior::StopEmittingAndClear) s.m_particles.clear();
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) { s.m_particles.clear(); });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (!withChildren) return m_playing || !m_particles.empty();
    bool alive = false;
    auto check = [&alive](ParticleSystem& s) {
        alive = alive || s.m_playing || !s.m_particles.empty();
    };
    WalkSystems(sceneObject(), check);
    return alive;
}

float ParticleSystem::NextFloat() {
    // splitmix64: small, fast, and independent of the global sequence once seeded.
    std::uint64_t z = (m_rng += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits fit a float exactly, and dividing by 2^24 - 1 makes both 0 and 1 reachable.
    return static_cast<float>(z >> 40) / static_cast<float>((1u << 24) - 1u);
}

void ParticleSystem::SampleShape(glm::vec3& position, glm::vec3& direction) {
    glm::vec3 p{0.f}, d{0.f, 1.f, 0.f};
    switch (shape.type) {
        case ParticleShapeType::Sphere: {
            // Draws points in the enclosing cube until one falls inside the ball, which keeps the
            // density even; the number of draws therefore varies per particle.
            do {
                p = glm::vec3(NextFloat(), NextFloat(), NextFloat()) * 2.f - 1.f;
            } while (glm::dot(p, p) > 1.f);
            const float len = glm::length(p);
            d = len > 1e-6f ? p / len : glm::vec3(0.f, 1.f, 0.f);
            p *= shape.radius;
            break;
        }
        case ParticleShapeType::Cone: {
            const float u = NextFloat();
            const float theta = NextFloat() * glm::two_pi<float>();
            const float r = std::sqrt(u);  // uniform over the disc
            p = glm::vec3(std::cos(theta), 0.f, std::sin(theta)) * (r * shape.radius);
            // Particles from the rim spread most, those from the centre fly along the axis.
            const float tilt = glm::radians(std::clamp(shape.angle, 0.f, 90.f)) * r;
            d = glm::vec3(std::sin(tilt) * std::cos(theta), std::cos(tilt),
                          std::sin(tilt) * std::sin(theta));
            break;
        }
        case ParticleShapeType::Box:
            p = glm::vec3(NextFloat(), NextFloat(), NextFloat()) - 0.5f;
            break;
    }
    position = shape.position + shape.rotation * (shape.scale * p);
    direction = glm::normalize(shape.rotation * d);
}

void ParticleSystem::Emit(int count) {
    const std::size_t cap = static_cast<std::size_t>(std::max(maxParticles, 0));
    const bool world = simulationSpace == ParticleSimulationSpace::World;
    const float cycle = std::clamp(m_time / std::max(duration, kMinDuration), 0.f, 1.f);
    for (int i = 0; i < count && m_particles.size() < cap; ++i) {
        glm::vec3 pos, dir;
        SampleShape(pos, dir);
        ParticleState p;
        const float speed = Range(startSpeed);
        // World-space particles take the object's transform once, at birth, and no longer follow
        // it; local ones stay attached because drawing applies the current transform.
        if (world) {
            p.position = transform().TransformPoint(pos);
            p.velocity = transform().TransformDirection(dir) * speed;
        } else {
            p.position = pos;
            p.velocity = dir * speed;
        }
        p.lifetime = std::max(Range(startLifetime), 1e-4f);
        p.startSize = std::max(Range(startSize), 0.f);
        p.rotation = glm::radians(Range(startRotation));
        // The draw is taken in every colour mode, so changing the mode does not shift the random
        // sequence.
        p.startColor = startColor.Sample(cycle, NextFloat());
        m_particles.push_back(p);
        ++m_emittedSincePlay;
    }
}

void ParticleSystem::EmitInterval(float t0, float t1) {
    for (const ParticleBurst& b : bursts)
        for (int c = 0; c < b.cycles; ++c) {
            const float tb = b.time + static_cast<float>(c) * b.interval;
            // The range is half open so that adjoining steps fire a burst once: with steps 0 to
            // 0.1 and 0.1 to 0.2, a burst at 0.1 belongs to the second.
            if (tb >= t0 && tb < t1) Emit(b.count);
        }
    m_emitAccumulator += std::max(rateOverTime, 0.f) * (t1 - t0);
    // Fractions carry over between steps: 10 per second at 0.016 s adds 0.16, so the seventh step
    // reaches 1.12, emits one and keeps 0.12. Particles refused by the cap are not made up later.
    if (m_emitAccumulator >= 1.f) {
        const float n = std::floor(m_emitAccumulator);
        m_emitAccumulator -= n;
        Emit(static_cast<int>(n));
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0.f) return;
    // Age and move the particles alive before this step; those born in it start next step.
    glm::vec3 g(0.f, -kGravity * gravityModifier, 0.f);
    if (simulationSpace == ParticleSimulationSpace::Local && gravityModifier != 0.f)
        g = transform().InverseTransformDirection(g);
    for (std::size_t i = 0; i < m_particles.size();) {
        ParticleState& p = m_particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // Fills the gap with the last particle instead of shifting the rest. i stays put so
            // that the moved particle is still aged in this step; particle order is not kept.
            p = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    const float dur = std::max(duration, kMinDuration);
    float remaining = dt;
    while (m_emitting && remaining > 0.f) {
        // Cuts the step at the end of the cycle. With a duration of 1, m_time 0.9 and dt 0.3, a
        // looping system emits for 0.9 to 1 and then for 0 to 0.2.
        const float step = std::min(remaining, dur - m_time);
        EmitInterval(m_time, m_time + step);
        m_time += step;
        remaining -= step;
        if (m_time >= dur) {
            if (looping) {
                m_time = 0.f;
            } else {
                m_time = dur;
                m_emitting = false;
            }
        }
    }
    // A finished one-shot system counts as playing until its last particle dies, and until then
    // Play leaves it alone.
    if (m_playing && !m_emitting && m_particles.empty()) m_playing = false;
}

Material& ParticleSystem::material() {
    if (!m_material) m_material = std::make_shared<Material>(Shader::Particle(), "Particle");
    m_material->state.blend =
        blend == ParticleBlend::Additive ? BlendMode::Additive : BlendMode::Alpha;
    m_material->SetFloat("_Round", softRound ? 1.f : 0.f);
    return *m_material;
}

void ParticleSystem::onEnabled() {
    EnsureParticlesDrawn(world());
    if (playOnAwake) Play(false);
}

void ParticleSystem::onDisabled() {
    // Stopping resets m_playing, so the next enable can restart the cycle; Play would otherwise
    // return early.
    Stop(false, ParticleStopBehavior::StopEmittingAndClear);
}

void ParticleSystem::onFrame() {
    World& w = world();
    EnsureParticlesDrawn(w);
    Simulate(w.clock().deltaTime());
}

// Brings edited values into range. The simulation also clamps duration, maxParticles and
// rateOverTime where it uses them, because code can set these fields directly.
void ParticleSystem::onValuesEdited() {
    duration = std::max(duration, kMinDuration);
    maxParticles = std::max(maxParticles, 0);
    rateOverTime = std::max(rateOverTime, 0.f);
    for (ParticleBurst& b : bursts) {
        b.count = std::max(b.count, 0);
        b.cycles = std::max(b.cycles, 1);
        b.interval = std::max(b.interval, 0.f);
    }
}

}  // namespace platform
