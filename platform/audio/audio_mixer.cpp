/*
 * Moves voice state between two sides without locks. A handle call edits the main-side record,
 * then either stores a lone atomic (pitch, volume, loop) or bumps the voice's serial and publishes
 * clip, start frame and playing flag as one unit. The consumer takes these up at the start of a
 * block, renders or only advances, and publishes back its position with the serial it has applied.
 * The main side believes that feedback only while the serials match, and uses the same serial to
 * decide when a replaced clip can be freed.
 */
#include "platform/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log/log.h"

namespace platform {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr double kEndTolerance = 1e-6;  // clip frames

float SanitizePitch(float p) {
    if (!(p > 0.0f)) return 0.0f;  // also catches NaN
    return std::min(p, AudioVoiceHandle::kMaxPitch);
}

// Infinity becomes 0 here, not a cap as for pitch: there is no upper limit to fall back on, and
// infinity times a zero sample would be NaN.
float SanitizeVolume(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return std::isfinite(v) ? v : 0.0f;
}

// True when serial `a` is at or after `b`, allowing for wrap-around.
bool SerialReached(std::uint32_t a, std::uint32_t b) {
    // The signed difference survives wrap-around while the serials are less than 2^31 apart: a =
    // 2, b = 0xFFFFFFFE gives 4, so reached; swapped it gives -4, so not.
    return static_cast<std::int32_t>(a - b) >= 0;
}

}  // namespace

std::shared_ptr<AudioMixer> AudioMixer::Create(int sampleRate, int voiceCapacity) {
    return std::make_shared<AudioMixer>(PrivateTag{}, sampleRate, voiceCapacity);
}

// Both arguments are raised to at least 1, so the step division has no zero divisor and one slot
// exists. m_main must stay declared before m_shared and m_render, which take their size from it.
AudioMixer::AudioMixer(PrivateTag, int sampleRate, int voiceCapacity)
    : m_sampleRate(std::max(sampleRate, 1)),
      m_main(static_cast<std::size_t>(std::max(voiceCapacity, 1))),
      m_shared(new SharedVoice[m_main.size()]),
      m_render(m_main.size()) {
    m_freeSlots.reserve(m_main.size());
    // Pushed from the highest index down, so the stack hands out 0 first and the range the
    // consumer scans stays short.
    for (std::size_t i = m_main.size(); i-- > 0;)
        m_freeSlots.push_back(static_cast<std::uint32_t>(i));
    m_retired.reserve(m_main.size() * 4);
}

AudioMixer::~AudioMixer() = default;

// ---------------------------------------------------------------------------------------
// Main thread

AudioVoiceHandle AudioMixer::CreateVoice() {
    if (m_freeSlots.empty()) {
        LogErr("audio: no free voice (all " + std::to_string(m_main.size()) +
               " in use); the sound stays silent");
        return {};
    }
    const std::uint32_t index = m_freeSlots.back();
    m_freeSlots.pop_back();
    MainVoice& v = m_main[index];
    v.inUse = true;
    v.clip = AudioClip();
    v.pitch = 1.0f;
    v.volume = 1.0f;
    v.loop = false;
    v.playing = false;
    v.position = 0.0;
    // The slot may still hold its last owner's parameters. Resetting them before the publish means
    // a consumer that sees the new serial cannot see those old values.
    SharedVoice& s = m_shared[index];
    s.pitch.store(1.0f, kRelaxed);
    s.volume.store(1.0f, kRelaxed);
    s.loop.store(false, kRelaxed);
    PublishTransport(index, v);
    ++m_inUse;
    // The mark only rises: slot 0 makes it 1, and releasing a voice leaves it, so the consumer
    // still visits that slot and applies its stop.
    if (static_cast<int>(index) >= m_highWater.load(kRelaxed))
        m_highWater.store(static_cast<int>(index) + 1, std::memory_order_release);
    return AudioVoiceHandle(shared_from_this(), index, v.generation);
}

// A slot's generation changes on release, so a handle to an earlier use of the slot gets null here
// instead of the new owner's voice.
AudioMixer::MainVoice* AudioMixer::Voice(std::uint32_t index, std::uint32_t generation) {
    if (index >= m_main.size()) return nullptr;
    MainVoice& v = m_main[index];
    return v.inUse && v.generation == generation ? &v : nullptr;
}

