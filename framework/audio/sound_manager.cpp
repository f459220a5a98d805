/*
 * Runs sounds as frame tasks over a growing pool of reusable sources. A request goes through
 * PlaySound, which takes an unlocked entry, wraps it in a handle that locks it, and starts Play;
 * Play fades in, polls for the end, a stop or the loop point, and leaves through Finish. The
 * entry's lock is the shared state: set when the handle is built and cleared in Complete, it keeps
 * an entry to one sound at a time. Requests that cannot be played get a handle that is already
 * complete, so callers need no null check.
 */
#include "framework/audio/sound_manager.h"

#include <algorithm>
#include <cmath>

#include "framework/core/log.h"

using platform::AudioSource;

namespace {

// A source that is gone counts as not playing, which lets the watch loop in Play finish and unlock
// the entry.
bool IsPlaying(const Ref<AudioSource>& source) {
    const AudioSource* s = source.get();
    return s && s->isPlaying();
}

float VolumeOf(const Ref<AudioSource>& source) {
    const AudioSource* s = source.get();
    return s ? s->volume() : 0.f;
}

void SetVolume(const Ref<AudioSource>& source, float volume) {
    if (AudioSource* s = source.get()) s->SetVolume(volume);
}

}  // namespace

SoundManagerConfig* SoundManager::Config() {
    return ConfigHandler::FetchConfig<SoundManagerConfig>();
}

float SoundManager::GetNotePitch(int noteDelta) {
    // A delta of 12 gives about 2, -12 about 0.5 and 0 exactly 1.
    return static_cast<float>(std::pow(static_cast<double>(NOTE_PITCH_MULT), noteDelta));
}

std::shared_ptr<SoundHandle> SoundManager::PlayOnce(const SoundAsset* soundAsset) {
    if (!soundAsset) return CompletedHandle();
    SoundManager* manager = Instance();
    if (!manager) {
        LogError(
            "SoundManager: PlayOnce: there is no SoundManager instance; the sound is not played");
        return CompletedHandle();
    }
    // The asset's own record, not owned here: data assets live for the whole run.
    return manager->PlaySound(std::shared_ptr<const SoundData>(std::shared_ptr<const SoundData>(),
                                                               &soundAsset->soundData()));
}

std::shared_ptr<SoundHandle> SoundManager::PlayOnce(Ref<platform::AudioClipAsset> clip, float pitch,
                                                    float volume, float fadeIn, float fadeOut) {
    SoundManager* manager = Instance();
    if (!manager) {
        LogError(
            "SoundManager: PlayOnce: there is no SoundManager instance; the sound is not played");
        return CompletedHandle();
    }
    return manager->PlaySound(std::make_shared<const SoundData>(
        std::move(clip), pitch, volume, fadeIn, fadeOut, false, glm::vec4(-1.f)));
}

void SoundManager::onCreated() {
    m_oneShotSources.clear();
    m_currentHandles.clear();
    SetupSources();
}

void SoundManager::SetupSources() {
    m_oneShotsContainer = &world().CreateObject("One Shots", &transform());
    const SoundManagerConfig* config = Config();
    const int count = config ? config->baseOneShotSourceCount : 0;
    // reserve takes an unsigned size, so a negative count is raised to 0 first; -1 cast directly
    // would ask for an enormous block.
    m_oneShotSources.reserve(static_cast<std::size_t>(std::max(count, 0)));
    // Room for every base source playing at once, so starting sounds does not grow the list.
    m_currentHandles.reserve(static_cast<std::size_t>(std::max(count, 16)));
    for (int i = 0; i < count; ++i) AddNewSource();
}

std::shared_ptr<AudioSourceInstance> SoundManager::AddNewSource() {
    SceneObject* container = m_oneShotsContainer.get();
    if (!container) {
        container = &world().CreateObject("One Shots", &transform());
        m_oneShotsContainer = container;
    }
    auto entry = std::make_shared<AudioSourceInstance>();
    entry->source = &container->AddComponent<AudioSource>();
    entry->locked = false;
    m_oneShotSources.push_back(entry);
    return entry;
}

std::shared_ptr<AudioSourceInstance> SoundManager::NextSource() {
    for (const auto& entry : m_oneShotSources)
        if (!entry->locked) return entry;
    return AddNewSource();
}

