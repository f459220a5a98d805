#pragma once
// Configuration assets: one data asset per configuration class in the content folder
// "Configurations/", found by class, cached and handed out by ConfigHandler.
#include <map>
#include <string>

#include "framework/core/engine.h"

// Base of every configuration asset.
class ConfigurationSO : public DataAsset {
    KESTREL_CLASS(ConfigurationSO, DataAsset)
public:
    static void Reflect(TypeBuilder<ConfigurationSO>& t) { t.abstract(); }
};

class ConfigHandler {
    KESTREL_RECORD(ConfigHandler)
public:
    static void Reflect(TypeBuilder<ConfigHandler>& t);

    static constexpr const char* RESOURCE_FOLDER = "Configurations/";

    // The configuration asset of class T, or null (an error is logged each time none exists).
    template <class T>
    static T* FetchConfig() {
        return FetchConfig_Player<T>();
    }
    // The same for a class known at run time.
    static ConfigurationSO* FetchConfigWithType(const TypeInfo& configType);

    // Empties the cache; run by the app at start, before the splash screen.
    static void InitializeOnLoadMethod();

private:
    template <class T>
    static T* FetchConfig_Player() {
        return static_cast<T*>(Fetch(TypeOf<T>()));
    }
    static ConfigurationSO* Fetch(const TypeInfo& type);

    static std::map<const TypeInfo*, Ref<ConfigurationSO>>& configLookup();
};

// Settings of the editor's toolbar; not read by the running game.
class EditorSettingsConfig : public ConfigurationSO {
    KESTREL_CLASS(EditorSettingsConfig, ConfigurationSO)
public:
    static void Reflect(TypeBuilder<EditorSettingsConfig>& t) {
        t.field("enableQuickDeployBtn", &EditorSettingsConfig::enableQuickDeployBtn);
        t.field("enableOpenConfigBrowserBtn", &EditorSettingsConfig::enableOpenConfigBrowserBtn);
        t.field("enableOpenBuildValidatorBtn", &EditorSettingsConfig::enableOpenBuildValidatorBtn);
    }
    static EditorSettingsConfig* FetchMe() { return ConfigHandler::FetchConfig<EditorSettingsConfig>(); }

    bool enableQuickDeployBtn = true;
    bool enableOpenConfigBrowserBtn = true;
    bool enableOpenBuildValidatorBtn = true;
    CallbackList<> onPropertyUpdated;
};

// Method marker describing an editor toolbar button (not inherited by overriding methods).
class ToolbarButtonAttribute : public Marker {
    KESTREL_CLASS(ToolbarButtonAttribute, Marker)
public:
    static void Reflect(TypeBuilder<ToolbarButtonAttribute>& t) { t.notInheritable(); }
    ToolbarButtonAttribute() = default;
    ToolbarButtonAttribute(std::string icon_, int priority_, std::string tooltip_ = {}, std::string guiStyle_ = {},
                           std::string condition_ = {}, bool isLeftSide_ = false)
        : priority(priority_), icon(std::move(icon_)), tooltip(std::move(tooltip_)), guiStyle(std::move(guiStyle_)),
          condition(std::move(condition_)), isLeftSide(isLeftSide_) {}
    int priority = 0;
    std::string icon, tooltip, guiStyle, condition;
    bool isLeftSide = false;
};
