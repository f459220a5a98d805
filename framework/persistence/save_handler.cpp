#include "framework/persistence/save_handler.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "framework/core/log.h"
#include "framework/persistence/internal_app_data.h"
#include "framework/persistence/save_document_writer.h"
#include "framework/utilities/frame_task_extensions.h"
#include "platform/app/startup.h"
#include "platform/compat/charconv.h"
#include "platform/prefs/prefs_store.h"

namespace {
using nlohmann::json;

// References to scene objects do not outlive a run: they are written as null.
class SaveStoreContext : public platform::StoreContext {
public:
    json ReferenceTo(const Object*) override { return nullptr; }
};

class SaveLoadContext : public platform::LoadContext {
public:
    SaveLoadContext() { SetFile("SaveGame"); }
    Object* ResolveReference(const json& value, const TypeInfo&) override {
        if (!value.is_null()) Fail("references are not restored from a save game");
        return nullptr;
    }
};

bool IsSavedField(const FieldInfo& f) {
    return f.saved || f.FindMarker<SaveFieldAttribute>() != nullptr;
}

// Marked fields: the class's own (any visibility), then the non-private ones of its bases.
// Fills `out` (cleared first), so a caller that keeps it allocates only when it grows.
void SavedFieldsOf(const TypeInfo& type, std::vector<const FieldInfo*>& out) {
    out.clear();
    for (const TypeInfo* t = &type; t; t = t->base())
        for (const FieldInfo& f : t->fields()) {
            if (t != &type && f.isPrivate) continue;
            if (IsSavedField(f) && f.read && f.write) out.push_back(&f);
        }
}

std::vector<const FieldInfo*> SavedFieldsOf(const TypeInfo& type) {
    std::vector<const FieldInfo*> out;
    SavedFieldsOf(type, out);
    return out;
}

// ---- value conversion of a saved value to what the field's codec reads ----------------

std::string Describe(const json& v) {
    std::string text = v.dump();
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return text;
}

bool ParseWholeDouble(const std::string& text, double& out) {
    std::size_t b = text.find_first_not_of(" \t\r\n");
    std::size_t e = text.find_last_not_of(" \t\r\n");
    if (b == std::string::npos) return false;
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    if (*first == '+') ++first;
    auto [ptr, ec] = platform::FromChars(first, last, out);
    return ec == std::errc() && ptr == last && std::isfinite(out);
}

template <class I>
json ToInteger(const json& v, const std::string& typeName) {
    using Limits = std::numeric_limits<I>;
    double d = 0.0;
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(Limits::max()))
                throw std::out_of_range(Describe(v) + " is out of range of " + typeName);
            return static_cast<I>(u);
        }
        const auto s = v.get<std::int64_t>();
        if ((std::is_unsigned_v<I> && s < 0) ||
            (std::is_signed_v<I> && (s < static_cast<std::int64_t>(Limits::min()) ||
                                     s > static_cast<std::int64_t>(Limits::max()))))
            throw std::out_of_range(Describe(v) + " is out of range of " + typeName);
        return static_cast<I>(s);
    }
    if (v.is_boolean()) return static_cast<I>(v.get<bool>() ? 1 : 0);
    if (v.is_number_float())
        d = v.get<double>();
    else if (v.is_string()) {
        if (!ParseWholeDouble(v.get<std::string>(), d))
            throw std::invalid_argument(Describe(v) + " is not a number");
    } else {
        throw std::invalid_argument("cannot convert " + Describe(v) + " to " + typeName);
    }
    const double r = std::nearbyint(d);  // to the nearest integer, halves to even
    if (!(r >= static_cast<double>(Limits::min()) && r <= static_cast<double>(Limits::max())))
        throw std::out_of_range(Describe(v) + " is out of range of " + typeName);
    return static_cast<I>(r);
}

json ToFloating(const json& v, const std::string& typeName) {
    if (v.is_number()) return v;
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    double d = 0.0;
    if (v.is_string() && ParseWholeDouble(v.get<std::string>(), d)) return d;
    if (v.is_string()) throw std::invalid_argument(Describe(v) + " is not a number");
    throw std::invalid_argument("cannot convert " + Describe(v) + " to " + typeName);
}

json ToBoolean(const json& v) {
    if (v.is_boolean()) return v;
    if (v.is_number()) return v.get<double>() != 0.0;
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (s == "true") return true;
        if (s == "false") return false;
    }
    throw std::invalid_argument("cannot convert " + Describe(v) + " to Boolean");
}

