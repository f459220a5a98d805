// The save document restore: each input is stored as the "SaveGame" text and loaded into
// savable components with every kind of field a save can hold. Loading never crashes; then
// a save must write a document that loads again without being called unreadable.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "framework/persistence/internal_app_data.h"
#include "framework/persistence/save_handler.h"
#include "fuzz/fuzz_support.h"
#include "game/game_module.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/world.h"

namespace {

enum class Flavour { Sweet, Sour };
inline void ReflectEnum(platform::EnumBuilder<Flavour>& e) {
    e.name("Flavour").value("Sweet", Flavour::Sweet).value("Sour", Flavour::Sour);
}

struct Stash {
    KESTREL_RECORD(Stash)
public:
    static void Reflect(TypeBuilder<Stash>& t) {
        t.field("count", &Stash::count);
        t.field("names", &Stash::names);
    }
    int count = 0;
    std::vector<std::string> names;
};

class Vault : public Kestrel::DependencyBehaviour, public ISavable {
    KESTREL_CLASS(Vault, Kestrel::DependencyBehaviour)
public:
    static void Reflect(TypeBuilder<Vault>& t) {
        t.implements<ISavable>();
        t.field("money", &Vault::money).marker(SaveFieldAttribute{});
        t.field("level", &Vault::level).marker(SaveFieldAttribute{});
        t.field("big", &Vault::big).marker(SaveFieldAttribute{});
        t.field("speed", &Vault::speed).marker(SaveFieldAttribute{});
        t.field("ratio", &Vault::ratio).marker(SaveFieldAttribute{});
        t.field("sound", &Vault::sound).marker(SaveFieldAttribute{});
        t.field("name", &Vault::name).marker(SaveFieldAttribute{});
        t.field("levels", &Vault::levels).marker(SaveFieldAttribute{});
        t.field("where", &Vault::where).marker(SaveFieldAttribute{});
        t.field("tint", &Vault::tint).marker(SaveFieldAttribute{});
        t.field("flavour", &Vault::flavour).marker(SaveFieldAttribute{});
        t.field("stash", &Vault::stash).marker(SaveFieldAttribute{});
        t.field("stashes", &Vault::stashes).marker(SaveFieldAttribute{});
    }
    void SetId(std::string id) { guid = std::move(id); }
    int money = 0;
    std::uint32_t level = 0;
    std::int64_t big = 0;
    float speed = 1.f;
    double ratio = 0.5;
    bool sound = true;
    std::string name = "vault";
    std::vector<int> levels;
    glm::vec3 where{0.f};
    platform::Color tint;
    Flavour flavour = Flavour::Sweet;
    Stash stash;
    std::vector<Stash> stashes;
};

struct State {
    std::unique_ptr<platform::PrefsStore> prefs = platform::PrefsStore::InMemory();
    std::unique_ptr<platform::World> world = std::make_unique<platform::World>();
    SaveHandler* handler = nullptr;
    int unreadable = 0;  // "cannot be read" lines since the last reset
};
State* g = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RegisterGameModules();
    g = new State();
    platform::World::SetDefault(g->world.get());
    platform::SetLogSink([](const platform::LogEntry& e) {
        if (e.message.find("the stored save document cannot be read") != std::string::npos) ++g->unreadable;
    });
    platform::SetPrefs(g->prefs.get());
    g->handler = &g->world->CreateObject("-SaveHandler").AddComponent<SaveHandler>();
    g->handler->RegisterCreatedInstance();
    // Two components share a guid: both receive its entry.
    const char* ids[] = {"c1", "c2", "c2"};
    for (const char* id : ids) g->world->CreateObject(std::string("vault ") + id).AddComponent<Vault>().SetId(id);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    g->prefs->DeleteAll();  // also the documents kept aside by earlier inputs
    InternalAppData::SaveGame(text);
    g->handler->Load();
    g->world->RunFrame(1.0 / 60.0);  // the end-of-frame notification of the load

    // Whatever was loaded, our own document must read back.
    g->handler->Save();
    const std::string saved = InternalAppData::SaveGame();
    g->unreadable = 0;
    g->handler->Load();
    g->world->RunFrame(1.0 / 60.0);
    if (g->unreadable != 0) fuzzsupport::Broken("the document just saved cannot be read:\n" + saved);
    return 0;
}
