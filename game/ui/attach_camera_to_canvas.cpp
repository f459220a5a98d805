#include "game/ui/attach_camera_to_canvas.h"

#include "framework/core/log.h"
#include "game/flow/game_manager.h"
#include "game/ui/ui_checks.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"

void AttachCameraToCanvas::OnReassignedGameManager() {
    if (GameManager* gm = gameManager.get()) gm->OnGameStarted.Add(this, &AttachCameraToCanvas::AttachCamera);
}

void AttachCameraToCanvas::AttachCamera() {
    auto* canvas = GetComponent<platform::Canvas>();
    if (!canvas) {
        LogError("ui: " + DescribePlace(*this) + ": no Canvas on this object", this);
        return;
    }
    canvas->SetWorldCamera(platform::Camera::main(world()));
}