json ToText(const json& v) {
    if (v.is_string()) return v;
    if (v.is_number() || v.is_boolean()) return v.dump();
    throw std::invalid_argument("cannot convert " + Describe(v) + " to String");
}

// Converts numbers between numeric classes, and numeric texts and booleans to numbers, as
// a standard value conversion does; other classes go to their codec as stored.
json ConvertForField(const FieldInfo& field, const json& v) {
    if (v.is_null())
        throw std::invalid_argument("null cannot be converted to " + field.valueType->name());
    const std::string& t = field.valueType->name();
    if (field.valueType->kind() != platform::TypeKind::Builtin) return v;
    if (t == "Int32") return ToInteger<std::int32_t>(v, t);
    if (t == "UInt32") return ToInteger<std::uint32_t>(v, t);
    if (t == "Int64") return ToInteger<std::int64_t>(v, t);
    if (t == "UInt64") return ToInteger<std::uint64_t>(v, t);
    if (t == "Single" || t == "Double") return ToFloating(v, t);
    if (t == "Boolean") return ToBoolean(v);
    if (t == "String") return ToText(v);
    return v;
}

// The key a document that could not be read is kept under, not yet used by another.
std::string CorruptKey() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    std::string key = SaveHandler::kCorruptKeyPrefix + std::to_string(seconds);
    for (int n = 2; platform::Prefs().HasKey(key); ++n)
        key = SaveHandler::kCorruptKeyPrefix + std::to_string(seconds) + "-" + std::to_string(n);
    return key;
}

// Deepest nesting read from a stored document. Saved values (numbers, texts, lists,
// records) sit a few levels deep; a deeper document is damaged, and copying or printing it
// (both recursive) could overflow the stack.
constexpr int kMaxDocumentDepth = 128;

// Parses a stored document. Every failure of the JSON library (syntax, a number beyond
// double range, nesting beyond kMaxDocumentDepth) throws std::exception with a readable reason.
json ParseDocument(const std::string& text) {
    return json::parse(text, [](int depth, json::parse_event_t, json&) {
        if (depth > kMaxDocumentDepth)
            throw std::length_error("nested deeper than " + std::to_string(kMaxDocumentDepth) + " levels");
        return true;
    });
}

// The library's message without its "[json.exception.<kind>.<n>] " tag.
std::string Reason(const std::exception& e) {
    std::string what = e.what();
    if (what.rfind("[json.exception.", 0) == 0)
        if (const auto end = what.find("] "); end != std::string::npos) what.erase(0, end + 2);
    return what;
}

// A JSON object whose members are all objects, or the reason it is not.
bool IsObjectOfObjects(const json& doc, std::string& why) {
    if (!doc.is_object()) {
        why = "the document is a JSON " + std::string(doc.type_name()) + ", not an object";
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (!it.value().is_object()) {
            why = "the entry \"" + it.key() + "\" is a JSON " +
                  std::string(it.value().type_name()) + ", not an object";
            return false;
        }
    return true;
}
}  // namespace

void SaveHandler::Reflect(TypeBuilder<SaveHandler>& t) {
    t.executionOrder(-1);
    t.method("Save", &SaveHandler::Save);
    t.method("Load", &SaveHandler::Load);
    t.method("ClearSaveGame", &SaveHandler::ClearSaveGame);
    t.method("OnBeforeSceneLoad", &SaveHandler::OnBeforeSceneLoad, false)
        .methodMarker(platform::RunAtStartup(platform::StartupPhase::BeforeSceneLoad));
}

SaveGameConfig* SaveHandler::Config() {
    return ConfigHandler::FetchConfig<SaveGameConfig>();
}

