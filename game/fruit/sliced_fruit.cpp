/*
 * Takes a cut piece from free flight to its end in the blender. While it flies, onFrame keeps it
 * from settling; a Shredder trigger then takes it over as a kinematic child, and a Despawner
 * trigger starts Shred, which counts and announces the piece, shrinks it and destroys it.
 */
#include "game/fruit/sliced_fruit.h"

#include <glm/geometric.hpp>

#include "framework/core/log.h"
#include "framework/utilities/vector_extensions.h"
#include "game/constants.h"
#include "game/events/eventer.h"
#include "game/fruit/slice_pfx_controller.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_report.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween_system.h"

void SlicedFruit::Reflect(TypeBuilder<SlicedFruit>& t) {
    t.field("sliceParticleColor", &SlicedFruit::sliceParticleColor);
    t.field("monetaryValuePerSliceMinMax", &SlicedFruit::monetaryValuePerSliceMinMax);
    t.field("fillByAmount", &SlicedFruit::fillByAmount);
}

float SlicedFruit::GetRandomMonetaryValue() const { return VectorExtensions::GetRandomElement(monetaryValuePerSliceMinMax); }

void SlicedFruit::onCreated() {
    rb = GetComponent<platform::RigidBody>();
    col = GetComponent<platform::Collider>();
    if (!rb) LogError("SlicedFruit: the piece '" + sceneObject().name() + "' has no RigidBody", &sceneObject());
    if (!col) LogError("SlicedFruit: the piece '" + sceneObject().name() + "' has no Collider", &sceneObject());
}

void SlicedFruit::onFrame() {
    platform::RigidBody* body = rb.get();
    if (!body) return;
    glm::vec3 v = body->velocity();
    // Compares squared speeds to avoid a square root. Only x is replaced, so a piece at x = 1.5
    // gets -0.2, which is already above the threshold of 0.1.
    if (glm::dot(v, v) < 0.1f * 0.1f) {
        // A piece at rest is nudged towards x = 0, where the shredder is.
        v.x = transform().position().x >= 0.f ? -0.2f : 0.2f;
        body->SetVelocity(v);
    }
}

void SlicedFruit::onTriggerContact(platform::Collider& other) {
    if (other.CompareTag(Constants::Tags::Shredder)) {
        // A piece that is already kinematic is left alone, so a second Shredder contact does not
        // move it to another parent.
        if (platform::RigidBody* body = rb.get(); body && !body->isKinematic()) {
            body->SetKinematic(true);
            transform().SetParent(&other.transform(), true);
        }
    }
    // The flag limits a piece to one Shred, and so to one count and one SliceBlended event.
    if (other.CompareTag(Constants::Tags::Despawner) && !m_shredding) StartTask(Shred());
}

FrameTask SlicedFruit::Shred() {
    m_shredding = true;
    GameReport::Count(GameReport::FruitEvent::Blended);
    Eventer::Raise<LocalEvents::SliceBlended>([this](LocalEvents::SliceBlended& e) { e.slicedFruit = this; });
    // With its collider off, the shrinking piece causes no further contacts; leaving its parent
    // stops the shredder from carrying it.
    if (platform::Collider* c = col.get()) c->SetEnabled(false);
    transform().SetParent(nullptr, true);
    platform::DOScale(platform::Tweens(world()), transform(), 0.f, shredDur)
        .OnComplete([self = Ref<SceneObject>(&sceneObject())] {
            // Held by Ref because the piece may already be gone when the tween completes.
            if (SceneObject* o = self.get()) if (World* w = o->world()) w->Destroy(o);
        });
    // Keeps a fifth of the speed: (0, -5, 0) becomes (0, -1, 0).
    if (platform::RigidBody* body = rb.get()) body->SetVelocity(body->velocity() / 5.f);
    Ref<SlicePfxController> fx;
    if (GameManager* gm = GameManager::Acquire()) fx = gm->ShredSlicePfxFactory.Next();
    if (fx) fx->transform().SetPosition(transform().position());
    // The burst is placed now but plays halfway through the shrinking. The piece is destroyed only
    // when the full tween ends, so its colour can still be read here, while the pooled effect is
    // tested again after the wait.
    co_await platform::WaitSeconds{shredDur * 0.5};
    if (fx) {
        fx->Init(sliceParticleColor);
        fx->Play();
    }
}
