#pragma once
// AudioSourceInstance: one entry of the sound manager's pool — an audio source, the clip a
// play request last gave it, and whether a SoundHandle owns it right now.
#include "framework/core/engine.h"
#include "platform/audio/audio_clip_asset.h"
#include "platform/audio/audio_source.h"

class AudioSourceInstance {
    KESTREL_RECORD(AudioSourceInstance)
public:
    static void Reflect(TypeBuilder<AudioSourceInstance>& t) {
        t.field("source", &AudioSourceInstance::source).notStored();
        t.field("currentClip", &AudioSourceInstance::currentClip).notStored();
        t.field("locked", &AudioSourceInstance::locked).notStored();
    }

    Ref<platform::AudioSource> source;
    Ref<platform::AudioClipAsset> currentClip;
    // True from the creation of the owning handle until its Complete.
    bool locked = false;
};
