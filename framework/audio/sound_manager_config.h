#pragma once
// SoundManagerConfig: the sound manager's configuration asset
// (content/Configurations/SoundManagerConfig.asset.json). A new asset has every value at 0.
#include "framework/core/config_handler.h"

class SoundManagerConfig : public ConfigurationSO {
    KESTREL_CLASS(SoundManagerConfig, ConfigurationSO)
public:
    static void Reflect(TypeBuilder<SoundManagerConfig>& t) {
        t.field("baseOneShotSourceCount", &SoundManagerConfig::baseOneShotSourceCount);
        t.field("upperOneShotSourceLimit", &SoundManagerConfig::upperOneShotSourceLimit);
        t.field("defaultFadeInDuration", &SoundManagerConfig::defaultFadeInDuration);
        t.field("defaultFadeOutDuration", &SoundManagerConfig::defaultFadeOutDuration);
    }

    // Audio sources the sound manager creates when it starts.
    int baseOneShotSourceCount = 0;
    // Declared limit of the pool; the pool grows past it when every source is busy.
    int upperOneShotSourceLimit = 0;
    // Declared defaults in seconds; play requests do not read them.
    float defaultFadeInDuration = 0.f;
    float defaultFadeOutDuration = 0.f;
};
