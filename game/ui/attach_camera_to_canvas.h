#pragma once
// AttachCameraToCanvas: gives the canvas on its object the scene's main camera each time a
// play-through starts (the gameplay scene, and with it the camera, is new after a restart).
#include "game/core/dependency_behaviour.h"

class AttachCameraToCanvas : public DependencyBehaviour {
    KESTREL_CLASS(AttachCameraToCanvas, DependencyBehaviour)
public:
    static void Reflect(TypeBuilder<AttachCameraToCanvas>& t) {
        t.method("AttachCamera", &AttachCameraToCanvas::AttachCamera);
    }

    // Adds AttachCamera to the new game state machine's OnGameStarted.
    void OnReassignedGameManager() override;
    // Sets the world camera of the canvas on this object to the main camera.
    void AttachCamera();
};
