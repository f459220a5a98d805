// Mixing cost: 32 simultaneous looping voices, rendered in 512-frame device buffers at
// 48 kHz. Each iteration produces one second of audio, so the time per iteration is the CPU
// time per second of audio. Baselines in the same run: the same 32 voices at pitch 1 (no
// fractional positions), and a plain multiply-add of 32 buffers (what mixing costs without
// any voice logic or resampling). The ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "tests/support/alloc_counter.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr int kVoices = 32;

// Two seconds of a chord-like tone, distinct per voice so no two voices read the same data.
platform::AudioClip MakeClip(int seed) {
    std::vector<float> s(static_cast<std::size_t>(2 * kRate) * 2);
    const double f = 110.0 * (1.0 + 0.07 * seed);
    for (std::size_t i = 0; i < s.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const float v = static_cast<float>(0.02 * std::sin(6.283185307179586 * f * t));
        s[i * 2] = v;
        s[i * 2 + 1] = -v;
    }
    return platform::AudioClip::FromSamples("bench", s, kRate);
}

const std::vector<platform::AudioClip>& Clips() {
    static const std::vector<platform::AudioClip> clips = [] {
        std::vector<platform::AudioClip> c;
        for (int i = 0; i < kVoices; ++i) c.push_back(MakeClip(i));
        return c;
    }();
    return clips;
}

void MixOneSecond(platform::AudioMixer& mixer, std::vector<float>& out) {
    for (int done = 0; done < kRate; done += kBlock) {
        const int n = std::min(kBlock, kRate - done);
        mixer.Mix({out.data(), static_cast<std::size_t>(n) * 2});
        benchmark::DoNotOptimize(out.data());
    }
}

void RunMixer(benchmark::State& state, bool pitched) {
    auto mixer = platform::AudioMixer::Create(kRate, 64);
    std::vector<platform::AudioVoiceHandle> voices;
    for (int i = 0; i < kVoices; ++i) {
        auto v = mixer->CreateVoice();
        v.SetClip(Clips()[static_cast<std::size_t>(i)]);
        v.SetLoop(true);
        v.SetVolume(0.5f);
        // Pitches spread over 0.7 .. 1.63, none exactly 1.
        v.SetPitch(pitched ? 0.7f + 0.03f * static_cast<float>(i) + 0.001f : 1.0f);
        v.Play();
        voices.push_back(std::move(v));
    }
    std::vector<float> out(kBlock * 2);
    MixOneSecond(*mixer, out);  // warm up: every voice applied and playing
    const auto allocs = testsupport::AllocationCount();
    for (auto _ : state) MixOneSecond(*mixer, out);
    state.counters["allocations"] = static_cast<double>(testsupport::AllocationCount() - allocs);
    for (const auto& v : voices)
        if (!v.IsPlaying()) state.SkipWithError("a voice stopped");
}

void BM_Mix32Voices_Pitched(benchmark::State& state) {
    RunMixer(state, true);
}
void BM_Mix32Voices_Pitch1_Baseline(benchmark::State& state) {
    RunMixer(state, false);
}

// The floor: sum 32 float buffers with a gain, no positions, no interpolation, no ends.
void BM_PlainSum32_Baseline(benchmark::State& state) {
    std::vector<const float*> src;
    for (const auto& c : Clips()) src.push_back(c.Samples().data());
    std::vector<float> out(kBlock * 2);
    std::size_t offset = 0;
    const std::size_t clipFloats = Clips()[0].Samples().size();
    for (auto _ : state) {
        for (int done = 0; done < kRate; done += kBlock) {
            const int n = std::min(kBlock, kRate - done) * 2;
            if (offset + static_cast<std::size_t>(n) > clipFloats) offset = 0;
            std::fill(out.begin(), out.begin() + n, 0.0f);
            for (const float* s : src)
                for (int k = 0; k < n; ++k) out[k] += 0.5f * s[offset + k];
            for (int k = 0; k < n; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
            offset += static_cast<std::size_t>(n);
            benchmark::DoNotOptimize(out.data());
        }
    }
}

BENCHMARK(BM_Mix32Voices_Pitched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32Voices_Pitch1_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSum32_Baseline)->Unit(benchmark::kMillisecond);

// Console output plus, at the end, CPU time per second of audio and the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                m_cpuSeconds[r.benchmark_name()] =
                    r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto get = [&](const char* n) {
            auto it = m_cpuSeconds.find(n);
            return it == m_cpuSeconds.end() ? 0.0 : it->second;
        };
        const double pitched = get("BM_Mix32Voices_Pitched");
        const double pitch1 = get("BM_Mix32Voices_Pitch1_Baseline");
        const double plain = get("BM_PlainSum32_Baseline");
        if (pitched <= 0.0) return;
        std::printf("\nCPU per second of audio, 32 voices: pitched %.3f ms (%.2f%% of one core)\n",
                    pitched * 1e3, pitched * 100.0);
        if (pitch1 > 0.0) std::printf("  pitched / pitch-1 mixer: %.2fx\n", pitched / pitch1);
        if (plain > 0.0) std::printf("  pitched / plain sum:     %.2fx\n", pitched / plain);
    }

private:
    std::map<std::string, double> m_cpuSeconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