std::shared_ptr<SoundHandle> SoundManager::PlaySound(std::shared_ptr<const SoundData> data) {
    std::shared_ptr<AudioSourceInstance> entry = NextSource();
    entry->currentClip = data->audioClip();
    // Building the handle locks the entry, so this must come before anything that could call
    // NextSource again and pick the same one.
    auto handle = std::make_shared<SoundHandle>(entry);
    StartTask(Play(entry, handle, std::move(data)));
    return handle;
}

FrameTask SoundManager::Play(std::shared_ptr<AudioSourceInstance> sourceInstance,
                             std::shared_ptr<SoundHandle> handle,
                             std::shared_ptr<const SoundData> data) {
    const Ref<AudioSource> source = sourceInstance->source;
    if (AudioSource* s = source.get()) {
        s->SetPitch(data->pitch());
        // Starts silent so that full volume is not heard before the fade-in takes its first step.
        s->SetVolume(0.f);
        s->SetClip(data->clip());
        s->Play();
    }
    m_currentHandles.push_back(handle);
    const float desiredVolume = data->volume() * GlobalVolume;

    co_await SoundFade(source, 0.f, desiredVolume, data->fadeIn(), data->fadeSignature());
    // Sets the exact target, since a negative fadeIn changes no volume and the curve need not end
    // at 1.
    SetVolume(source, desiredVolume);

    for (;;) {
        // Checked before the stop request: a sound that has already ended completes at once, with
        // no fade-out frames.
        if (!IsPlaying(source)) {
            SetVolume(source, 0.f);
            Finish(handle);
            co_return;
        }
        if (handle->cancelTokenSource.stop_requested()) {
            co_await SoundFade(source, VolumeOf(source), 0.f, data->fadeOut(),
                               data->fadeSignature());
            SetVolume(source, 0.f);
            Finish(handle);
            co_return;
        }
        co_await platform::EndOfFrame{};
        // x is the loop start and y its end: with points (2, 10), reaching time 10 fades to
        // silence, jumps to 2 and restores the full volume.
        if (data->useLoopPoints() && source.get() && source->time() >= data->loopPoints().y) {
            co_await SoundFade(source, VolumeOf(source), 0.f, kLoopJumpFade, data->fadeSignature());
            if (AudioSource* s = source.get()) s->SetTime(data->loopPoints().x);
            SetVolume(source, desiredVolume);
        }
    }
}

// fadeSignature is a reference held across suspensions; it stays valid because Play keeps data in
// its own frame and awaits each fade.
FrameTask SoundManager::SoundFade(Ref<AudioSource> source, float startValue, float endValue,
                                  float duration, const platform::AnimationCurve& fadeSignature) {
    // A negative duration (-1) means no fade; NaN is treated the same.
    if (!(duration >= 0.f)) co_return;
    float t = 0.f;
    do {
        // The source's world; once the source is gone, the default world keeps the pace.
        World* w = source ? source->sceneObject().world() : nullptr;
        if (!w) w = World::Default();
        const float frameTime = w ? w->clock().deltaTime() : 0.f;
        // A zero-length fade ends in its first step, even at time scale 0.
        t = duration > 0.f ? std::clamp(t + frameTime / duration, 0.f, 1.f) : 1.f;
        const float shape = std::clamp(fadeSignature.Evaluate(t), 0.f, 1.f);
        // From 0 to 0.8 over 0.5 s, a first frame of 0.1 s gives t = 0.2; a curve value of 0.2
        // there sets the volume to 0.16.
        SetVolume(source, startValue + (endValue - startValue) * shape);
        co_await platform::EndOfFrame{};
    } while (t < 1.f);
}

void SoundManager::Finish(const std::shared_ptr<SoundHandle>& handle) {
    auto it = std::find(m_currentHandles.begin(), m_currentHandles.end(), handle);
    // Leaves the list before Complete, so a `completed` callback no longer finds this handle among
    // the current ones.
    if (it != m_currentHandles.end()) m_currentHandles.erase(it);
    handle->Complete();
}

std::shared_ptr<SoundHandle> SoundManager::CompletedHandle() {
    auto handle = std::make_shared<SoundHandle>(nullptr);
    handle->Complete();
    return handle;
}
