/*
 * Turns SDL background, minimise and restore events into one pending pause state, which the input
 * phase broadcasts when it differs from the current one. HandleEvent overwrites that state, so of
 * several events between two frames only the last counts.
 */
#include "platform/app/lifecycle_system.h"

#include <SDL.h>

#include "platform/app/application.h"

namespace platform {

LifecycleSystem::LifecycleSystem(World& world, InputSystem& input) : m_world(&world), m_input(input) {
    world.AddSystem(this, -49);  // right after the input system
}

LifecycleSystem::~LifecycleSystem() {
    if (m_world) m_world->RemoveSystem(this);
}

void LifecycleSystem::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND: m_pending = true; break;
        case SDL_APP_DIDENTERFOREGROUND: m_pending = false; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) m_pending = true;
            if (e.window.event == SDL_WINDOWEVENT_RESTORED) m_pending = false;
            break;
        default: break;
    }
}

void LifecycleSystem::OnPollInput() {
    // Escape (also the Android back key) quits as closing the window does.
    if (m_input.QuitRequested() || m_input.KeyDown(Key::Escape))
        if (Application* app = Application::Current()) app->RequestQuit();
    DeliverNow();
}

void LifecycleSystem::DeliverNow() {
    // A minimise and restore before the same delivery leaves false pending against an m_paused of
    // false, so nothing is broadcast. m_paused changes first, so paused() already gives the new
    // state during the broadcast.
    if (m_pending && *m_pending != m_paused && m_world) {
        m_paused = *m_pending;
        m_world->BroadcastAppPaused(m_paused);
    }
    m_pending.reset();
}

}  // namespace platform
