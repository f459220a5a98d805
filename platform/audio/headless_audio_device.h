#pragma once
// HeadlessAudioDevice: the backend without output. Voices advance only through Advance(), on
// the main thread, by the frame time it is given, so a run with a fixed frame time is
// reproducible frame for frame.
#include "platform/audio/audio_device.h"

namespace platform {

class HeadlessAudioDevice final : public AudioDevice {
public:
    explicit HeadlessAudioDevice(const AudioDeviceOptions& options = {});

    [[nodiscard]] std::string_view BackendName() const override { return "headless"; }
    [[nodiscard]] bool IsHeadless() const override { return true; }
    // Advances all voices by `realSeconds` (negative or non-finite values are ignored).
    // Fractions of a frame carry over to the next call.
    void Advance(double realSeconds) override;

private:
    double m_pendingFrames = 0.0;
};

}  // namespace platform
