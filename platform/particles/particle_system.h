#pragma once
// ParticleSystem: a CPU particle emitter as a component (own code: no packaged library
// fits). It emits over time and in bursts from a sphere, cone or box, moves particles with
// their start speed and gravity, and kills them at the end of their lifetime. It simulates
// in its own onFrame on the world's scaled frame time, so slow motion slows it and a time
// scale of 0 freezes it. Child systems are the ParticleSystems on descendant objects; Play,
// Stop and Clear act on them too unless told otherwise. Random draws come from a per-system
// generator seeded from platform::Random at each Play (or from `randomSeed`), so a seeded
// run repeats particle for particle. Particles are stored in a pool of `maxParticles`
// reserved when the system first plays: the steady state does not allocate.
// Drawing: CollectParticles (particle_draw.h) turns live particles into camera-facing quads.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/particles/particle_color.h"
#include "platform/scene/game_component.h"

namespace platform {

class Material;

enum class ParticleShapeType { Sphere, Cone, Box };
inline void ReflectEnum(EnumBuilder<ParticleShapeType>& e) {
    e.name("ParticleShapeType")
        .value("Sphere", ParticleShapeType::Sphere)
        .value("Cone", ParticleShapeType::Cone)
        .value("Box", ParticleShapeType::Box);
}

enum class ParticleSimulationSpace { Local, World };
inline void ReflectEnum(EnumBuilder<ParticleSimulationSpace>& e) {
    e.name("ParticleSimulationSpace")
        .value("Local", ParticleSimulationSpace::Local)
        .value("World", ParticleSimulationSpace::World);
}

enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };
enum class ParticleBlend { Alpha, Additive };
inline void ReflectEnum(EnumBuilder<ParticleBlend>& e) {
    e.name("ParticleBlend")
        .value("Alpha", ParticleBlend::Alpha)
        .value("Additive", ParticleBlend::Additive);
}

// Where particles start and which way they fly, in the system's local space before the
// shape's own position, rotation and scale are applied:
//   Sphere: inside a ball of `radius`, flying outwards from its centre.
//   Cone: from a disc of `radius` in the xz plane, flying along +y spread up to `angle`
//         degrees from the axis (aim a cone by turning the object's up axis).
//   Box: inside a unit cube centred on the origin (size set by `scale`), flying along +y.
// `scale` stretches the start positions only; directions are turned, not stretched.
struct ParticleShape {
    KESTREL_RECORD(ParticleShape)
public:
    static void Reflect(TypeBuilder<ParticleShape>& t) {
        t.field("type", &ParticleShape::type);
        t.field("radius", &ParticleShape::radius);
        t.field("angle", &ParticleShape::angle);
        t.field("position", &ParticleShape::position);
        t.field("rotation", &ParticleShape::rotation);
        t.field("scale", &ParticleShape::scale);
    }
    ParticleShapeType type = ParticleShapeType::Cone;
    float radius = 1.f;  // world units (sphere, cone base)
    float angle = 25.f;  // degrees, cone half-angle, 0..90
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 scale{1.f};
};

// `count` particles at `time` seconds into each cycle of the duration, repeated `cycles`
// times `interval` seconds apart.
struct ParticleBurst {
    KESTREL_RECORD(ParticleBurst)
public:
    static void Reflect(TypeBuilder<ParticleBurst>& t) {
        t.field("time", &ParticleBurst::time);
        t.field("count", &ParticleBurst::count);
        t.field("cycles", &ParticleBurst::cycles);
        t.field("interval", &ParticleBurst::interval);
    }
    float time = 0.f;  // seconds
    int count = 30;
    int cycles = 1;
    float interval = 0.01f;  // seconds
};

// One live particle. Positions and velocities are in world space, or in the system's local
// space when it simulates locally.
struct ParticleState {
    glm::vec3 position{0.f};
    glm::vec3 velocity{0.f};  // units per second
    Color startColor;
    float startSize = 1.f;  // world units
    float rotation = 0.f;   // radians
    float age = 0.f;        // seconds
    float lifetime = 1.f;   // seconds
};

