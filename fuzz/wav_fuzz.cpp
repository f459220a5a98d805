// WAV load: any file gives a clip (the sound, or an empty clip when it cannot be used)
// without crashing; a loaded clip has whole stereo frames at the asked rate.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/audio/audio_clip.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& path = fuzzsupport::WriteScratch(".wav", data, size);
    const platform::AudioClip clip = platform::AudioClip::Load(path, 48000);
    if (!clip.IsEmpty() && (clip.SampleRate() != 48000 ||
                            clip.Samples().size() != static_cast<std::size_t>(clip.Frames()) * 2))
        fuzzsupport::Broken("a loaded clip has the wrong rate or sample count");
    return 0;
}
