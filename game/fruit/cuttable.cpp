/*
 * Turns a whole fruit into flying pieces. A trigger contact with a cutter leads to Slice, which
 * validates the layout, reports and announces the cut, plays the flash, and gives each piece of
 * one random group its own SlicedFruit component and velocity. The flag isCut lets one contact
 * through and turns later cutters away. Detaching the pieces and destroying the fruit are put off
 * by a frame task, so the hierarchy stays intact while Slice walks it.
 */
#include "game/fruit/cuttable.h"

#include <glm/geometric.hpp>

#include "framework/core/log.h"
#include "framework/utilities/frame_task_extensions.h"
#include "framework/utilities/vector_extensions.h"
#include "game/camera/camera_controller.h"
#include "game/constants.h"
#include "game/events/eventer.h"
#include "game/fruit/slice_pfx_controller.h"
#include "game/fruit/sliced_fruit.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_report.h"
#include "game/player/player_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

void Cuttable::Reflect(TypeBuilder<Cuttable>& t) {
    t.field("subObjectsParent", &Cuttable::subObjectsParent);
    t.field("velocityMult", &Cuttable::velocityMult);
    t.field("rotationSpreadOnSlice", &Cuttable::rotationSpreadOnSlice);
    t.field("startAngularVelocity", &Cuttable::startAngularVelocity);
    t.field("fillPerSlice", &Cuttable::fillPerSlice);
    t.field("monetaryValuePerSliceMinMax", &Cuttable::monetaryValuePerSliceMinMax);
    t.field("sliceParticleColor", &Cuttable::sliceParticleColor);
    // Exposed for inspection but not stored, because it describes the running fruit and not its
    // template.
    t.field("isCut", &Cuttable::isCut).notStored();
}

// Checks every group, not just one, because Slice picks its group at random and then dereferences
// each piece's RigidBody without a test. The first problem found ends the search, so `why` names a
// single fault.
bool Cuttable::CheckLayout(std::string& why) const {
    const Transform* groups = subObjectsParent.get();
    if (!groups) {
        why = "subObjectsParent is not set";
        return false;
    }
    if (groups->childCount() == 0) {
        why = "subObjectsParent '" + groups->sceneObject().name() + "' has no cut groups";
        return false;
    }
    for (int g = 0; g < groups->childCount(); ++g) {
        const Transform& group = groups->GetChild(g);
        if (group.childCount() == 0) {
            why = "cut group '" + group.sceneObject().name() + "' has no pieces";
            return false;
        }
        for (int p = 0; p < group.childCount(); ++p) {
            const SceneObject& piece = group.GetChild(p).sceneObject();
            if (!piece.GetComponent<platform::RigidBody>()) {
                why = "piece '" + group.sceneObject().name() + "/" + piece.name() + "' has no RigidBody";
                return false;
            }
            if (!piece.GetComponent<platform::Collider>()) {
                why = "piece '" + group.sceneObject().name() + "/" + piece.name() + "' has no Collider";
                return false;
            }
        }
    }
    return true;
}

// Gives each copy a random orientation and a spin drawn from startAngularVelocity, so copies of
// one template do not look alike. A fruit without a RigidBody is still turned but gets no spin.
void Cuttable::onStarted() {
    transform().SetRotation(platform::Random::Rotation());
    const float spin = VectorExtensions::GetRandomElement(startAngularVelocity);
    if (platform::RigidBody* body = GetComponent<platform::RigidBody>())
        body->SetAngularVelocity(glm::vec3(1.f, 0.f, 0.f) * spin);
}

void Cuttable::onTriggerContact(platform::Collider& other) {
    if (!isCut && other.CompareTag(Constants::Tags::Cutter)) {
        // The body is looked up from the collider towards its parents, and the player from that
        // body upwards. A cutter without a body therefore passes two nulls: the cut still happens,
        // but FruitSliced reports isPlayer as false.
        platform::RigidBody* body = other.sceneObject().GetComponentInParent<platform::RigidBody>();
        PlayerController* player = body ? body->sceneObject().GetComponentInParent<PlayerController>() : nullptr;
        Slice(body, player);
    }
    if (other.CompareTag(Constants::Tags::Despawner)) {
        // Destroy only queues the removal, so the object can still be switched off on the next
        // line, which takes it out of play for the rest of the frame.
        world().Destroy(&sceneObject());
        sceneObject().SetActive(false);
    }
}