class ParticleSystem : public GameComponent {
    KESTREL_CLASS(ParticleSystem, GameComponent)
public:
    static void Reflect(TypeBuilder<ParticleSystem>& t);

    ParticleSystem();
    ~ParticleSystem() override;

    // ---- main settings ----
    float duration = 5.f;  // seconds of one emission cycle
    bool looping = true;
    bool playOnAwake = true;            // play each time the component becomes enabled
    glm::vec2 startLifetime{5.f, 5.f};  // seconds, min..max
    glm::vec2 startSpeed{5.f, 5.f};     // units per second, min..max
    glm::vec2 startSize{1.f, 1.f};      // world units, min..max
    glm::vec2 startRotation{0.f, 0.f};  // degrees, min..max
    ParticleColor startColor;
    float gravityModifier = 0.f;  // times 9.81 units/s² downwards (world -y)
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    int maxParticles = 1000;
    // ---- emission ----
    float rateOverTime = 10.f;  // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    ParticleShape shape;
    // ---- over lifetime: linear from 1 at birth to these factors at death ----
    float endSizeFactor = 1.f;
    float endAlphaFactor = 1.f;
    // ---- randomness ----
    bool autoRandomSeed = true;  // seed from platform::Random at each Play
    std::uint32_t randomSeed = 0;
    // ---- drawing ----
    ParticleBlend blend = ParticleBlend::Alpha;
    bool softRound = true;  // soft discs instead of squares

    // The start colour (the record is copied whole).
    [[nodiscard]] const ParticleColor& GetStartColor() const { return startColor; }
    void SetStartColor(const ParticleColor& c) { startColor = c; }
    [[nodiscard]] const glm::vec3& shapeScale() const { return shape.scale; }
    void SetShapeScale(const glm::vec3& s) { shape.scale = s; }

    // Starts emitting from the beginning of the duration; a system already playing goes
    // on unchanged. Live particles are kept.
    void Play(bool withChildren = true);
    // Stops emitting; with StopEmittingAndClear every live particle is removed at once.
    void Stop(bool withChildren = true,
              ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    // Removes every live particle; emission goes on if playing.
    void Clear(bool withChildren = true);
    // Advances this system alone by `dt` seconds (the frame loop does this in onFrame).
    void Simulate(float dt);

    // Playing: from Play until Stop, or until a non-looping system has finished its
    // duration and its last particle has died.
    [[nodiscard]] bool isPlaying() const { return m_playing; }
    [[nodiscard]] bool isEmitting() const { return m_emitting; }
    // This system (and, with `withChildren`, a child) is playing or has live particles.
    [[nodiscard]] bool IsAlive(bool withChildren = true) const;
    [[nodiscard]] int particleCount() const { return static_cast<int>(m_particles.size()); }
    [[nodiscard]] const std::vector<ParticleState>& particles() const { return m_particles; }
    // Seconds into the current emission cycle.
    [[nodiscard]] float time() const { return m_time; }
    // Particles emitted since the last Play (for tests and statistics).
    [[nodiscard]] std::int64_t emittedSincePlay() const { return m_emittedSincePlay; }

    // The particle material (Particle shader), made on first use with `blend` and
    // `softRound`; its "_MainTex" and "_Color" may be set.
    Material& material();

    void onEnabled() override;
    void onDisabled() override;
    void onFrame() override;
    void onValuesEdited() override;

private:
    template <class F>
    void ForSelfAndChildren(bool withChildren, F&& fn);
    void Emit(int count);
    void EmitInterval(float t0, float t1);  // bursts and rate in [t0, t1) of the cycle
    float NextFloat();                      // uniform 0..1, both ends included
    float Range(glm::vec2 minMax) { return minMax.x + (minMax.y - minMax.x) * NextFloat(); }
    void SampleShape(glm::vec3& position, glm::vec3& direction);

    std::vector<ParticleState> m_particles;
    std::shared_ptr<Material> m_material;
    float m_time = 0.f;
    float m_emitAccumulator = 0.f;
    std::int64_t m_emittedSincePlay = 0;
    std::uint64_t m_rng = 0;
    bool m_playing = false;
    bool m_emitting = false;
};

}  // namespace platform
