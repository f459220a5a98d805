#include "platform/audio/headless_audio_device.h"

#include <cmath>

namespace platform {

HeadlessAudioDevice::HeadlessAudioDevice(const AudioDeviceOptions& options) {
    m_mixer = AudioMixer::Create(options.sampleRate > 0 ? options.sampleRate : 48000,
                                 options.voiceCapacity);
}

void HeadlessAudioDevice::Advance(double realSeconds) {
    if (std::isfinite(realSeconds) && realSeconds > 0.0)
        m_pendingFrames += realSeconds * m_mixer->SampleRate();
    // Round to the nearest frame so that a time given as a whole number of frames (1/60 s at
    // 48 kHz = 800 frames) is never lost to floating-point error.
    const double whole = std::floor(m_pendingFrames + 1e-6);
    m_pendingFrames -= whole;
    if (m_pendingFrames < 0.0) m_pendingFrames = 0.0;
    m_mixer->AdvanceSilent(static_cast<std::int64_t>(whole));
    m_mixer->Update();
}

}  // namespace platform
