/*
 * Joins the world's systems for its own lifetime and passes each frame's unscaled time to the
 * device, opening a headless one when given null.
 */
#include "platform/audio/audio_system.h"

namespace platform {

AudioSystem::AudioSystem(World& world, std::unique_ptr<AudioDevice> device)
    : m_world(world), m_device(std::move(device)) {
    if (!m_device) m_device = OpenAudioDevice({.backend = AudioBackendKind::Headless});
    m_world.AddSystem(this);
}

AudioSystem::~AudioSystem() {
    m_world.RemoveSystem(this);
}

void AudioSystem::OnPollInput() {
    m_device->Advance(m_world.clock().unscaledDeltaTime());
}

}  // namespace platform
