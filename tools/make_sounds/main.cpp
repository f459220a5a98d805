// make_sounds: synthesises the game's sound effects and writes them as 16-bit mono WAV files.
// Output is deterministic (fixed seed, own random generator, no library distributions), so
// re-running it reproduces the committed files byte for byte.
// Usage: make_sounds [output-folder]   (default: <content>/Sounds)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>
#include "tools/tool_args.h"

namespace {

constexpr int kRate = 22050;  // Hz
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// xorshift32: tiny and identical on every platform.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_state(seed ? seed : 1u) {}
    // Uniform in -1..1.
    double Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return static_cast<double>(m_state) / 2147483647.5 - 1.0;
    }

private:
    std::uint32_t m_state;
};

using Samples = std::vector<double>;

Samples Silence(double seconds) {
    return Samples(static_cast<std::size_t>(seconds * kRate), 0.0);
}

double Seconds(std::size_t i) {
    return static_cast<double>(i) / kRate;
}

// Attack-decay envelope: linear rise over `attack` s, exponential fall with time constant `decay`.
double Envelope(double t, double attack, double decay) {
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// One-pole low-pass on a signal; `cutoff` in Hz.
struct LowPass {
    double y = 0.0;
    double Step(double x, double cutoff) {
        const double a = 1.0 - std::exp(-kTwoPi * cutoff / kRate);
        y += a * (x - y);
        return y;
    }
};

// Sine whose frequency glides exponentially from f0 to f1 Hz over the sound.
Samples Chirp(double seconds, double f0, double f1, double attack, double decay) {
    Samples s = Silence(seconds);
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(s.size());
        const double f = f0 * std::pow(f1 / f0, u);
        phase += kTwoPi * f / kRate;
        s[i] = std::sin(phase) * Envelope(Seconds(i), attack, decay);
    }
    return s;
}

// A whoosh: noise through a low-pass whose cutoff sweeps up then down, swelling and fading.
Samples Throw(Noise& rng) {
    Samples s = Silence(0.34);
    LowPass lp;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(s.size());
        const double bell = std::sin(std::numbers::pi * u);
        const double cutoff = 300.0 + 2600.0 * bell * bell;
        s[i] = lp.Step(rng.Next(), cutoff) * bell * 2.2;
    }
    return s;
}

// A slice: a bright noise burst (high-passed) with a falling metallic chirp on top.
Samples Slice(Noise& rng) {
    Samples s = Silence(0.22);
    Samples ring = Chirp(0.22, 4200.0, 1800.0, 0.002, 0.05);
    LowPass lp;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double n = rng.Next();
        const double high = n - lp.Step(n, 2500.0);
        s[i] = high * Envelope(Seconds(i), 0.001, 0.03) * 0.9 + ring[i] * 0.35;
    }
    return s;
}

// A wall hit: a low thump (pitch falling 140 → 55 Hz) under a short filtered click.
Samples WallHit(Noise& rng) {
    Samples s = Chirp(0.26, 140.0, 55.0, 0.002, 0.07);
    LowPass lp;
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = s[i] * 0.9 + lp.Step(rng.Next(), 1200.0) * Envelope(Seconds(i), 0.0005, 0.015) * 1.5;
    return s;
}

// An appearance: a rising chirp with a vibrato and a sparkle of soft noise.
Samples Appear(Noise& rng) {
    Samples s = Silence(0.32);
    double phase = 0.0;
    LowPass lp;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = Seconds(i);
        const double u = static_cast<double>(i) / static_cast<double>(s.size());
        const double f = 420.0 * std::pow(3.0, u) * (1.0 + 0.03 * std::sin(kTwoPi * 18.0 * t));
        phase += kTwoPi * f / kRate;
        const double env = std::min(1.0, t / 0.02) * (1.0 - u);
        s[i] = (std::sin(phase) * 0.7 + lp.Step(rng.Next(), 5000.0) * 0.15) * env;
    }
    return s;
}

// A short jingle: C5 E5 G5 then a held C6, each note a soft square-ish tone.
Samples Win() {
    struct Note {
        double freq, start, length;
    };
    const Note notes[] = {
        {523.25, 0.00, 0.14}, {659.25, 0.12, 0.14}, {783.99, 0.24, 0.14}, {1046.50, 0.36, 0.50}};
    Samples s = Silence(0.9);
    for (const Note& n : notes) {
        const auto first = static_cast<std::size_t>(n.start * kRate);
        const auto count = static_cast<std::size_t>(n.length * kRate);
        for (std::size_t k = 0; k < count && first + k < s.size(); ++k) {
            const double t = Seconds(k);
            const double ph = kTwoPi * n.freq * t;
            // Odd harmonics give a bright, game-like tone without a harsh square edge.
            const double tone = std::sin(ph) + std::sin(3 * ph) / 3 + std::sin(5 * ph) / 5;
            const double release = std::min(1.0, (n.length - t) / 0.03);
            s[first + k] += tone * Envelope(t, 0.005, n.length * 0.6) * release * 0.45;
        }
    }
    return s;
}

// A button click: a very short blip gliding between two pitches (down: falling, up: rising).
Samples Button(double f0, double f1) {
    return Chirp(0.07, f0, f1, 0.001, 0.018);
}

// Scales to a peak of `peak` and writes 16-bit little-endian mono PCM.
bool WriteWav(const std::filesystem::path& path, const Samples& s, double peak) {
    double maxAbs = 0.0;
    for (double x : s) maxAbs = std::max(maxAbs, std::abs(x));
    const double scale = maxAbs > 0.0 ? peak / maxAbs : 0.0;

    std::vector<std::uint8_t> bytes;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(t[i]));
    };
    const auto dataBytes = static_cast<std::uint32_t>(s.size() * 2);
    bytes.reserve(44 + dataBytes);
    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);  // bytes per second
    u16(2);          // block align
    u16(16);         // bits per sample
    tag("data");
    u32(dataBytes);
    for (double x : s) {
        const long v = std::lround(std::clamp(x * scale, -1.0, 1.0) * 32767.0);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    ToolArgs args;
    if (const int code = ParseToolArgs(argc, argv,
                                       "Usage: make_sounds [FOLDER]\n"
                                       "Writes the game's sound effects as 16-bit mono WAV files into FOLDER\n"
                                       "(default: the checkout's content/Sounds), the same bytes every time.\n",
                                       {}, 1, args);
        code >= 0)
        return code;
    const std::filesystem::path dir = args.At(0, (std::filesystem::path(SC_CONTENT_DIR) / "Sounds").string());
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "make_sounds: %s: cannot create folder (%s)\n", dir.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    Noise rng(0x5EEDu);
    struct Sound {
        const char* file;
        Samples samples;
        double peak;
    };
    // Generated in a fixed order from one generator, so each file's noise is fixed too.
    Sound sounds[] = {
        {"throw.wav", Throw(rng), 0.8},
        {"slice.wav", Slice(rng), 0.85},
        {"wall_hit.wav", WallHit(rng), 0.9},
        {"appear.wav", Appear(rng), 0.7},
        {"win.wav", Win(), 0.75},
        {"button_down.wav", Button(1100.0, 700.0), 0.6},
        {"button_up.wav", Button(800.0, 1250.0), 0.6},
    };
    int failures = 0;
    for (const Sound& s : sounds) {
        const auto path = dir / s.file;
        if (WriteWav(path, s.samples, s.peak)) {
            std::printf("%s: %.3f s\n", path.string().c_str(), Seconds(s.samples.size()));
        } else {
            std::fprintf(stderr, "make_sounds: %s: cannot write file\n", path.string().c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
