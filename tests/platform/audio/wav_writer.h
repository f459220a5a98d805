/*
 * Builds a complete WAV file in memory, a 44-byte header followed by one repeated sample value,
 * and stores it in a folder that is deleted with its owner object. MakeWav touches no disk, so a
 * test can change or cut the bytes before WriteFile saves them. Files under a TempDir exist only
 * as long as that object, so it has to outlive their use.
 */
#pragma once
// Writes small WAV files in a chosen sample format for the clip-loading tests.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace audiotest {

enum class WavSample { U8, S16, F32 };

struct WavFormat {
    WavSample sample;
    int channels;
    int rate;  // Hz
};

// A WAV file whose every sample has the value `level` (-1..1), `frames` frames long.
inline std::vector<std::uint8_t> MakeWav(const WavFormat& f, int frames, float level) {
    const int bytesPerSample = f.sample == WavSample::U8 ? 1 : f.sample == WavSample::S16 ? 2 : 4;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames) *
                                    static_cast<std::uint32_t>(f.channels * bytesPerSample);
    std::vector<std::uint8_t> b;
    // WAV fields are little-endian; shifting the bytes out one by one gives that order on any
    // host.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
    };
    tag("RIFF");
    // The RIFF size counts what follows this field: the 44-byte header less its first 8 bytes is
    // 36, plus the samples.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    // Format code 3 is IEEE float and 1 is integer PCM; the bit depth written below tells 8 from
    // 16 bits.
    u16(f.sample == WavSample::F32 ? 3 : 1);
    u16(static_cast<std::uint16_t>(f.channels));
    u32(static_cast<std::uint32_t>(f.rate));
    // Bytes per second, then bytes per frame: 48000 Hz stereo in 16 bits gives 192000 and 4.
    u32(static_cast<std::uint32_t>(f.rate * f.channels * bytesPerSample));
    u16(static_cast<std::uint16_t>(f.channels * bytesPerSample));
    u16(static_cast<std::uint16_t>(bytesPerSample * 8));
    tag("data");
    u32(dataBytes);
    for (int i = 0; i < frames * f.channels; ++i) {
        switch (f.sample) {
            case WavSample::U8:
                // Eight-bit WAV samples are unsigned with silence at 128, so level 0.5 becomes
                // 192.
                b.push_back(static_cast<std::uint8_t>(128 + static_cast<int>(level * 128.0f)));
                break;
            case WavSample::S16:
                // Going through int16_t first keeps the sign in two's complement: -0.5 becomes
                // -16384, stored as 0xC000.
                u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(level * 32768.0f)));
                break;
            case WavSample::F32: {
                std::uint32_t bits;
                std::memcpy(&bits, &level, 4);
                u32(bits);
                break;
            }
        }
    }
    return b;
}

inline void WriteFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    // Binary mode keeps a byte equal to a newline from being translated on platforms that do so.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder under the system temp dir, removed with the object.
class TempDir {
public:
    // The process id keeps parallel test runs apart, and the object's address separates folders
    // alive at the same time in one process.
    explicit TempDir(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() /
                 (name + "-" + std::to_string(::getpid()) + "-" +
                  std::to_string(reinterpret_cast<std::uintptr_t>(this)))) {
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        // The error_code overload reports failure without a filesystem exception, which would end
        // the program if it left a destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace audiotest
