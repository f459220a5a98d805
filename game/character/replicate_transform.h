#pragma once
// ReplicateTransform: a follower that copies a source transform's position, rotation and
// scale onto a target each frame, each part switchable. The position can carry a kept
// initial distance (`keepOffset`), a constant offset in the source's local axes and an extra
// height along world up. ReplicateTransformTo moves another transform than its own (`to`, or
// `overrideTo` when set). The chef uses two: one glues the ragdoll's anchor to the shuriken
// or to the free body, the other keeps the chef's container on the ragdoll while it is free.
#include <glm/vec3.hpp>

#include "framework/core/engine.h"

class ReplicateTransform : public GameComponent {
    KESTREL_CLASS(ReplicateTransform, GameComponent)
public:
    static void Reflect(TypeBuilder<ReplicateTransform>& t);

    // The transform that is moved: this component's own.
    [[nodiscard]] virtual Transform* GetTo();
    // Puts the target exactly at the source's position (no offsets).
    void SnapToPosition();

    void onCreated() override;
    void onFrame() override;

    Ref<Transform> source;         // followed; nothing moves while it is empty
    bool position = false;         // copy the position
    bool rotation = false;         // turn towards the source's rotation
    bool scale = false;            // copy the local scale
    float rotationLerpTime = 0.f;  // rotation follow rate per second; above 100 snaps
    float upOffset = 0.f;          // world units added along world up
    bool ignoreConstantOffset = false;
    bool keepOffset = false;        // keep the distance target - source found at creation
    glm::vec3 constantOffset{0.f};  // in the source's local axes, world units
    glm::vec3 offset{0.f};          // the kept distance (world axes at capture), not authored
};

class ReplicateTransformTo : public ReplicateTransform {
    KESTREL_CLASS(ReplicateTransformTo, ReplicateTransform)
public:
    static void Reflect(TypeBuilder<ReplicateTransformTo>& t);

    // `overrideTo` when set, else `to`.
    [[nodiscard]] Transform* GetTo() override;

    Ref<Transform> to;
    Ref<Transform> overrideTo;  // set by code to move another transform for a while
};
