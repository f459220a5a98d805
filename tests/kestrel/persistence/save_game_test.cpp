// The save game: which fields are written, the document, loading with its failure line, a
// document that cannot be read, and when the automatic save runs.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/persistence/internal_app_data.h"
#include "framework/persistence/save_handler.h"
#include "tests/support/prefs_world_fixture.h"

using namespace platform;
using nlohmann::json;

namespace {

// A savable base with one field its subclasses see and one they do not.
class SavedBase : public Kestrel::DependencyBehaviour, public ISavable {
    KESTREL_CLASS(SavedBase, Kestrel::DependencyBehaviour)
public:
    static void Reflect(TypeBuilder<SavedBase>& t) {
        t.implements<ISavable>();
        t.field("shared", &SavedBase::shared).marker(SaveFieldAttribute{});
        // Private in the reflection data although public in C++, so a test can still reach it. A
        // chest's document holds shared but not secret, because a subclass does not see the
        // private fields of its base.
        t.field("secret", &SavedBase::secret).privateField().marker(SaveFieldAttribute{});
    }
    // The guid becomes the component's key in the document; setting it by hand gives the tests
    // keys they can name.
    void SetId(std::string id) { guid = std::move(id); }
    int shared = 1;
    int secret = 2;
};

// The test-only savable component: every kind of field the game could save.
class SavedChest : public SavedBase, public IOnBeforeSave, public IOnAfterLoad {
    KESTREL_CLASS(SavedChest, SavedBase)
public:
    static void Reflect(TypeBuilder<SavedChest>& t) {
        t.implements<IOnBeforeSave>().implements<IOnAfterLoad>();
        // Private to the chest's own class, which does not keep it out of the document; that
        // happens just for private fields of a base.
        t.field("coins", &SavedChest::coins).privateField().marker(SaveFieldAttribute{});
        // Marked through saved() instead of SaveFieldAttribute. Both ways must lead to the
        // document.
        t.field("speed", &SavedChest::speed).saved();
        t.field("label", &SavedChest::label).marker(SaveFieldAttribute{});
        t.field("items", &SavedChest::items).marker(SaveFieldAttribute{});
        t.field("unsaved", &SavedChest::unsaved);
    }
    // Puts a running number into a saved field. A stored label of "saved at 2" thus proves that
    // the hook ran before the fields were read, and tells which save wrote the text.
    void OnBeforeSave() override {
        ++beforeSaveCalls;
        label = "saved at " + std::to_string(beforeSaveCalls);
    }
    // Keeps the flag of each call, so a test can check both the value and the number of
    // notifications.
    void OnAfterLoad(bool noSaveGame) override { afterLoad.push_back(noSaveGame); }

