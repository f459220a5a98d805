#pragma once
// SoundManager: the persistent pool of audio sources that plays sound data for the whole run.
// Each play request takes the first free pool entry (growing the pool when all are busy),
// and runs one frame task on the manager that fades the sound in, watches it every frame,
// applies its loop points, and fades it out when its handle is stopped. Fades follow scaled
// time, so they hold still while the time scale is 0. Main thread only.
#include <memory>
#include <vector>

#include "framework/audio/audio_source_instance.h"
#include "framework/audio/sound_asset.h"
#include "framework/audio/sound_data.h"
#include "framework/audio/sound_handle.h"
#include "framework/audio/sound_manager_config.h"
#include "framework/core/persistent_behaviour.h"

class SoundManager : public PersistentBehaviour<SoundManager> {
    KESTREL_CLASS(SoundManager, PersistentBehaviour<SoundManager>)
public:
    static void Reflect(TypeBuilder<SoundManager>& t) {
        t.method("GetNotePitch", &SoundManager::GetNotePitch);
    }

    // Pitch factor of one semitone.
    static constexpr float NOTE_PITCH_MULT = 1.05946f;
    // Factor on every sound's volume, read once when its play request starts.
    inline static float GlobalVolume = 1.f;
    // Length in seconds of the dip to silence around a jump back to the loop start.
    static constexpr float kLoopJumpFade = 0.02f;

    // The configuration, fetched at each call (null, logged, when there is none).
    static SoundManagerConfig* Config();
    // Handles of the sounds now playing, in start order.
    [[nodiscard]] const std::vector<std::shared_ptr<SoundHandle>>& GetCurrentHandles() const {
        return m_currentHandles;
    }
    // The pool in creation order (read-only view for tools and tests).
    [[nodiscard]] const std::vector<std::shared_ptr<AudioSourceInstance>>& GetOneShotSources()
        const {
        return m_oneShotSources;
    }
    // NOTE_PITCH_MULT ^ noteDelta: the pitch factor that moves a sound by noteDelta semitones.
    static float GetNotePitch(int noteDelta);

    // Plays the asset's own record (not a copy) on the registered manager; the clip is
    // playing when this returns. Without an asset or a manager nothing plays and the handle
    // answered is already complete (a missing manager is logged).
    static std::shared_ptr<SoundHandle> PlayOnce(const SoundAsset* soundAsset);
    // Plays a clip with these values, no loop points, unvalidated.
    [[deprecated("use PlayOnce(const SoundAsset*)")]] static std::shared_ptr<SoundHandle> PlayOnce(
        Ref<platform::AudioClipAsset> clip, float pitch, float volume, float fadeIn, float fadeOut);

    // Builds the "One Shots" child object and the base number of sources.
    void onCreated() override;

private:
    std::shared_ptr<SoundHandle> PlaySound(std::shared_ptr<const SoundData> data);
    void SetupSources();
    std::shared_ptr<AudioSourceInstance> AddNewSource();
    std::shared_ptr<AudioSourceInstance> NextSource();
    FrameTask Play(std::shared_ptr<AudioSourceInstance> sourceInstance,
                   std::shared_ptr<SoundHandle> handle, std::shared_ptr<const SoundData> data);
    static FrameTask SoundFade(Ref<platform::AudioSource> source, float startValue, float endValue,
                               float duration, const platform::AnimationCurve& fadeSignature);
    void Finish(const std::shared_ptr<SoundHandle>& handle);
    static std::shared_ptr<SoundHandle> CompletedHandle();

    Ref<SceneObject> m_oneShotsContainer;
    std::vector<std::shared_ptr<AudioSourceInstance>> m_oneShotSources;
    std::vector<std::shared_ptr<SoundHandle>> m_currentHandles;
};
