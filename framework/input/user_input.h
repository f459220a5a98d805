#pragma once
// UserInput: the persistent reader of the primary pointer (left mouse button or first
// touch). Each frame it turns the platform's pointer state into press / hold / release
// notifications, and it measures the drag from the press point in screen pixels or, through
// a pixels-per-unit ratio (`ppu`) measured once at start, in world units.
//
// `ppu` is measured with a throw-away camera of default settings ("Temp Camera": at the
// origin, unrotated, perspective with a 60° vertical field of view, sized to the screen),
// never with the game's camera, so the drag sensitivity depends only on the screen height:
// ppu = height / (2 · depth · tan(30°)).
#include <glm/vec3.hpp>

#include "framework/core/persistent_behaviour.h"
#include "framework/input/method_value.h"

namespace platform {
class Camera;
class InputSystem;
}

class UserInput : public PersistentBehaviour<UserInput> {
    KESTREL_CLASS(UserInput, PersistentBehaviour<UserInput>)
public:
    static void Reflect(TypeBuilder<UserInput>& t);

    // Pixel distance used to measure `ppu`.
    int countPPUForPixelCount = 100;
    // Depth in front of the measuring camera at which `ppu` is measured, world units.
    int worldPointCastDepth = 10;
    // Screen pixels per world unit; 0 until onStarted.
    float ppu = 0.f;
    // Kept for callers that want the camera lazily; nothing assigns or reads it.
    MethodValue<platform::Camera*> CameraValue;

    // The primary pointer went down this frame.
    CallbackList<> OnPointerDown;
    // The primary pointer is held (tested once per frame, including the frame of the press).
    CallbackList<> OnPointerStay;
    // The primary pointer is held (tested once per physics step).
    CallbackList<> OnPointerStayFixed;
    // The primary pointer was released this frame.
    CallbackList<> OnPointerUp;

    // Pointer position at the last press, screen pixels (z 0); zero before the first press.
    glm::vec3 mouseDownPoint{0.f};

    [[nodiscard]] float GetPPU() const { return ppu; }
    // The primary pointer is held now.
    [[nodiscard]] bool IsMousePressed() const;
    // Current pointer position minus mouseDownPoint, pixels. After a release the position
    // stays where the pointer was last seen.
    [[nodiscard]] glm::vec3 GetMouseDelta() const;
    // GetMouseDelta() divided component-wise by ppu: world units. Use only after onStarted
    // (ppu is 0 before and the division gives infinities).
    [[nodiscard]] glm::vec3 GetMouseDeltaWithPPU() const;

    void onStarted() override;
    void onFrame() override;
    void onPhysicsStep() override;

private:
    // Own handlers, appended to the lists in onStarted.
    void PointerDown();
    void PointerStay() {}
    void PointerUp() {}

    // Pointer position, screen pixels (z 0).
    [[nodiscard]] glm::vec3 PointerPosition() const;
    [[nodiscard]] platform::InputSystem* Input() const;

    // Screen point (pixels, depth z in world units) to a world point through a fresh
    // default camera that is destroyed at the end of the frame.
    glm::vec3 ScreenToWorld(const glm::vec3& screen);
    glm::vec3 ScreenToWorld(float x, float y, float z) { return ScreenToWorld(glm::vec3(x, y, z)); }
};
