#include "platform/audio/audio_clip.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// Longest sound accepted: ten minutes (230 MB once converted to float stereo at 48 kHz).
constexpr double kMaxClipSeconds = 600.0;
// Largest WAV file read: ten minutes of 16-bit stereo at 48 kHz is 115 MB; our sounds are
// a few kilobytes. Checked before anything is read.
constexpr std::uintmax_t kMaxWavFileBytes = std::uintmax_t{128} << 20;

std::uint32_t ReadLe32(const std::vector<Uint8>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Reads a regular file of at most kMaxWavFileBytes whose RIFF chunks each fit in what is
// left of the file: SDL allocates the size a chunk header claims before reading it, so a
// hundred-byte file could otherwise ask for gigabytes. Empty on success, else why not.
std::string ReadWavFile(const std::string& path, std::vector<Uint8>& bytes) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return "cannot open file (" + (ec ? ec.message() : "no such file") + ")";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return "cannot read file (" + ec.message() + ")";
    if (size > kMaxWavFileBytes)
        return "file of " + std::to_string(size) + " bytes is larger than " + std::to_string(kMaxWavFileBytes);
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open file";
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // "RIFF" <size> "WAVE" (or, as SDL also reads, "WAVE" alone), then chunks of <id> <size>
    // <data>, each padded to an even size.
    std::size_t first = 0;
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0)
        first = 12;
    else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "WAVE", 4) == 0)
        first = 4;
    else
        return {};  // SDL says what is wrong with it
    for (std::size_t at = first; bytes.size() - at >= 8;) {
        const std::uint64_t length = ReadLe32(bytes, at + 4);
        const std::uint64_t left = bytes.size() - at - 8;
        if (length > left)
            return "damaged: its '" + std::string(reinterpret_cast<const char*>(bytes.data() + at), 4) + "' chunk claims " +
                   std::to_string(length) + " bytes, " + std::to_string(left) + " are left in the file";
        at += 8 + static_cast<std::size_t>(length) + (length & 1);
        if (at > bytes.size()) break;
    }
    return {};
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
    std::vector<Uint8> bytes;
    if (const std::string error = ReadWavFile(path, bytes); !error.empty()) {
        LogClipError(path, error);
        return empty();
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        LogClipError(path, std::string("cannot read file (") + SDL_GetError() + ")");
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
    if (format.freq <= 0 || static_cast<double>(byteCount / static_cast<Uint32>(frameBytes)) / format.freq > kMaxClipSeconds) {
        LogClipError(path, "longer than " + std::to_string(static_cast<int>(kMaxClipSeconds)) + " seconds (" +
                               std::to_string(byteCount / static_cast<Uint32>(frameBytes)) + " frames at " +
                               std::to_string(format.freq) + " Hz)");
        return empty();
    }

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
