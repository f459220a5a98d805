#pragma once
// CameraFocus: the point the camera controller follows. It sits between a fixed anchor (the
// middle of the play area) and the shuriken, `weight` of the way per axis, so a full follow
// of it keeps the whole play area framed while the view still drifts with the throw.
// Updated in onFrame (after physics moved the shuriken, before the camera's late follow).
#include <glm/vec3.hpp>

#include "framework/core/engine.h"

class CameraFocus : public GameComponent {
    KESTREL_CLASS(CameraFocus, GameComponent)
public:
    static void Reflect(TypeBuilder<CameraFocus>& t);

    // anchor + weight * (target - anchor), per axis; the anchor when there is no target.
    [[nodiscard]] glm::vec3 FocusPoint() const;

    void onCreated() override { Place(); }
    void onFrame() override { Place(); }

    Ref<Transform> target;  // the shuriken
    glm::vec3 anchor{0.f};  // world units
    glm::vec3 weight{1.f};  // 0 keeps the anchor's coordinate, 1 takes the target's

private:
    void Place() { transform().SetPosition(FocusPoint()); }
};