namespace {
// The world the save game belongs to: the handler's own, else the default world.
World* SaveWorld() {
    if (SaveHandler* handler = SaveHandler::Instance()) return &handler->world();
    return World::Default();
}

// Fills `out` (cleared first) with the savable dependency behaviours, in enumeration order.
void CollectSavables(std::vector<Kestrel::DependencyBehaviour*>& out) {
    out.clear();
    if (World* world = SaveWorld())
        world->ForEachComponent(
            [&](GameComponent& c) {
                if (dynamic_cast<ISavable*>(&c))
                    if (auto* d = dynamic_cast<Kestrel::DependencyBehaviour*>(&c)) out.push_back(d);
            },
            true);
}

// What a save reuses from one save to the next: the savable list, one component's fields,
// the values read from them and the document text. Kept, so that a save of an unchanged set
// of components with number and boolean fields allocates nothing.
struct SaveScratch {
    std::vector<Kestrel::DependencyBehaviour*> savables;
    std::vector<const FieldInfo*> fields;
    std::vector<char> read;  // per entry of `fields`: its value was read
    json value, later;
    SaveDocumentWriter writer;
};

// True when a component before `index` in `list` has its guid: only the first is written.
bool SharesAnEarlierGuid(const std::vector<Kestrel::DependencyBehaviour*>& list,
                         std::size_t index) {
    for (std::size_t i = 0; i < index; ++i)
        if (list[i]->GUID() == list[index]->GUID()) return true;
    return false;
}

// Reads one saved field into `out`; false (with an error line) when its codec fails, so one
// field that cannot be written does not cost the player the others.
bool ReadSavedField(Kestrel::DependencyBehaviour* c, const FieldInfo& f, json& out,
                    platform::StoreContext& store) {
    try {
        out = nullptr;
        f.write(static_cast<const GameComponent*>(c), out, store);
        return true;
    } catch (const std::exception& e) {
        LogError("SaveHandler: " + c->GUID() + "." + f.name + ": not saved (" + Reason(e) + ")", c);
        return false;
    }
}

// Writes the document of `s.savables` into `s.writer`. A field name that occurs twice (a
// class's own field and a base's) is one key: placed where its first readable field is,
// with the value of its last readable one.
void WriteDocument(SaveScratch& s) {
    SaveStoreContext store;
    s.writer.Begin();
    for (std::size_t ci = 0; ci < s.savables.size(); ++ci) {
        Kestrel::DependencyBehaviour* c = s.savables[ci];
        if (SharesAnEarlierGuid(s.savables, ci)) continue;
        s.writer.BeginEntry(c->GUID());
        SavedFieldsOf(c->GetType(), s.fields);
        s.read.assign(s.fields.size(), 0);
        for (std::size_t i = 0; i < s.fields.size(); ++i) {
            const FieldInfo& f = *s.fields[i];
            bool taken = false;
            for (std::size_t j = 0; j < i && !taken; ++j)
                taken = s.read[j] && s.fields[j]->name == f.name;
            if (taken || !(s.read[i] = ReadSavedField(c, f, s.value, store))) continue;
            for (std::size_t k = i + 1; k < s.fields.size(); ++k)
                if (s.fields[k]->name == f.name &&
                    (s.read[k] = ReadSavedField(c, *s.fields[k], s.later, store)))
                    std::swap(s.value, s.later);
            s.writer.Field(f.name, s.value);
        }
        s.writer.EndEntry();
    }
}
}  // namespace

std::vector<GameComponent*> SaveHandler::GetSaveables() {
    std::vector<GameComponent*> out;
    if (World* world = SaveWorld())
        world->ForEachComponent(
            [&](GameComponent& c) {
                if (dynamic_cast<ISavable*>(&c)) out.push_back(&c);
            },
            true);
    return out;
}

std::vector<Kestrel::DependencyBehaviour*> SaveHandler::GetSavablesAsDependencies() {
    std::vector<Kestrel::DependencyBehaviour*> out;
    CollectSavables(out);
    return out;
}

void SaveHandler::Save() {
    StartSaving();
}

void SaveHandler::StartSaving() {
    // A save started from an OnBeforeSave hook gets buffers of its own: the outer save is
    // still walking the kept ones.
    static SaveScratch kept;
    static bool keptInUse = false;
    std::unique_ptr<SaveScratch> own;
    const bool useKept = !keptInUse;
    SaveScratch& s = useKept ? kept : *(own = std::make_unique<SaveScratch>());
    keptInUse = true;
    struct Release {
        bool release;
        ~Release() {
            if (release) keptInUse = false;
        }
    } release{useKept};

    CollectSavables(s.savables);
    for (Kestrel::DependencyBehaviour* c : s.savables)
        if (auto* hook = dynamic_cast<IOnBeforeSave*>(c)) {
            try {
                hook->OnBeforeSave();
            } catch (const std::exception& e) {
                LogError(std::string("SaveHandler: OnBeforeSave failed: ") + e.what(), c);
            }
        }
    WriteDocument(s);
    // Unchanged text is not written again (the store compares); a changed one is committed
    // before this returns, as every settings write is.
    InternalAppData::SaveGame(s.writer.End());
}