    int coins = 10;
    float speed = 1.5f;
    std::string label = "fresh";
    std::vector<int> items = {1, 2};
    int unsaved = 5;
    int beforeSaveCalls = 0;
    std::vector<bool> afterLoad;
};

// Not savable, but told about loads.
class LoadWatcher : public GameComponent, public IOnAfterLoad {
    KESTREL_CLASS(LoadWatcher, GameComponent)
public:
    static void Reflect(TypeBuilder<LoadWatcher>& t) { t.implements<IOnAfterLoad>(); }
    void OnAfterLoad(bool noSaveGame) override { calls.push_back(noSaveGame); }
    std::vector<bool> calls;
};

// Savable but not a dependency behaviour: ignored by saving and loading.
class LooseSavable : public GameComponent, public ISavable {
    KESTREL_CLASS(LooseSavable, GameComponent)
public:
    static void Reflect(TypeBuilder<LooseSavable>& t) {
        t.implements<ISavable>();
        // The field carries the marker, so if x is missing from a document, the reason is the
        // class and not the field.
        t.field("x", &LooseSavable::x).marker(SaveFieldAttribute{});
    }
    int x = 0;
};

// A savable text beside a number, without hooks that would rewrite the text.
class SavedNote : public SavedBase {
    KESTREL_CLASS(SavedNote, SavedBase)
public:
    static void Reflect(TypeBuilder<SavedNote>& t) {
        t.field("text", &SavedNote::text).marker(SaveFieldAttribute{});
        t.field("coins", &SavedNote::coins).marker(SaveFieldAttribute{});
    }
    std::string text;
    int coins = 0;
};

// A class whose own saved field has the name of a base's: one key in the document.
class SavedShadow : public SavedBase {
    KESTREL_CLASS(SavedShadow, SavedBase)
public:
    static void Reflect(TypeBuilder<SavedShadow>& t) {
        // Registers the member own under the name shared, which collides with the base's field on
        // purpose.
        t.field("shared", &SavedShadow::own).marker(SaveFieldAttribute{});
        t.field("flag", &SavedShadow::flag).marker(SaveFieldAttribute{});
    }
    // Differs from the base's value, so the document shows which of the two members supplied the
    // shared key.
    int own = 30;
    bool flag = true;
};

class SaveGame : public testsupport::PrefsWorldFixture {
protected:
    void SetUp() override {
        PrefsWorldFixture::SetUp();
        handler = &world->CreateObject("-SaveHandler").AddComponent<SaveHandler>();
        handler->RegisterCreatedInstance();
    }
    // Ids may repeat, and some tests use that. An inactive chest is switched off after its
    // component has been added, so the component exists before the object goes inactive.
    SavedChest& AddChest(const std::string& id, bool active = true) {
        SceneObject& o = world->CreateObject("chest " + id);
        auto& c = o.AddComponent<SavedChest>();
        c.SetId(id);
        if (!active) o.SetActive(false);
        return c;
    }
    // Throws if the stored text is empty or malformed. Plain json sorts its keys, so tests that
    // care about order parse into ordered_json instead.
    static json Stored() { return json::parse(InternalAppData::SaveGame()); }
    int FailureLines() const { return log.CountContaining("Failed to load saved field: "); }

    SaveHandler* handler = nullptr;
};

TEST_F(SaveGame, WithNoSavableComponentASaveStoresAnEmptyObjectAndLoadReportsASaveGame) {
    auto& watcher = world->CreateObject("watcher").AddComponent<LoadWatcher>();
    handler->Save();
    EXPECT_EQ(Stored(), json::object());
    handler->Load();
    EXPECT_TRUE(watcher.calls.empty()) << "notified at the end of the frame, not at once";
    RunFrames(1);
    // The flag is noSaveGame. An empty object still counts as an existing save, hence false.
    EXPECT_EQ(watcher.calls, std::vector<bool>{false});
    RunFrames(2);
    EXPECT_EQ(watcher.calls.size(), 1u);
}

TEST_F(SaveGame, WithNoStoredDocumentLoadAppliesNothingAndReportsNoSaveGame) {
    SavedChest& chest = AddChest("c1");
    // Not the default of 10, so a load that reset the field would be noticed.
    chest.coins = 99;
    auto& watcher = world->CreateObject("watcher").AddComponent<LoadWatcher>();
    handler->Load();
    RunFrames(1);
    EXPECT_EQ(chest.coins, 99);
    // With nothing stored the flag is true, and both the savable chest and the plain watcher
    // receive it.
    EXPECT_EQ(chest.afterLoad, std::vector<bool>{true});
    EXPECT_EQ(watcher.calls, std::vector<bool>{true});
}

TEST_F(SaveGame, TheDocumentHoldsTheMarkedFieldsSeenByEachClassInOrder) {
    SavedChest& chest = AddChest("c1");
    AddChest("c2", /*active=*/false).coins = 20;
    world->CreateObject("loose").AddComponent<LooseSavable>();
    handler->Save();
    const std::string text = InternalAppData::SaveGame();
    EXPECT_NE(text.find('\n'), std::string::npos) << "indented";
    // Keeps the keys in the order of the text, which the checks on the first key and on the field
    // order depend on.
    const auto doc = nlohmann::ordered_json::parse(text);
    ASSERT_EQ(doc.size(), 2u) << "the inactive chest counts, the loose savable does not";
    EXPECT_EQ(doc.begin().key(), "c1");
    std::vector<std::string> keys;
    for (auto it = doc["c1"].begin(); it != doc["c1"].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"coins", "speed", "label", "items", "shared"}))
        << "own fields (private included) first, then the base's non-private ones";
    EXPECT_EQ(doc["c1"]["label"], "saved at 1") << "OnBeforeSave runs before the fields are read";
    EXPECT_EQ(doc["c1"]["items"], nlohmann::ordered_json::array({1, 2}));
    EXPECT_EQ(doc["c2"]["coins"], 20);
    EXPECT_EQ(chest.beforeSaveCalls, 1);
}

