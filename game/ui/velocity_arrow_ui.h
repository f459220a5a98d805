#pragma once
// VelocityArrowUI: the aim arrow. Every frame its holder sits on the shuriken's screen
// point, turned towards the aim; while the player aims, the arrow image shows, as long as
// the throw speed a release would give times `velocityMult`, never shorter than it is wide.
// It lives on a canvas whose world space is screen pixels.
#include "game/core/dependency_behaviour.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_layout.h"

class PlayerController;
class CameraController;

class VelocityArrowUI : public DependencyBehaviour {
    KESTREL_CLASS(VelocityArrowUI, DependencyBehaviour)
public:
    static void Reflect(TypeBuilder<VelocityArrowUI>& t);

    Ref<PlayerController> dPlayerController;  // injected
    Ref<CameraController> dCameraController;  // injected
    Ref<platform::RectLayout> arrowHolder;    // placed on the shuriken, turned to the aim
    Ref<platform::Image> arrowImg;            // lengthened with the throw speed
    // Layout units of arrow length per unit of throw speed (units per second).
    float velocityMult = 4.f;

    void onCreated() override;
    void onFrame() override;

private:
    bool m_ready = false;
};
