/*
 * Finds the asset of a configuration class and caches it by class. A request looks in the cache,
 * falls back to loading from the content folder through the default world's AssetDatabase, and
 * stores the result; failures are not cached, so a later request tries again. FetchConfigWithType
 * reaches the same path through reflection and reads its answer from that shared cache.
 */
#include "framework/core/config_handler.h"

#include "framework/core/log.h"
#include "platform/app/startup.h"

void ConfigHandler::Reflect(TypeBuilder<ConfigHandler>& t) {
    t.method("InitializeOnLoadMethod", &ConfigHandler::InitializeOnLoadMethod, false)
        .methodMarker(platform::RunAtStartup(platform::StartupPhase::BeforeSplashScreen));
    t.rawMethod("FetchConfig", true, true, {}, [](Object*, std::span<const ArgValue> args) {
        // Generic form resolved at run time; the class travels as the argument.
        Fetch(*static_cast<const TypeInfo*>(std::get<void*>(args[0])));
    });
}

std::map<const TypeInfo*, Ref<ConfigurationSO>>& ConfigHandler::configLookup() {
    static std::map<const TypeInfo*, Ref<ConfigurationSO>> lookup;
    return lookup;
}

void ConfigHandler::InitializeOnLoadMethod() { configLookup().clear(); }

ConfigurationSO* ConfigHandler::Fetch(const TypeInfo& type) {
    auto& lookup = configLookup();
    // The key can outlive its asset, so an entry whose reference is empty is dropped and the asset
    // is loaded again.
    if (auto it = lookup.find(&type); it != lookup.end()) {
        if (ConfigurationSO* c = it->second.get()) return c;
        lookup.erase(it);  // the asset went away with its database
    }
    World* world = World::Default();
    AssetDatabase* db = world ? world->FindSystem<AssetDatabase>() : nullptr;
    std::vector<Object*> found;
    // Without a world or database the list stays empty and ends in the same error as a missing
    // asset.
    if (db) found = db->LoadAll(RESOURCE_FOLDER, type);
    if (found.empty()) {
        LogError("Could not load configuration of type `" + type.name() + "`");
        return nullptr;
    }
    if (found.size() > 1)
        Log("Multiple configuration files found of type `" + type.name() +
            "`. To avoid potential problems, please all instances other than just one.");
    auto* config = static_cast<ConfigurationSO*>(found.front());
    lookup[&type] = config;
    return config;
}

ConfigurationSO* ConfigHandler::FetchConfigWithType(const TypeInfo& configType) {
    auto& lookup = configLookup();
    if (auto it = lookup.find(&configType); it != lookup.end() && it->second) return it->second.get();
    const MethodInfo* generic = TypeOf<ConfigHandler>().FindMethod("FetchConfig");
    if (!generic) return nullptr;
    const ArgValue arg{static_cast<void*>(const_cast<TypeInfo*>(&configType))};
    // The registered method hands back no value; a successful Fetch leaves the asset in the
    // lookup, which is read next.
    generic->invoke(nullptr, std::span<const ArgValue>(&arg, 1));
    auto it = lookup.find(&configType);
    return it != lookup.end() ? it->second.get() : nullptr;
}
