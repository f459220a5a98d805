/*
 * Drives a target transform from a source transform once per frame. The base class does all the
 * work through the virtual GetTo, so the derived class redirects snapping, offset capture and
 * following by overriding that one method. Changes to the source or the switches take effect at
 * the next onFrame.
 */
#include "game/character/replicate_transform.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

namespace {
// Normalised linear interpolation along the shorter arc, t in [0, 1].
glm::quat Nlerp(const glm::quat& a, glm::quat b, float t) {
    // q and -q are the same rotation; flipping the sign when the dot product is negative picks the
    // shorter way round.
    if (glm::dot(a, b) < 0.f) b = -b;
    const glm::quat q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                      a.z + (b.z - a.z) * t);
    const float len = glm::length(q);
    // A zero-length blend cannot be normalised, so the end rotation is returned.
    return len > 0.f ? q / len : b;
}
}  // namespace

void ReplicateTransform::Reflect(TypeBuilder<ReplicateTransform>& t) {
    t.field("source", &ReplicateTransform::source);
    t.field("position", &ReplicateTransform::position);
    t.field("rotation", &ReplicateTransform::rotation);
    t.field("scale", &ReplicateTransform::scale);
    t.field("rotationLerpTime", &ReplicateTransform::rotationLerpTime);
    t.field("upOffset", &ReplicateTransform::upOffset);
    t.field("ignoreConstantOffset", &ReplicateTransform::ignoreConstantOffset);
    t.field("keepOffset", &ReplicateTransform::keepOffset);
    t.field("constantOffset", &ReplicateTransform::constantOffset);
    t.field("offset", &ReplicateTransform::offset).hidden().notStored();
    t.method("SnapToPosition", &ReplicateTransform::SnapToPosition);
}

Transform* ReplicateTransform::GetTo() {
    return &transform();
}

void ReplicateTransform::SnapToPosition() {
    Transform* to = GetTo();
    if (to && source) to->SetPosition(source->position());
}

// Measured once: a source assigned after creation leaves the offset as it was.
void ReplicateTransform::onCreated() {
    Transform* to = GetTo();
    if (to && keepOffset && source) offset = to->position() - source->position();
}

void ReplicateTransform::onFrame() {
    Transform* to = GetTo();
    const Transform* from = source.get();
    if (!to || !from) return;
    if (position) {
        const glm::vec3 local = offset + (ignoreConstantOffset ? glm::vec3(0.f) : constantOffset);
        // The offsets turn with the source, while upOffset stays vertical. With the source at (5,
        // 0, 0) turned 90 degrees about Y, a local offset of (1, 0, 0) and upOffset 2 give (5, 2,
        // -1).
        to->SetPosition(from->position() + from->rotation() * local +
                        glm::vec3(0.f, upOffset, 0.f));
    }
    if (rotation) {
        // A rate of 10 with a frame of 0.02 s covers 0.2 of the remaining turn; the clamp stops a
        // long frame from passing the source.
        const float t =
            rotationLerpTime > 100.f
                ? 1.f
                : std::clamp(rotationLerpTime * world().clock().deltaTime(), 0.f, 1.f);
        to->SetRotation(Nlerp(to->rotation(), from->rotation(), t));
    }
    if (scale) to->SetLocalScale(from->localScale());
}

void ReplicateTransformTo::Reflect(TypeBuilder<ReplicateTransformTo>& t) {
    t.field("to", &ReplicateTransformTo::to);
    t.field("overrideTo", &ReplicateTransformTo::overrideTo);
}

// May return null when both are empty, which the base methods test for.
Transform* ReplicateTransformTo::GetTo() {
    return overrideTo ? overrideTo.get() : to.get();
}
