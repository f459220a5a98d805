#pragma once
// SdlAudioDevice: the mixer on an SDL audio device (float stereo). SDL's callback thread calls
// AudioMixer::Mix for every device buffer.
#include <SDL.h>

#include <memory>

#include "platform/audio/audio_device.h"

namespace platform {

class SdlAudioDevice final : public AudioDevice {
public:
    // Opens the default output device; null (with a warning logged, naming SDL's reason)
    // when SDL's audio cannot start or no device opens.
    [[nodiscard]] static std::unique_ptr<SdlAudioDevice> Open(const AudioDeviceOptions& options);
    ~SdlAudioDevice() override;

    [[nodiscard]] std::string_view BackendName() const override { return "sdl"; }
    [[nodiscard]] bool IsHeadless() const override { return false; }
    // The device's clock drives the voices; this only frees clip data no longer read.
    void Advance(double realSeconds) override;

    // The SDL driver in use ("pulseaudio", "alsa", "dummy", "disk", ...).
    [[nodiscard]] std::string_view DriverName() const;

private:
    SdlAudioDevice() = default;
    static void SDLCALL Callback(void* userdata, Uint8* stream, int len);

    SDL_AudioDeviceID m_device = 0;
};

}  // namespace platform