TEST_F(SaveGame, TheStoredTextIsTheIndentedPrintOfTheDocumentTree) {
    // The text every earlier save stored: the document built as a JSON tree and printed with
    // an indent of 2. Components in order, the first of a shared guid, inactive ones too.
    SavedChest& chest = AddChest("c1");
    chest.coins = -7;
    // 0.1f has no exact double twin: widened, it prints as 0.10000000149011612. The expected tree
    // starts from the same float, so the save must widen it in the same way.
    chest.speed = 0.1f;
    chest.items = {};
    // A second chest with a used guid. The expected document holds -7 for c1, so the 99 must not
    // overwrite the first chest's value or add another entry.
    AddChest("c1").coins = 99;
    // Combines three edge cases: a key whose quotes need escaping, an inactive object, and the
    // largest int.
    AddChest("c \"2\"", /*active=*/false).shared = std::numeric_limits<int>::max();
    SceneObject& o = world->CreateObject("shadow");
    auto& shadow = o.AddComponent<SavedShadow>();
    shadow.SetId("s1");
    // Sets the base's member; the class's own member stays at 30. The expected entry has 5 under
    // shared, but in first place, where the own field put the key.
    shadow.shared = 5;
    handler->Save();

    nlohmann::ordered_json expected = nlohmann::ordered_json::object();
    expected["c1"] = {{"coins", -7},
                      {"speed", 0.1f},
                      {"label", "saved at 1"},
                      {"items", json::array()},
                      {"shared", 1}};
    expected["c \"2\""] = {{"coins", 10},
                           {"speed", 1.5f},
                           {"label", "saved at 1"},
                           {"items", {1, 2}},
                           {"shared", std::numeric_limits<int>::max()}};
    // Own fields first; the base's field of the same name gives the shared key its value.
    expected["s1"] = {{"shared", 5}, {"flag", true}};
    EXPECT_EQ(InternalAppData::SaveGame(), expected.dump(2));
    handler->Save();
    EXPECT_EQ(Stored()["c1"]["label"], "saved at 2")
        << "a second save rewrites the kept text whole";
    // Four components give three entries, because two of them share c1.
    EXPECT_EQ(Stored().size(), 3u);
}

