#include "platform/audio/audio_device.h"

#include <SDL.h>

#include <string_view>

#include "platform/audio/headless_audio_device.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/log/log.h"

namespace platform {

std::unique_ptr<AudioDevice> OpenAudioDevice(const AudioDeviceOptions& options) {
    if (options.backend != AudioBackendKind::Headless) {
        auto sdl = SdlAudioDevice::Open(options);
        // SDL's dummy driver plays to nowhere on its own real-time clock; headless runs need
        // voices that follow the frame loop's time instead, frame for frame reproducible.
        if (sdl && options.backend == AudioBackendKind::Auto && sdl->DriverName() == "dummy") {
            LogInfo("audio: no sound device (SDL dummy driver); voices follow frame time");
            sdl.reset();
        } else if (sdl) {
            return sdl;
        } else {
            LogWarn("audio: running without sound; voices follow frame time");
        }
    }
    return std::make_unique<HeadlessAudioDevice>(options);
}

}  // namespace platform
