#pragma once
// AudioSystem: puts an AudioDevice into a World's frame loop. At the start of every frame it
// hands the device the frame's real time, so headless voices advance by exactly the time the
// frame loop reports (and the SDL backend frees clip data it no longer reads). AudioSource
// components find their voices here. The system registers itself with the world it is given
// and unregisters on destruction; it must not outlive that world.
#include <memory>

#include "platform/audio/audio_device.h"
#include "platform/scene/world.h"

namespace platform {

class AudioSystem final : public WorldSystem {
public:
    AudioSystem(World& world, std::unique_ptr<AudioDevice> device);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    [[nodiscard]] AudioDevice& device() { return *m_device; }

    // First phase of the frame: the time since the last frame has passed for the voices
    // before any component reads them.
    void OnPollInput() override;

private:
    World& m_world;
    std::unique_ptr<AudioDevice> m_device;
};

}  // namespace platform
