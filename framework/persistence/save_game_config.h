#pragma once
// SaveGameConfig: settings of the automatic save
// (content/Configurations/SaveGameConfig.asset.json).
#include <algorithm>

#include "framework/core/config_handler.h"

class SaveGameConfig : public ConfigurationSO {
    KESTREL_CLASS(SaveGameConfig, ConfigurationSO)
public:
    static void Reflect(TypeBuilder<SaveGameConfig>& t) {
        t.field("autoSaveInterval", &SaveGameConfig::autoSaveInterval);
        t.field("logAutoSave", &SaveGameConfig::logAutoSave);
        t.field("enabled", &SaveGameConfig::enabled);
        t.field("autoStartGuidResolver", &SaveGameConfig::autoStartGuidResolver);
        t.field("resolveGuidsFrequency", &SaveGameConfig::resolveGuidsFrequency);
    }

    // Keeps the intervals in range after a load or an edit.
    void onValuesEdited() override {
        autoSaveInterval = std::max(autoSaveInterval, 1.0f);
        resolveGuidsFrequency = std::max(resolveGuidsFrequency, 0.1f);
    }

    static constexpr float kDefaultAutoSaveInterval = 10.0f;

    // Seconds of real time between automatic saves (at least 1).
    float autoSaveInterval = kDefaultAutoSaveInterval;
    // Log "AutoSaving.." before each automatic save.
    bool logAutoSave = false;
    // Editor settings (the save toggle and the GUID tool); not read at run time.
    bool enabled = true;
    bool autoStartGuidResolver = true;
    float resolveGuidsFrequency = 5.0f;  // seconds (at least 0.1)
};
