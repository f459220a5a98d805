/*
 * Blends anchor and target per axis: anchor x 2, target x 10 and weight x 0.25 give 4.
 */
#include "game/camera/camera_focus.h"

void CameraFocus::Reflect(TypeBuilder<CameraFocus>& t) {
    t.field("target", &CameraFocus::target);
    t.field("anchor", &CameraFocus::anchor);
    t.field("weight", &CameraFocus::weight);
}

glm::vec3 CameraFocus::FocusPoint() const {
    const Transform* t = target.get();
    return t ? anchor + weight * (t->position() - anchor) : anchor;
}
