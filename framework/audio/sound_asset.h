#pragma once
// SoundAsset: a data asset holding one authored SoundData (content/Sounds/*.asset.json):
//     {"class": "SoundAsset", "fields": {"soundData": {"audioClip": {"asset": "Sounds/throw.wav"},
//                                                       "volume": 0.8, "fadeOut": 0.1}}}
// Unset values keep the defaults of SoundData::Reset; the record is validated on load.
#include "framework/audio/sound_data.h"

class SoundAsset : public DataAsset {
    KESTREL_CLASS(SoundAsset, DataAsset)
public:
    static void Reflect(TypeBuilder<SoundAsset>& t) {
        t.field("soundData", &SoundAsset::m_soundData);
    }

    // The record itself: play requests use it in place, so it must outlive their sounds.
    [[nodiscard]] const SoundData& soundData() const { return m_soundData; }

    // Loaded or edited values: the record is validated.
    void onValuesEdited() override { m_soundData.Validate(); }

private:
    SoundData m_soundData;
};
