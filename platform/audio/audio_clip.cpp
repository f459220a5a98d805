#include "platform/audio/audio_clip.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/log/log.h"

namespace platform {

namespace {

void LogClipError(const std::string& path, std::string_view what) {
    std::string line = "audio: ";
    line += path;
    line += ": ";
    line += what;
    LogErr(line);
}

std::shared_ptr<detail::ClipData> MakeData(std::string name, std::int64_t frames, int rate) {
    auto d = std::make_shared<detail::ClipData>();
    d->name = std::move(name);
    d->sampleRate = rate;
    d->frameCount = frames;
    d->samples = std::make_unique<float[]>(static_cast<std::size_t>(frames + 1) * 2);
    return d;
}

void FillGuardFrame(detail::ClipData& d) {
    float* s = d.samples.get();
    const std::int64_t n = d.frameCount;
    s[n * 2] = n > 0 ? s[(n - 1) * 2] : 0.0f;
    s[n * 2 + 1] = n > 0 ? s[(n - 1) * 2 + 1] : 0.0f;
}

struct WavBuffer {
    Uint8* data = nullptr;
    ~WavBuffer() { SDL_FreeWAV(data); }
};

}  // namespace

AudioClip AudioClip::Load(const std::string& path, int sampleRate) {
    const std::string name = std::filesystem::path(path).stem().string();
    // A failed load keeps the file's name, so later log lines can say which sound is silent.
    auto empty = [&] { return AudioClip(MakeData(name, 0, sampleRate)); };
    if (sampleRate <= 0) {
        LogClipError(path, "invalid target sample rate");
        return empty();
    }

    // A data chunk shorter than its header says is a damaged file, not a short sound: SDL
    // would otherwise quietly play what is there.
    SDL_SetHintWithPriority(SDL_HINT_WAVE_TRUNCATION, "strict", SDL_HINT_NORMAL);
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        LogClipError(path, std::string("cannot open file (") + SDL_GetError() + ")");
        return empty();
    }
    SDL_AudioSpec format{};
    WavBuffer wav;
    Uint32 byteCount = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &format, &wav.data, &byteCount)) {
        LogClipError(path, std::string("not a readable WAV file (") + SDL_GetError() + ")");
        return empty();
    }
    const int frameBytes = SDL_AUDIO_BITSIZE(format.format) / 8 * format.channels;
    if (frameBytes <= 0 || byteCount < static_cast<Uint32>(frameBytes)) {
        LogClipError(path, "contains no samples");
        return empty();
    }
    byteCount -= byteCount % static_cast<Uint32>(frameBytes);

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_F32SYS, kChannels,
                          sampleRate) < 0) {
        LogClipError(path, std::string("unsupported sample format (") + SDL_GetError() + ")");
        return empty();
    }
    // SDL converts in place and needs len × len_mult bytes of room.
    const std::size_t room = static_cast<std::size_t>(byteCount) * std::max(cvt.len_mult, 1);
    std::unique_ptr<Uint8[]> work(new (std::nothrow) Uint8[room]);
    if (!work) {
        LogClipError(path, "too large to convert");
        return empty();
    }
    std::memcpy(work.get(), wav.data, byteCount);
    cvt.buf = work.get();
    cvt.len = static_cast<int>(byteCount);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        LogClipError(path, std::string("conversion failed (") + SDL_GetError() + ")");
        return empty();
    }
    const int outBytes = cvt.needed ? cvt.len_cvt : cvt.len;
    const std::int64_t frames = outBytes / static_cast<int>(sizeof(float) * kChannels);
    if (frames <= 0) {
        LogClipError(path, "contains no samples");
        return empty();
    }
    auto data = MakeData(name, frames, sampleRate);
    std::memcpy(data->samples.get(), work.get(),
                static_cast<std::size_t>(frames) * kChannels * sizeof(float));
    FillGuardFrame(*data);
    return AudioClip(std::move(data));
}

AudioClip AudioClip::FromSamples(std::string name, std::span<const float> interleavedStereo,
                                 int sampleRate) {
    auto frames = static_cast<std::int64_t>(interleavedStereo.size() / kChannels);
    if (sampleRate <= 0) {
        LogClipError(name, "invalid sample rate " + std::to_string(sampleRate));
        frames = 0;
    }
    auto data = MakeData(std::move(name), frames, sampleRate);
    std::copy_n(interleavedStereo.data(), frames * kChannels, data->samples.get());
    FillGuardFrame(*data);
    return AudioClip(std::move(data));
}

std::string_view AudioClip::Name() const {
    return m_data ? std::string_view(m_data->name) : std::string_view();
}

double AudioClip::Length() const {
    if (!m_data || m_data->sampleRate <= 0) return 0.0;
    return static_cast<double>(m_data->frameCount) / m_data->sampleRate;
}

std::span<const float> AudioClip::Samples() const {
    if (!m_data) return {};
    return {m_data->samples.get(), static_cast<std::size_t>(m_data->frameCount) * kChannels};
}

}  // namespace platform