const AudioMixer::MainVoice* AudioMixer::Voice(std::uint32_t index,
                                               std::uint32_t generation) const {
    return const_cast<AudioMixer*>(this)->Voice(index, generation);
}

void AudioMixer::ReleaseVoice(std::uint32_t index, std::uint32_t generation) {
    MainVoice* v = Voice(index, generation);
    if (!v) return;
    // Publishes a stop and retires the clip before the slot is free again. The serial is not reset
    // on reuse, so a retired entry's serial keeps its meaning for the slot's next owner.
    SetClip(index, *v, AudioClip());
    v->inUse = false;
    ++v->generation;
    m_freeSlots.push_back(index);
    --m_inUse;
}

void AudioMixer::SetClip(std::uint32_t index, MainVoice& v, const AudioClip& clip) {
    const bool changed = !(v.clip == clip);
    std::shared_ptr<const detail::ClipData> old;
    // Takes a reference before v.clip is overwritten; otherwise the last one could go while the
    // consumer is still reading the samples.
    if (changed) old = v.clip.Data();
    v.clip = clip;
    v.playing = false;
    v.position = 0.0;
    PublishTransport(index, v);
    if (old) {
        // Tries to free entries before the list would have to grow. If none can go yet, push_back
        // reallocates, which happens on the main thread only.
        if (m_retired.size() == m_retired.capacity()) Update();
        // v.serial is now the one just published. Replacing a clip on a voice at serial 5 stores
        // 6, and the data stays until the feedback reports 6 or later.
        m_retired.push_back(Retired{index, v.serial, std::move(old)});
    }
}

// One writer, so a plain load and store of the version is enough: 4 becomes 5 while the fields
// change, then 6. The fence keeps the fields from appearing before the odd version, and the last
// release store keeps them from appearing after the even one.
void AudioMixer::PublishTransport(std::uint32_t index, MainVoice& v) {
    SharedVoice& s = m_shared[index];
    ++v.serial;
    const std::uint32_t ver = s.controlVersion.load(kRelaxed);
    s.controlVersion.store(ver + 1, kRelaxed);
    std::atomic_thread_fence(std::memory_order_release);
    s.serial.store(v.serial, kRelaxed);
    s.clip.store(v.clip.Data().get(), kRelaxed);
    // Seconds become frames at the clip's own rate, not the output's: 1.5 s at 22050 Hz is frame
    // 33075.
    s.startFrame.store(v.position * v.clip.SampleRate(), kRelaxed);
    s.playing.store(v.playing && !v.clip.IsEmpty(), kRelaxed);
    s.controlVersion.store(ver + 2, std::memory_order_release);
}

AudioMixer::Feedback AudioMixer::ReadFeedback(std::uint32_t index) const {
    const SharedVoice& s = m_shared[index];
    for (;;) {
        const std::uint32_t v1 = s.feedbackVersion.load(std::memory_order_acquire);
        if (v1 & 1u) continue;  // the consumer is mid-write: a few stores, retry
        Feedback f{s.appliedSerial.load(kRelaxed), s.fbPlaying.load(kRelaxed),
                   s.fbFrame.load(kRelaxed)};
        std::atomic_thread_fence(std::memory_order_acquire);
        // An unchanged version means no write overlapped the reads, so serial, flag and position
        // belong to the same block.
        if (s.feedbackVersion.load(kRelaxed) == v1) return f;
    }
}

bool AudioMixer::IsPlaying(std::uint32_t index, const MainVoice& v) const {
    if (v.clip.IsEmpty()) return false;
    const Feedback f = ReadFeedback(index);
    // Only the consumer knows that a clip has run out, so its flag wins once it has applied the
    // latest change. Right after Play() the serials differ and the requested state answers
    // instead.
    return f.serial == v.serial ? f.playing : v.playing;
}

double AudioMixer::GetTime(std::uint32_t index, const MainVoice& v) const {
    if (v.clip.IsEmpty()) return 0.0;
    const Feedback f = ReadFeedback(index);
    // v.position is the last requested position and does not move with playback, so it is right
    // only until the consumer catches up.
    if (f.serial != v.serial) return v.position;
    return f.frame / v.clip.SampleRate();
}

