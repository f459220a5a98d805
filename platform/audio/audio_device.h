#pragma once
// AudioDevice: where the mix goes. One interface, two backends chosen at start-up:
//  - SdlAudioDevice: an SDL audio device whose callback thread runs the mixer in real time;
//  - HeadlessAudioDevice: no output; the frame loop's Advance() moves every voice by the
//    real frame time, so is-playing, clip ends and loops behave as they do with sound.
// Everything here is main thread only; the SDL callback thread only ever calls Mix().
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_voice_handle.h"

namespace platform {

enum class AudioBackendKind {
    Auto,      // SDL when a real sound device opens, else headless (also for SDL's dummy driver)
    Sdl,       // SDL even on its dummy driver (the callback then runs in real time, silently)
    Headless,  // no device at all (--mute, tests, replays)
};

struct AudioDeviceOptions {
    AudioBackendKind backend = AudioBackendKind::Auto;
    int sampleRate = 48000;   // requested output rate in Hz; SDL may pick another
    int bufferFrames = 512;   // SDL device buffer in frames
    int voiceCapacity = 256;  // most voices alive at once
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // "sdl" or "headless".
    [[nodiscard]] virtual std::string_view BackendName() const = 0;
    // True when no device consumes the mix and Advance() drives the voices.
    [[nodiscard]] virtual bool IsHeadless() const = 0;
    // Once per frame, with the real (unscaled) frame time in seconds. Headless: advances every
    // voice by that time. Both: frees clip data the mixer no longer reads.
    virtual void Advance(double realSeconds) = 0;

    [[nodiscard]] AudioMixer& Mixer() { return *m_mixer; }
    // Output frames per second; clips loaded for this device are converted to it.
    [[nodiscard]] int SampleRate() const { return m_mixer->SampleRate(); }
    // Loads a WAV file in this device's format (see AudioClip::Load for errors).
    [[nodiscard]] AudioClip LoadClip(const std::string& path) const {
        return AudioClip::Load(path, SampleRate());
    }
    // A new stopped voice (see AudioMixer::CreateVoice).
    [[nodiscard]] AudioVoiceHandle CreateVoice() { return m_mixer->CreateVoice(); }

protected:
    std::shared_ptr<AudioMixer> m_mixer;
};

// Opens the backend `options.backend` asks for. Never fails: when SDL cannot open a device
// it logs a warning and falls back to the headless backend.
[[nodiscard]] std::unique_ptr<AudioDevice> OpenAudioDevice(const AudioDeviceOptions& options = {});

}  // namespace platform
