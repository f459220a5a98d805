// The content reader: each input is read as a scene, a template and a data asset file (the
// three differ in their top-level key), against the game's registered classes and with the
// shipped content/ folder for references to other files. Every failure must be a
// ContentError; anything else escaping, or a crash, is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/game_module.h"
#include "platform/audio/audio_clip_asset.h"
#include "platform/content/asset_database.h"
#include "platform/content/content_reader.h"
#include "platform/render/texture_asset.h"
#include "platform/scene/world.h"

namespace {
platform::World* g_world = nullptr;
platform::AssetDatabase* g_assets = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::QuietLog();
    RegisterGameModules();
    g_world = new platform::World();
    platform::World::SetDefault(g_world);
    g_assets = new platform::AssetDatabase(SC_CONTENT_DIR);
    g_assets->AttachTo(*g_world);
    g_assets->RegisterImporter(".wav", platform::AudioClipImporter(*g_world));
    g_assets->RegisterImporter(".png", &platform::ImportTexture);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const nlohmann::json doc = platform::ParseContentJson(text, "Fuzz.json");
        // The top-level key says the kind, as the file name would; without one, all three.
        const bool any = !doc.is_object() || (!doc.contains("objects") && !doc.contains("object") && !doc.contains("class"));
        auto attempt = [&](auto&& read) {
            try {
                read();
            } catch (const platform::ContentError& e) {
                if (std::getenv("SC_FUZZ_LOG")) std::fprintf(stderr, "%s\n", e.what());
            }
        };
        if (any || doc.contains("objects")) attempt([&] {
            platform::Scene scene("Fuzz", "Scenes/Fuzz.scene.json");
            platform::ReadSceneObjects(doc, "Scenes/Fuzz.scene.json", g_assets, scene);
        });
        if (any || doc.contains("object")) attempt([&] { (void)platform::ReadTemplate(doc, "Fuzz.template.json", g_assets); });
        if (any || doc.contains("class")) attempt([&] { (void)platform::ReadDataAsset(doc, "Fuzz.asset.json", g_assets); });
    } catch (const platform::ContentError& e) {
        if (std::getenv("SC_FUZZ_LOG")) std::fprintf(stderr, "%s\n", e.what());
    }
    return 0;
}