namespace {
// The unit direction of the faster body: the cutter's when strictly faster, else the piece's.
glm::vec3 CutDirection(const glm::vec3& cutter, const glm::vec3& piece) {
    // With the cutter at (3, 4, 0) and the piece at (0, -2, 0), speed 5 beats 2 and the result is
    // (0.6, 0.8, 0). When both are practically at rest the result is zero, which avoids a division
    // by zero.
    const glm::vec3 v = glm::length(cutter) > glm::length(piece) ? cutter : piece;
    const float speed = glm::length(v);
    return speed > 0.00001f ? v / speed : glm::vec3(0.f);
}
}  // namespace

void Cuttable::Slice(platform::RigidBody* otherRigid, PlayerController* player) {
    // A fruit that cannot be cut says so once and is left whole.
    if (std::string why; !CheckLayout(why)) {
        // Setting the flag here is what keeps the error to one message, since onTriggerContact
        // calls Slice only while isCut is false.
        isCut = true;
        LogError("Cuttable: the fruit '" + sceneObject().name() + "' cannot be cut: " + why, &sceneObject());
        return;
    }
    GameReport::Count(GameReport::FruitEvent::Sliced);
    if (CameraController* camera = CameraController::Acquire()) camera->ShakeCamera(-1.f);
    // Listeners run while the fruit is still whole: isCut is not yet set and its pieces have not
    // been given SlicedFruit.
    Eventer::Raise<LocalEvents::FruitSliced>([this, player](LocalEvents::FruitSliced& e) {
        e.slicedFruit = this;
        e.isPlayer = player != nullptr;
    });
    const glm::vec3 cutterVelocity = otherRigid ? otherRigid->velocity() : glm::vec3(0.f);
    if (GameManager* gm = GameManager::Acquire()) {
        // The pool may yield nothing, and then the cut goes on without a flash. With a cutter at
        // rest, ApplyDirection changes nothing and the instance keeps the direction of its
        // previous use.
        if (SlicePfxController* fx = gm->SlicePfxFactory.Next().get()) {
            fx->transform().SetPosition(transform().position());
            fx->Init(sliceParticleColor);
            fx->ApplyDirection(cutterVelocity);
            fx->Play();
        }
    }
    isCut = true;

    Transform& group = subObjectsParent->GetChild(platform::Random::Range(0, subObjectsParent->childCount()));
    for (int i = 0; i < group.childCount(); ++i) {
        Transform& pieceTransform = group.GetChild(i);
        SceneObject& piece = pieceTransform.sceneObject();
        platform::RigidBody& body = *piece.GetComponent<platform::RigidBody>();
        SlicedFruit& slice = piece.AddComponent<SlicedFruit>();
        slice.monetaryValuePerSliceMinMax = monetaryValuePerSliceMinMax;
        slice.sliceParticleColor = sliceParticleColor;
        // Drawn again for each piece, so pieces of one fruit can fill the glass by different
        // amounts.
        slice.fillByAmount = VectorExtensions::GetRandomElementInt(fillPerSlice);

        // The piece's own velocity has to be read before SetVelocity below replaces it.
        const glm::vec3 direction = CutDirection(cutterVelocity, body.velocity());
        const glm::vec3 turned = VectorExtensions::RotateAroundZ(
            direction, platform::Random::Range(-rotationSpreadOnSlice, rotationSpreadOnSlice));
        body.SetAngularVelocity(platform::Random::OnUnitSphere() * 4.f);
        // Only x and y follow the cut; z is -3 whatever the direction. A direction of (0.6, 0.8,
        // 0) with velocityMult 2 and no turn gives (1.2, 1.6, -3), and a zero direction gives (0,
        // 0, -3).
        body.SetVelocity(glm::vec3(turned.x * velocityMult, turned.y * velocityMult, -3.f));
        body.SetKinematic(false);

        // Detaching inside the loop would shrink the group while it is being indexed: once piece 0
        // left, the old piece 1 would become child 0 and be skipped. The Ref is tested later
        // because the piece may be gone by then.
        GameComponentExtensions::WaitForFrame(*this, [p = Ref<Transform>(&pieceTransform)] {
            if (Transform* t = p.get()) t->SetParent(nullptr, true);
        });
    }
    // Queued after the pieces' tasks, since a piece still parented to the fruit would be destroyed
    // along with it.
    GameComponentExtensions::WaitForFrame(*this, [fruit = Ref<SceneObject>(&sceneObject())] {
        if (SceneObject* o = fruit.get()) {
            o->SetActive(false);
            if (World* w = o->world()) w->Destroy(o);
        }
    });
}