void SaveHandler::Load() {
    ApplySavedVariables();
    StartLoading();
}

bool SaveHandler::ApplySavedVariables() {
    const std::string text = InternalAppData::SaveGame();
    if (text.empty()) return true;
    const std::vector<Kestrel::DependencyBehaviour*> list = GetSavablesAsDependencies();

    json doc;
    std::string why;
    bool readable = true;
    try {
        doc = ParseDocument(text);
    } catch (const std::exception& e) {
        why = "not valid JSON: " + Reason(e);
        readable = false;
    }
    if (!readable || !IsObjectOfObjects(doc, why)) {
        // Keep the player's document for recovery instead of letting the next save replace it.
        const std::string aside = CorruptKey();
        platform::Prefs().SetText(aside, text);
        ClearSaveGame();
        LogError("SaveHandler: SaveGame: the stored save document cannot be read (" + why +
                 "); kept under \"" + aside + "\", continuing without a save game");
        return false;
    }

    for (Kestrel::DependencyBehaviour* c : list) {
        auto entry = doc.find(c->GUID());
        if (entry == doc.end()) continue;
        for (const FieldInfo* f : SavedFieldsOf(c->GetType())) {
            try {
                auto stored = entry->find(f->name);
                if (stored == entry->end())
                    throw std::invalid_argument("the saved entry " + c->GUID() +
                                                " has no value \"" + f->name + "\"");
                if (stored->is_array() && stored->empty()) continue;
                const json value = ConvertForField(*f, *stored);
                SaveLoadContext ctx;
                platform::LoadContext::Scope s1(ctx, c->GUID());
                platform::LoadContext::Scope s2(ctx, f->name);
                f->read(static_cast<GameComponent*>(c), value, ctx);
            } catch (const std::exception& e) {
                Log("Failed to load saved field: " + f->name + "\n" + e.what());
            }
        }
    }
    return true;
}

void SaveHandler::StartLoading() {
    GameComponentExtensions::WaitForFrames(*this, &SaveHandler::NotifyLoaded, 1);
}

void SaveHandler::NotifyLoaded() {
    const bool noSaveGamePresent = InternalAppData::SaveGame().empty();
    World* world = SaveWorld();
    if (!world) return;
    std::vector<Ref<GameComponent>> targets;
    world->ForEachComponent(
        [&](GameComponent& c) {
            if (dynamic_cast<IOnAfterLoad*>(&c)) targets.emplace_back(&c);
        },
        true);
    for (const Ref<GameComponent>& r : targets)
        if (GameComponent* c = r.get()) {
            try {
                dynamic_cast<IOnAfterLoad*>(c)->OnAfterLoad(noSaveGamePresent);
            } catch (const std::exception& e) {
                LogError(std::string("SaveHandler: OnAfterLoad failed: ") + e.what(), c);
            }
        }
}

void SaveHandler::ClearSaveGame() {
    InternalAppData::SaveGame("");
}

void SaveHandler::onStarted() {
    CancelAutoSave();
    _autosaveCancelToken = std::make_shared<CancellationSource>();
    StartTask(AutoSaveLoop(_autosaveCancelToken));
}

FrameTask SaveHandler::AutoSaveLoop(std::shared_ptr<const CancellationSource> token) {
    while (!token->IsCancellationRequested()) {
        const SaveGameConfig* config = Config();
        const float interval =
            config ? config->autoSaveInterval : SaveGameConfig::kDefaultAutoSaveInterval;
        // Whole milliseconds of real time, resumed by the frame loop on the main thread.
        co_await platform::WaitRealSeconds{std::trunc(static_cast<double>(interval) * 1000.0) /
                                           1000.0};
        if (token->IsCancellationRequested()) co_return;
        config = Config();
        if (config && config->logAutoSave) Log("AutoSaving..");
        Save();
    }
}

void SaveHandler::CancelAutoSave() {
    if (_autosaveCancelToken) _autosaveCancelToken->Cancel();
}

void SaveHandler::onAppPaused(bool paused) {
    if (!paused) return;
    Save();
    CancelAutoSave();
}

void SaveHandler::onAppQuitting() {
    Save();
    CancelAutoSave();
}
