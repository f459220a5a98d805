/*
 * Subscribes to each newly assigned game manager and looks up the main camera when its game
 * starts, not when this object is created.
 */
#include "game/ui/attach_camera_to_canvas.h"

#include "framework/core/log.h"
#include "game/flow/game_manager.h"
#include "game/core/required_references.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"

void AttachCameraToCanvas::OnReassignedGameManager() {
    if (GameManager* gm = gameManager.get()) gm->OnGameStarted.Add(this, &AttachCameraToCanvas::AttachCamera);
}

void AttachCameraToCanvas::AttachCamera() {
    auto* canvas = GetComponent<platform::Canvas>();
    if (!canvas) {
        LogError(ContentMessage(*this, "no Canvas on this object; no camera is attached"), this);
        return;
    }
    // Looked up on each call and not kept, so no camera of an earlier scene is reused.
    canvas->SetWorldCamera(platform::Camera::main(world()));
}
