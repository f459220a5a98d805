#include "platform/audio/sdl_audio_device.h"

#include <string>

#include "platform/log/log.h"

namespace platform {

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(const AudioDeviceOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogWarn(std::string("audio: cannot start SDL audio (") + SDL_GetError() + ")");
        return nullptr;
    }
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice());
    SDL_AudioSpec want{};
    want.freq = options.sampleRate > 0 ? options.sampleRate : 48000;
    want.format = AUDIO_F32SYS;
    want.channels = AudioClip::kChannels;
    want.samples = static_cast<Uint16>(options.bufferFrames > 0 ? options.bufferFrames : 512);
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // Only the rate may differ from what we ask; SDL converts format and channels for us.
    const SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        LogWarn(std::string("audio: cannot open a sound device (") + SDL_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The device opens paused, so the callback cannot run before the mixer exists; the mixer
    // needs the rate the device got.
    device->m_mixer = AudioMixer::Create(have.freq, options.voiceCapacity);
    device->m_device = id;
    SDL_PauseAudioDevice(id, 0);
    return device;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device);  // waits for a running callback to return
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioDevice::Advance(double) {
    m_mixer->Update();
}

std::string_view SdlAudioDevice::DriverName() const {
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

void SDLCALL SdlAudioDevice::Callback(void* userdata, Uint8* stream, int len) {
    auto* self = static_cast<SdlAudioDevice*>(userdata);
    self->m_mixer->Mix(
        {reinterpret_cast<float*>(stream), static_cast<std::size_t>(len) / sizeof(float)});
}

}  // namespace platform