TEST_F(SaveGame, LoadRestoresSavedFieldsAndLeavesOthersAlone) {
    SavedChest& chest = AddChest("c1");
    chest.coins = 7;
    chest.speed = 2.25f;
    chest.items = {4, 5, 6};
    chest.shared = 8;
    handler->Save();
    // From here on the fields get values that differ from the stored ones, so a field that load
    // skipped would fail its check.
    chest.coins = 0;
    chest.speed = 0;
    chest.label = "changed";
    chest.items.clear();
    chest.shared = 0;
    chest.unsaved = 50;
    handler->Load();
    EXPECT_EQ(chest.coins, 7) << "applied at once";
    EXPECT_EQ(chest.speed, 2.25f);
    // The text comes from the hook that ran during the save, not from "changed", which was set
    // after it.
    EXPECT_EQ(chest.label, "saved at 1");
    EXPECT_EQ(chest.items, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(chest.shared, 8);
    // Keeps the value it had before the load; it returns neither to its default of 5 nor to
    // anything from the document.
    EXPECT_EQ(chest.unsaved, 50);
    EXPECT_EQ(FailureLines(), 0);
    RunFrames(1);
    EXPECT_EQ(chest.afterLoad, std::vector<bool>{false});
}

// A value that cannot be converted costs one log line and leaves its field as it was, so the
// expected values of failed fields are the defaults of a fresh chest: 10, 1.5, "fresh" and {1, 2}.
TEST_F(SaveGame, StoredValuesAreConvertedToTheFieldTypeOrLoggedAndSkipped) {
    struct Case {
        const char* name;
        const char* entry;  // the saved member of "c1"
        int coins;
        float speed;
        std::string label;
        std::vector<int> items;
        int failures;
    };
    // The text "12" becomes 12, and 2.0 fits an int, but 3000000000 is above 2147483647 and leaves
    // coins at 10. An empty list keeps {1, 2} without a log line. In the case of missing names the
    // three failures are the absent coins, the object given for label, and the text inside items.
    const std::vector<Case> cases = {
        {"an integer into a float field",
         R"({"coins": 3, "speed": 4, "label": "a", "items": [9], "shared": 1})",
         3,
         4.0f,
         "a",
         {9},
         0},
        {"numeric text and a whole float into an int",
         R"({"coins": "12", "speed": 1, "label": "a", "items": [1], "shared": 2.0})",
         12,
         1.0f,
         "a",
         {1},
         0},
        {"text that is no number into an int",
         R"({"coins": "abc", "speed": 6.5, "label": "b", "items": [1], "shared": 1})",
         10,
         6.5f,
         "b",
         {1},
         1},
        {"an empty list leaves the list",
         R"({"coins": 1, "speed": 1, "label": "c", "items": [], "shared": 1})",
         1,
         1.0f,
         "c",
         {1, 2},
         0},
        {"missing names and wrong kinds",
         R"({"speed": 2, "label": {"x": 1}, "items": ["q"], "shared": 1})",
         10,
         2.0f,
         "fresh",
         {1, 2},
         3},
        {"an int out of range",
         R"({"coins": 3000000000, "speed": 1, "label": "d", "items": [1], "shared": 1})",
         10,
         1.0f,
         "d",
         {1},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new chest for each case, so the defaults are in place before the load.
        SavedChest& chest = AddChest("c1");
        log.Clear();
        // With an argument SaveGame stores the text, without one it returns it. The entry is
        // wrapped as the value of the c1 key.
        InternalAppData::SaveGame(std::string(R"({"c1": )") + c.entry + "}");
        handler->Load();
        EXPECT_EQ(chest.coins, c.coins);
        EXPECT_EQ(chest.speed, c.speed);
        EXPECT_EQ(chest.label, c.label);
        EXPECT_EQ(chest.items, c.items);
        EXPECT_EQ(FailureLines(), c.failures);
        // Removed at once, since components that share a guid are both loaded: a chest left over
        // would add its own failure lines to the next case.
        world->DestroyImmediate(&chest.sceneObject());
    }
}

TEST_F(SaveGame, TheFailureLineNamesTheFieldAndTheReasonAtPlainLevel) {
    SavedChest& chest = AddChest("c1");
    InternalAppData::SaveGame(
        R"({"c1": {"coins": "abc", "speed": 3, "label": "ok", "items": [1], "shared": 4}})");
    handler->Load();
    ASSERT_EQ(FailureLines(), 1);
    const LogEntry* line = nullptr;
    // rfind with position 0 can match just at the start of the message, so this is a prefix test.
    for (const LogEntry& e : log.entries())
        if (e.message.rfind("Failed to load saved field: ", 0) == 0) line = &e;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->level, LogLevel::Info);
    EXPECT_EQ(line->context, "");
    // The prefix has 28 characters and coins 5; the line break and the opening quote make 35. The
    // quoted part therefore begins on the second line of the message.
    EXPECT_EQ(line->message.substr(0, 35), "Failed to load saved field: coins\n\"");
    EXPECT_NE(line->message.find("is not a number"), std::string::npos) << line->message;
    EXPECT_EQ(chest.coins, 10);
    EXPECT_EQ(chest.shared, 4) << "the other fields still load";
}

TEST_F(SaveGame, ComponentsSharingAGuidSaveTheFirstAndBothLoadIt) {
    SavedChest& first = AddChest("same");
    SavedChest& second = AddChest("same");
    first.coins = 1;
    second.coins = 2;
    handler->Save();
    EXPECT_EQ(Stored()["same"]["coins"], 1);
    // Changed after the save, so the value 1 found below can have come just from the document.
    second.coins = 3;
    // Loading has no first-wins rule: each component with the guid gets the entry, and the second
    // chest ends up with the first one's value.
    handler->Load();
    EXPECT_EQ(first.coins, 1);
    EXPECT_EQ(second.coins, 1);
}

// The unreadable text is put under a key of its own, SaveGame is emptied, and listeners are told
// that there is no save game. The chest keeps its defaults.
TEST_F(SaveGame, AnUnreadableDocumentIsKeptAsideAndTheLoadStartsFresh) {
    // Broken syntax, the wrong shape, and what the JSON library refuses past the syntax: a
    // number beyond double range, a text that is not UTF-8, nesting no save ever has.
    const std::string bad[] = {"{\"c1\": {\"coins\": 4",
                               "[1, 2]",
                               R"({"c1": 5})",
                               "not json",
                               R"({"c1": {"f": 1e400}})",
                               "{\"c1\": {\"label\": \"\xff\xfe\"}}",
                               R"({"c1": {"items": )" + std::string(100000, '[') + std::string(100000, ']') + "}}"};
    for (const std::string& text : bad) {
        // Cut to 60 characters because the nested case is over 200000 long.
        SCOPED_TRACE(text.substr(0, 60));
        SavedChest& chest = AddChest("c1");
        log.Clear();
        InternalAppData::SaveGame(text);
        handler->Load();
        EXPECT_EQ(log.Count(LogLevel::Error,
                            "SaveHandler: SaveGame: the stored save document cannot be read"),
                  1);
        EXPECT_EQ(chest.coins, 10);
        EXPECT_EQ(InternalAppData::SaveGame(), "") << "the next save starts a fresh document";
        std::string kept;
        for (const LogEntry& e : log.entries()) {
            // The key has to be read from the error message: it runs from the known prefix to the
            // next quote.
            const auto at = e.message.find(SaveHandler::kCorruptKeyPrefix);
            if (at != std::string::npos) kept = e.message.substr(at, e.message.find('"', at) - at);
        }
        ASSERT_FALSE(kept.empty());
        // Compared byte for byte, which includes the text with invalid UTF-8.
        EXPECT_EQ(store->GetText(kept), text)
            << "the player's text is kept under the key the error names";
        RunFrames(1);
        // For listeners an unreadable document is the same as none, so the flag is true. The chest
        // must live through the frame above to be told.
        EXPECT_EQ(chest.afterLoad, std::vector<bool>{true});
        world->DestroyImmediate(&chest.sceneObject());
    }
    // Seven bad texts and the SaveGame entry make 8. The entry still counts although its text is
    // empty, and a smaller number would mean that two documents had shared a key.
    EXPECT_EQ(store->Size(), 1u + std::size(bad))
        << "each document under its own key, beside SaveGame";
}

TEST_F(SaveGame, ATextThatIsNotUtf8DoesNotCostTheOtherFields) {
    // Uses a note instead of a chest, because the chest's hook would replace the bad text before
    // it was saved.
    SceneObject& o = world->CreateObject("note");
    auto& note = o.AddComponent<SavedNote>();
    note.SetId("n1");
    note.text = "bad \xff byte";
    note.coins = 77;
    handler->Save();
    // The parser rejects invalid UTF-8, so this line fails if the byte was written unchanged.
    const json doc = Stored();
    EXPECT_EQ(doc["n1"]["coins"], 77);
    EXPECT_EQ(doc["n1"]["text"], "bad \xef\xbf\xbd byte") << "the bad byte becomes U+FFFD";
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

class AutoSave : public SaveGame {
protected:
    void WriteConfig(const std::string& fields) {
        // Has to be written before the configuration is first loaded, so the tests call this
        // before they ask for it or run a frame.
        WriteContent("Configurations/SaveGameConfig.asset.json",
                     R"({"class": "SaveGameConfig", "fields": )" + fields + "}");
    }
    // Runs `seconds` of real time in frames of 0.1 s.
    void RunSeconds(double seconds) { RunFrames(static_cast<int>(seconds * 10 + 0.5), 0.1); }
};

TEST_F(AutoSave, TheIntervalIsRaisedToOneSecondAndEachAutomaticSaveIsLogged) {
    // Both numbers are below their minimum: the interval goes from 0.2 to 1 second and the
    // frequency from 0 to 0.1.
    WriteConfig(R"({"autoSaveInterval": 0.2, "logAutoSave": true, "resolveGuidsFrequency": 0})");
    SaveGameConfig* config = SaveHandler::Config();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->autoSaveInterval, 1.0f);
    EXPECT_FLOAT_EQ(config->resolveGuidsFrequency, 0.1f);
    SavedChest& chest = AddChest("c1");
    RunSeconds(0.5);
    EXPECT_EQ(chest.beforeSaveCalls, 0) << "the first save comes one interval after the start";
    // Makes 3.5 seconds in total, with saves due near 1, 2 and 3. Stopping half way between two
    // saves keeps rounding in the summed frame times from changing the count.
    RunSeconds(3.0);
    EXPECT_EQ(chest.beforeSaveCalls, 3);
    EXPECT_EQ(log.Count(LogLevel::Info, "AutoSaving.."), 3);
    EXPECT_EQ(Stored()["c1"]["label"], "saved at 3");
}

TEST_F(AutoSave, APauseSavesAndEndsTheLoopWhilePausesAndQuittingStillSave) {
    WriteConfig(R"({"autoSaveInterval": 2})");
    SavedChest& chest = AddChest("c1");
    // With an interval of 2 seconds, saves fall near 2 and 4.
    RunSeconds(4.5);
    EXPECT_EQ(chest.beforeSaveCalls, 2);
    EXPECT_EQ(log.Count(LogLevel::Info, "AutoSaving.."), 0) << "logging is off by default";
    world->BroadcastAppPaused(true);
    EXPECT_EQ(chest.beforeSaveCalls, 3) << "saved at once";
    // Coming back from a pause does not save.
    world->BroadcastAppPaused(false);
    EXPECT_EQ(chest.beforeSaveCalls, 3);
    // Long enough for about five more saves at this interval, had the loop still been running.
    RunSeconds(10);
    EXPECT_EQ(chest.beforeSaveCalls, 3) << "no periodic save after the first pause";
    world->BroadcastAppPaused(true);
    EXPECT_EQ(chest.beforeSaveCalls, 4);
    world->BroadcastAppQuitting();
    EXPECT_EQ(chest.beforeSaveCalls, 5);
    // Two periodic saves, two pauses and the quit make five.
    EXPECT_EQ(Stored()["c1"]["label"], "saved at 5");
}

TEST_F(AutoSave, QuittingSavesAndWithoutAConfigurationTheDefaultIntervalHolds) {
    SavedChest& chest = AddChest("c1");
    RunSeconds(9.5);
    EXPECT_EQ(chest.beforeSaveCalls, 0);
    // Passes 10 seconds, 10.5 in total, where the first save is due.
    RunSeconds(1.0);
    EXPECT_EQ(chest.beforeSaveCalls, 1) << "ten seconds by default";
    world->BroadcastAppQuitting();
    EXPECT_EQ(chest.beforeSaveCalls, 2);
    // Would be enough for two more saves at the default interval; the count shows that none
    // follows the quit.
    RunSeconds(20);
    EXPECT_EQ(chest.beforeSaveCalls, 2);
}

TEST_F(SaveGame, TheShippedConfigurationHasTheDefaults) {
    // Reads the project's own content folder instead of a file written by the fixture.
    platform::AssetDatabase db(SC_CONTENT_DIR);
    auto* config = db.Load<SaveGameConfig>("Configurations/SaveGameConfig");
    ASSERT_NE(config, nullptr);
    // The same ten seconds that hold when no configuration exists, so shipping the file does not
    // change the timing.
    EXPECT_EQ(config->autoSaveInterval, 10.0f);
    EXPECT_FALSE(config->logAutoSave);
}

}  // namespace
