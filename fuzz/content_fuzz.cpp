// The content reader: each input is read as a scene, a template and a data asset file (the
// three differ in their top-level key), against the game's registered classes and with a
// copy of the shipped content/ folder (plus Fuzz/Base.template.json) for references to
// other files. Every failure must be a
// ContentError; anything else escaping, or a crash, is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
// Placed by the instance seeds (fuzz/corpus/content): components, a record-free field, and
// children to address by name path.
constexpr const char* kBaseTemplate = R"({"object": {"id": 1, "name": "Base",
  "components": [{"id": 2, "class": "MeshFilter"},
                 {"id": 3, "class": "MeshRenderer", "fields": {"materials": [{"asset": "Materials/Fruit.asset.json"}]}}],
  "children": [{"id": 4, "name": "Halves", "children": [{"id": 5, "name": "Left", "components": [{"id": 6, "class": "MeshRenderer"}]},
                                                       {"id": 7, "name": "Right"}]},
               {"id": 8, "name": "Stem", "active": true}]}})";

platform::World* g_world = nullptr;
platform::AssetDatabase* g_assets = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::QuietLog();
    RegisterGameModules();
    g_world = new platform::World();
    platform::World::SetDefault(g_world);
    // The shipped content plus a base template that instances in the seeds can place.
    const std::filesystem::path root = std::filesystem::path(fuzzsupport::ScratchFile(".json")).parent_path() / "content";
    std::filesystem::copy(SC_CONTENT_DIR, root, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(root / "Fuzz");
    std::ofstream(root / "Fuzz" / "Base.template.json") << kBaseTemplate;
    g_assets = new platform::AssetDatabase(root);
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
