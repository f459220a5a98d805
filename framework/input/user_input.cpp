/*
 * Polls the input system and turns its state into callbacks. onStarted must run first: it measures
 * ppu and subscribes the handler that records the press point, on which the drag methods rely.
 * After that onFrame raises the per-frame lists and onPhysicsStep the fixed one. The input system
 * is looked up on every call, and without one the pointer reads as released at position zero.
 */
#include "framework/input/user_input.h"

#include <string>

#include <glm/geometric.hpp>

#include "platform/input/input_system.h"
#include "platform/render/camera.h"

void UserInput::Reflect(TypeBuilder<UserInput>& t) {
    t.field("countPPUForPixelCount", &UserInput::countPPUForPixelCount);
    t.field("worldPointCastDepth", &UserInput::worldPointCastDepth);
    // Neither this nor mouseDownPoint is stored, because both are set again at run time: ppu in
    // onStarted, the point at each press.
    t.field("ppu", &UserInput::ppu).notStored();
    t.field("mouseDownPoint", &UserInput::mouseDownPoint).notStored();
}

platform::InputSystem* UserInput::Input() const {
    return world().FindSystem<platform::InputSystem>();
}

bool UserInput::IsMousePressed() const {
    const platform::InputSystem* in = Input();
    return in && in->PointerHeld();
}

glm::vec3 UserInput::PointerPosition() const {
    const platform::InputSystem* in = Input();
    if (!in) return glm::vec3(0.f);
    const glm::vec2 p = in->PointerPosition();
    return {p.x, p.y, 0.f};
}

glm::vec3 UserInput::GetMouseDelta() const { return PointerPosition() - mouseDownPoint; }

// With ppu 93.5, a drag of 187 pixels gives 2 world units.
glm::vec3 UserInput::GetMouseDeltaWithPPU() const { return GetMouseDelta() / glm::vec3(ppu); }

glm::vec3 UserInput::ScreenToWorld(const glm::vec3& screen) {
    World& owner = world();
    SceneObject& holder = owner.CreateObject("Temp Camera");
    auto& camera = holder.AddComponent<platform::Camera>();  // default settings
    // Disabled, so that it never becomes the main camera for the rest of this frame; its
    // conversions do not depend on it being enabled.
    camera.SetEnabled(false);
    owner.Destroy(&holder);  // carried out at the end of the frame; usable until then
    return camera.ScreenToWorldPoint(screen);
}

void UserInput::onStarted() {
    // A missing input system is only logged; measuring ppu needs just a camera, so the method
    // carries on.
    if (!Input()) platform::LogErr("UserInput: no input system in the world; the pointer reads as released", this);
    // Local copies, so the fallback leaves the configured fields untouched. One bad value replaces
    // both: 50 and 0 are measured as 100 and 10.
    int pixels = countPPUForPixelCount, depthUnits = worldPointCastDepth;
    if (pixels <= 0 || depthUnits <= 0) {
        // A zero distance or depth would make ppu infinite or undefined.
        platform::LogErr("UserInput: countPPUForPixelCount (" + std::to_string(pixels) + ") and worldPointCastDepth (" +
                             std::to_string(depthUnits) + ") must be positive; measuring with 100 and 10",
                         this);
        pixels = 100;
        depthUnits = 10;
    }
    const float depth = static_cast<float>(depthUnits);
    // Each call uses its own camera, but both have the same default settings, so only the pixel
    // offset separates the points. At screen height 1080 and depth 10 the view is about 11.55
    // units high, 100 pixels span about 1.07 units, and ppu is about 93.5.
    const glm::vec3 a = ScreenToWorld(0.f, 0.f, depth);
    const glm::vec3 b = ScreenToWorld(0.f, static_cast<float>(pixels), depth);
    ppu = static_cast<float>(pixels) / glm::distance(a, b);
    OnPointerDown.Add(this, &UserInput::PointerDown);
    OnPointerStay.Add(this, &UserInput::PointerStay);
    OnPointerUp.Add(this, &UserInput::PointerUp);
}

void UserInput::onFrame() {
    const platform::InputSystem* in = Input();
    if (!in) return;
    // Press goes before hold, so on the frame of a press the hold listeners already measure from
    // the new mouseDownPoint.
    if (in->PointerDown()) OnPointerDown.Invoke();
    if (in->PointerHeld()) OnPointerStay.Invoke();
    if (in->PointerUp()) OnPointerUp.Invoke();
}

void UserInput::onPhysicsStep() {
    if (IsMousePressed()) OnPointerStayFixed.Invoke();
}

void UserInput::PointerDown() { mouseDownPoint = PointerPosition(); }