void AudioMixer::Update() {
    for (std::size_t i = 0; i < m_retired.size();) {
        const Feedback f = ReadFeedback(m_retired[i].index);
        // At or after, not equal: the consumer can skip serials. Two clip changes between blocks
        // take it from 5 to 7, which frees the entries for both 6 and 7.
        if (SerialReached(f.serial, m_retired[i].serial)) {
            // Fills the gap with the last entry and leaves i alone, so the moved entry is checked
            // too.
            m_retired[i] = std::move(m_retired.back());
            m_retired.pop_back();
        } else {
            ++i;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Consumer side

void AudioMixer::ApplyTransports(int voiceCount) {
    for (int i = 0; i < voiceCount; ++i) {
        SharedVoice& s = m_shared[i];
        RenderVoice& rv = m_render[i];
        const std::uint32_t v1 = s.controlVersion.load(std::memory_order_acquire);
        if (v1 & 1u) continue;  // being written: pick it up next block
        const std::uint32_t serial = s.serial.load(kRelaxed);
        // Without this test the voice would jump back to its start frame at every block.
        if (serial == rv.appliedSerial) continue;
        const detail::ClipData* clip = s.clip.load(kRelaxed);
        const double start = s.startFrame.load(kRelaxed);
        const bool playing = s.playing.load(kRelaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // A torn read is dropped whole. The voice carries on with its old clip and old serial, and
        // that old serial is what keeps Update() from freeing the clip.
        if (s.controlVersion.load(kRelaxed) != v1) continue;
        rv.clip = clip;
        rv.appliedSerial = serial;
        // A start equal to the frame count is allowed; RenderOne() then finishes or wraps the
        // voice. A stopped voice keeps its position so that GetTime() can report it.
        rv.playing = playing && clip && clip->frameCount > 0;
        rv.frame = rv.playing ? std::clamp(start, 0.0, static_cast<double>(clip->frameCount))
                              : std::max(start, 0.0);
    }
}

// Runs after rendering, so the position includes the current block. By now no RenderVoice holds a
// clip older than the serial it reports, which Update() relies on.
void AudioMixer::PublishFeedback(int voiceCount) {
    for (int i = 0; i < voiceCount; ++i) {
        SharedVoice& s = m_shared[i];
        const RenderVoice& rv = m_render[i];
        const std::uint32_t ver = s.feedbackVersion.load(kRelaxed);
        s.feedbackVersion.store(ver + 1, kRelaxed);
        std::atomic_thread_fence(std::memory_order_release);
        s.appliedSerial.store(rv.appliedSerial, kRelaxed);
        s.fbPlaying.store(rv.playing, kRelaxed);
        s.fbFrame.store(rv.frame, kRelaxed);
        s.feedbackVersion.store(ver + 2, std::memory_order_release);
    }
}

// Advances one voice by `frames` output frames, adding its samples into `out` when kWrite.
// Positions are computed as start + k × step within each run (never accumulated), so the
// silent and the audible paths move a voice identically.
template <bool kWrite>
void AudioMixer::RenderOne(RenderVoice& rv, const SharedVoice& sv, float* out,
                           std::int64_t frames) {
    const detail::ClipData& clip = *rv.clip;
    const std::int64_t n = clip.frameCount;
    const double nd = static_cast<double>(n);
    const float* s = clip.samples.get();
    // Clip frames per output frame: a 24000 Hz clip at pitch 2 on a 48000 Hz output gives 1.
    // Pitch, volume and loop are read once, so a change applies to a whole block.
    const double step = static_cast<double>(SanitizePitch(sv.pitch.load(kRelaxed))) *
                        clip.sampleRate / m_sampleRate;
    const float gain = SanitizeVolume(sv.volume.load(kRelaxed));
    const bool loop = sv.loop.load(kRelaxed);

    // Steps like 22050/48000 are inexact in binary; a position a hair short of the end counts
    // as the end, so a clip finishes on the frame its length says.
    const double end = nd - kEndTolerance;
    // Returns true only when the voice has finished; a wrap returns false and rendering goes on.
    auto atEnd = [&] {
        if (rv.frame < end) return false;
        if (!loop) {
            rv.playing = false;
            rv.frame = 0.0;
            return true;
        }
        // A large step can overshoot by more than one length, so take the remainder: 250 in a
        // 100-frame clip gives 50. A position within the tolerance below the end is its own
        // remainder, hence the second test.
        rv.frame = std::fmod(rv.frame, nd);
        if (rv.frame >= end) rv.frame = 0.0;
        return false;
    };

    std::int64_t done = 0;
    while (done < frames) {
        if (atEnd()) return;
        const std::int64_t remaining = frames - done;
        // Up to the last frame, interpolate between neighbours; across the last interval the
        // next frame is the first one when looping, else the last one held.
        const bool lastInterval = rv.frame >= nd - 1.0;
        const double edge = lastInterval ? nd : nd - 1.0;
        std::int64_t count = remaining;
        if (step > 0.0) {
            // Output frames until the edge: from 0 in a 100-frame clip with step 0.5, 198 frames
            // reach 99 and 2 more reach 100. The comparison is made in double because a tiny step
            // can give a k too large for the integer. Step 0 skips this and holds one position for
            // the rest of the block.
            const double k = std::ceil((edge - rv.frame) / step);
            if (k < static_cast<double>(remaining))
                count = std::max<std::int64_t>(1, static_cast<std::int64_t>(k));
        }
        if constexpr (kWrite) {
            float* o = out + done * 2;
            const double p0 = rv.frame;
            if (!lastInterval) {
                for (std::int64_t k = 0; k < count; ++k) {
                    const double p = p0 + static_cast<double>(k) * step;
                    const auto i = static_cast<std::int64_t>(p);
                    const float f = static_cast<float>(p - static_cast<double>(i));
                    const float* a = s + i * 2;  // guard frame makes a[2], a[3] safe at i = n-1
                    o[k * 2] += gain * (a[0] + (a[2] - a[0]) * f);
                    o[k * 2 + 1] += gain * (a[1] + (a[3] - a[1]) * f);
                }
            } else {
                const float* a = s + (n - 1) * 2;
                // When not looping both ends are the same frame, so f has no effect. When looping,
                // 99.5 in a 100-frame clip is halfway between frames 99 and 0.
                const float* b = loop ? s : a;
                for (std::int64_t k = 0; k < count; ++k) {
                    const double p = p0 + static_cast<double>(k) * step;
                    const float f = static_cast<float>(std::min(p - (nd - 1.0), 1.0));
                    o[k * 2] += gain * (a[0] + (b[0] - a[0]) * f);
                    o[k * 2 + 1] += gain * (a[1] + (b[1] - a[1]) * f);
                }
            }
        }
        rv.frame += static_cast<double>(count) * step;
        done += count;
    }
    // A voice that lands exactly on its end finishes (or wraps) now, not one block later.
    atEnd();
}

void AudioMixer::Mix(std::span<float> out) {
    const int count = m_highWater.load(std::memory_order_acquire);
    ApplyTransports(count);
    // Must come before the voices, since RenderOne() adds to what is there. A voice that ends
    // mid-block simply adds nothing further.
    std::fill(out.begin(), out.end(), 0.0f);
    const auto frames = static_cast<std::int64_t>(out.size() / 2);
    for (int i = 0; i < count; ++i) {
        RenderVoice& rv = m_render[i];
        if (rv.playing) RenderOne<true>(rv, m_shared[i], out.data(), frames);
    }
    // Clamps the finished sum, so voices at 0.8 and -0.5 give 0.3 and only a total such as 1.6 is
    // cut to 1.
    for (float& x : out) x = std::clamp(x, -1.0f, 1.0f);
    PublishFeedback(count);
}

void AudioMixer::AdvanceSilent(std::int64_t frames) {
    const int count = m_highWater.load(std::memory_order_acquire);
    ApplyTransports(count);
    // Even with no time to pass, changes are applied and acknowledged, so retired clips can still
    // be freed.
    if (frames > 0) {
        for (int i = 0; i < count; ++i) {
            RenderVoice& rv = m_render[i];
            if (rv.playing) RenderOne<false>(rv, m_shared[i], nullptr, frames);
        }
    }
    PublishFeedback(count);
}

// ---------------------------------------------------------------------------------------
// AudioVoiceHandle

AudioVoiceHandle::~AudioVoiceHandle() {
    Release();
}

// The moved-from handle is left with a null mixer and so is inert; its leftover index and
// generation are not used.
AudioVoiceHandle::AudioVoiceHandle(AudioVoiceHandle&& o) noexcept
    : m_mixer(std::move(o.m_mixer)), m_index(o.m_index), m_generation(o.m_generation) {}

AudioVoiceHandle& AudioVoiceHandle::operator=(AudioVoiceHandle&& o) noexcept {
    if (this != &o) {
        // Gives up the current voice first, or its slot would stay taken. The self-assignment test
        // keeps this from releasing the very voice being moved.
        Release();
        m_mixer = std::move(o.m_mixer);
        m_index = o.m_index;
        m_generation = o.m_generation;
    }
    return *this;
}

void AudioVoiceHandle::Release() {
    if (m_mixer) m_mixer->ReleaseVoice(m_index, m_generation);
    m_mixer.reset();
}

namespace {
// GetClip() returns a reference, so an inert handle needs a lasting empty clip to point to.
const AudioClip kNoClip;
}

void AudioVoiceHandle::SetClip(const AudioClip& clip) {
    if (!m_mixer) return;
    if (auto* v = m_mixer->Voice(m_index, m_generation)) m_mixer->SetClip(m_index, *v, clip);
}

const AudioClip& AudioVoiceHandle::GetClip() const {
    const auto* v = m_mixer ? m_mixer->Voice(m_index, m_generation) : nullptr;
    return v ? v->clip : kNoClip;
}

void AudioVoiceHandle::SetPitch(float pitch) {
    auto* v = m_mixer ? m_mixer->Voice(m_index, m_generation) : nullptr;
    if (!v) return;
    // Keeps the value actually used, so GetPitch() returns 64 after a request for 100. No serial
    // is bumped, so the position is undisturbed.
    v->pitch = SanitizePitch(pitch);
    m_mixer->m_shared[m_index].pitch.store(v->pitch, kRelaxed);
}

float AudioVoiceHandle::GetPitch() const {
    const auto* v = m_mixer ? m_mixer->Voice(m_index, m_generation) : nullptr;
    return v ? v->pitch : 1.0f;
}

void AudioVoiceHandle::SetVolume(float volume) {
    auto* v = m_mixer ? m_mixer->Voice(m_index, m_generation) : nullptr;
    if (!v) return;
    v->volume = SanitizeVolume(volume);
    m_mixer->m_shared[m_index].volume.store(v->volume, kRelaxed);
}

float AudioVoiceHandle::GetVolume() const {
    const auto* v = m_mixer ? m_mixer->Voice(m_index, m_generation) : nullptr;
    return v ? v->volume : 0.0f;
}

void AudioVoiceHandle::SetLoop(bool loop) {
    auto* v = m_mixer ? m_mixer->Voice(m_index, m_generation) : nullptr;
    if (!v) return;
    v->loop = loop;
    m_mixer->m_shared[m_index].loop.store(loop, kRelaxed);
}

bool AudioVoiceHandle::GetLoop() const {
    const auto* v = m_mixer ? m_mixer->Voice(m_index, m_generation) : nullptr;
    return v && v->loop;
}

void AudioVoiceHandle::Play() {
    auto* v = m_mixer ? m_mixer->Voice(m_index, m_generation) : nullptr;
    if (!v) return;
    v->playing = !v->clip.IsEmpty();
    v->position = 0.0;
    // The new serial restarts the clip even if it is already playing.
    m_mixer->PublishTransport(m_index, *v);
}

void AudioVoiceHandle::Stop() {
    auto* v = m_mixer ? m_mixer->Voice(m_index, m_generation) : nullptr;
    if (!v) return;
    v->playing = false;
    v->position = 0.0;
    m_mixer->PublishTransport(m_index, *v);
}

bool AudioVoiceHandle::IsPlaying() const {
    const auto* v = m_mixer ? m_mixer->Voice(m_index, m_generation) : nullptr;
    return v && m_mixer->IsPlaying(m_index, *v);
}

double AudioVoiceHandle::GetTime() const {
    const auto* v = m_mixer ? m_mixer->Voice(m_index, m_generation) : nullptr;
    return v ? m_mixer->GetTime(m_index, *v) : 0.0;
}

void AudioVoiceHandle::SetTime(double seconds) {
    auto* v = m_mixer ? m_mixer->Voice(m_index, m_generation) : nullptr;
    if (!v) return;
    // Must be read before the publish, which makes the feedback outdated. v->playing stays true
    // after a clip ends by itself, so using it here would start a finished clip again.
    const bool playing = m_mixer->IsPlaying(m_index, *v);
    v->position = std::isfinite(seconds) ? std::clamp(seconds, 0.0, v->clip.Length()) : 0.0;
    v->playing = playing;
    m_mixer->PublishTransport(m_index, *v);
}

}  // namespace platform
