// Content loading: references, data assets, folder loads, and one clear error per bad file.
#include <gtest/gtest.h>

#include "platform/content/content_reader.h"
#include "platform/reflect/module.h"
#include "platform/scene/editor_call_list.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {
enum class Mood { Calm, Angry };
// Content names enum values by these strings: "mood": "Angry" in a file becomes Mood::Angry.
inline void ReflectEnum(EnumBuilder<Mood>& e) { e.name("Mood").value("Calm", Mood::Calm).value("Angry", Mood::Angry); }

struct Range {
    KESTREL_RECORD(Range)
public:
    static void Reflect(TypeBuilder<Range>& t) {
        t.field("min", &Range::min);
        t.field("max", &Range::max);
    }
    // These values stand for what a file leaves out: {"max": 4} gives min 0 and max 4.
    float min = 0, max = 1;
};

// A data asset with one field of each kind the loader has to convert here: number, colour, enum,
// nested record and list of strings.
class FruitInfo : public DataAsset {
    KESTREL_CLASS(FruitInfo, DataAsset)
public:
    static void Reflect(TypeBuilder<FruitInfo>& t) {
        t.field("price", &FruitInfo::price);
        t.field("juice", &FruitInfo::juice);
        t.field("mood", &FruitInfo::mood);
        t.field("range", &FruitInfo::range);
        t.field("tags", &FruitInfo::tags);
    }
    int price = 5;
    Color juice;
    Mood mood = Mood::Calm;
    Range range;
    std::vector<std::string> tags;
};

// Carries the three kinds of reference a scene file can hold: to an object, to a component and to
// an asset. It also has a call list whose targets and methods are given by name.
class Holder : public GameComponent {
    KESTREL_CLASS(Holder, GameComponent)
public:
    static void Reflect(TypeBuilder<Holder>& t) {
        t.field("target", &Holder::target);
        t.field("other", &Holder::other);
        t.field("info", &Holder::info);
        t.field("speed", &Holder::speed);
        t.field("onPress", &Holder::onPress);
        // Registering the methods is what lets onPress in a file name them. A name that isn't
        // registered, such as "Explode", is a load error.
        t.method("Bump", &Holder::Bump);
        t.method("Add", &Holder::Add);
    }
    Ref<SceneObject> target;
    Ref<Holder> other;
    Ref<FruitInfo> info;
    float speed = 2;
    EditorCallList onPress;
    // Not reflected, so content can't set it; it changes only through Bump and Add and thus counts
    // the calls that arrived.
    int bumps = 0;
    void Bump() { ++bumps; }
    void Add(int n) { bumps += n; }
};

class Content : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // Makes the two classes known by name, so that "class": "Holder" in a file can be
        // resolved. "Nope" in the error cases is not among them.
        ModuleRegistry::Define("Tests.Content").Add<FruitInfo, Holder>();
    }
};
}  // namespace

TEST_F(Content, SceneReferencesByIdAcrossObjectsAndToAssets) {
    // The last two hex digits of the colour are its alpha: 80 hex is 128, hence 128 / 255 below.
    // The range leaves out min to show that its default survives.
    WriteContent("Data/Apple.asset.json", R"({"class": "FruitInfo", "fields": {"price": 9, "juice": "#FF000080",
        "mood": "Angry", "range": {"max": 4}, "tags": ["red", "round"]}})");
    // Component 10 refers to object 2 and component 11, which both come later in the text, so a
    // reference can't be resolved at the moment it is read. Ids are needed only where something
    // refers to them: b1 has none.
    WriteContent("Scenes/S.scene.json", R"({"objects": [
        {"id": 1, "name": "a", "position": [1, 2, 3], "components": [
            {"id": 10, "class": "Holder", "fields": {"target": {"ref": 2}, "other": {"ref": 11},
             "info": {"asset": "Data/Apple.asset.json"}, "speed": 4,
             "onPress": [{"target": {"ref": 11}, "method": "Bump"}, {"target": {"ref": 11}, "method": "Add", "args": [5]}]}}]},
        {"id": 2, "name": "b", "tag": "Wall", "active": false, "children": [
            {"name": "b1", "components": [{"id": 11, "class": "Holder", "enabled": false}]}]}]})");
    Scene* s = loader->LoadScene("S");
    // On failure this prints the loader's last log line, if there is one. The ASSERT stops the
    // test before s is used as null.
    ASSERT_NE(s, nullptr) << (log.entries().empty() ? "" : log.entries().back().message);
    SceneObject* a = s->FindRoot("a");
    SceneObject* b = s->FindRoot("b");
    Holder* h = a->GetComponent<Holder>();
    EXPECT_EQ(h->target.get(), b);
    EXPECT_EQ(h->speed, 4);
    EXPECT_EQ(b->tag(), "Wall");
    EXPECT_FALSE(b->activeSelf());
    // The target sits on a child of an inactive object and is itself disabled, yet both the
    // reference and the lookup reach it.
    Holder* inner = b->children().front()->GetComponent<Holder>();
    EXPECT_EQ(h->other.get(), inner);
    EXPECT_FALSE(inner->enabled());
    EXPECT_EQ(a->transform().position().y, 2);
    ASSERT_TRUE(h->info);
    // The file gives no name field; the asset takes its name from the file name without
    // ".asset.json".
    EXPECT_EQ(h->info->name(), "Apple");
    EXPECT_EQ(h->info->price, 9);
    EXPECT_NEAR(h->info->juice.a, 128 / 255.f, 1e-6);
    EXPECT_EQ(h->info->mood, Mood::Angry);
    EXPECT_EQ(h->info->range.min, 0);
    EXPECT_EQ(h->info->range.max, 4);
    EXPECT_EQ(h->info->tags, (std::vector<std::string>{"red", "round"}));
    // The calls run with the arguments from the file: Bump adds 1 and Add(5) adds 5, which makes
    // 6. That the target is disabled doesn't hold them back.
    h->onPress.Invoke();
    EXPECT_EQ(inner->bumps, 6);
}

struct BadFile {
    const char* name;
    // Null means that no file is written at all, which gives the "missingFile" case.
    const char* text;
    const char* expected;  // part of the one error line
};
// GoogleTest finds this by argument type and prints the case name in its messages in place of the
// raw bytes of the struct.
inline void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class ContentErrors : public Content, public ::testing::WithParamInterface<BadFile> {};

// Loads a good scene first and a bad one after it. That way the test shows both the error line and
// that a failed load leaves the present scene standing.
TEST_P(ContentErrors, OneClearErrorAndNothingLoaded) {
    const BadFile& c = GetParam();
    if (c.text) WriteContent("Scenes/Bad.scene.json", c.text);
    WriteContent("Scenes/Good.scene.json", R"({"objects": [{"name": "keep"}]})");
    ASSERT_NE(loader->LoadScene("Good"), nullptr);
    // Drops what the good load may have logged, so the count of one below belongs to the bad file
    // alone.
    log.Clear();
    EXPECT_EQ(loader->LoadScene("Bad"), nullptr);
    // ASSERT and not EXPECT, because front() below needs an entry. Exactly one also rules out
    // follow-up errors from the same fault.
    ASSERT_EQ(log.entries().size(), 1u);
    const std::string& line = log.entries().front().message;
    EXPECT_EQ(log.entries().front().level, LogLevel::Error);
    EXPECT_NE(line.find("Scenes/Bad.scene.json"), std::string::npos) << line;
    // Only a part of the line is compared. For several cases that part includes the JSON path,
    // such as /objects/0/components/0/class, so the reported place is checked too.
    EXPECT_NE(line.find(c.expected), std::string::npos) << line;
    // The scene that was loaded is untouched.
    EXPECT_EQ(world->sceneCount(), 1);
    EXPECT_NE(world->FindRootObject("keep"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentErrors,
    ::testing::Values(
        BadFile{"malformed", R"({"objects": [{"name": "x",]})", "malformed JSON"},
        BadFile{"unknownClass", R"({"objects": [{"name": "x", "components": [{"class": "Nope"}]}]})",
                "at /objects/0/components/0/class: unknown component class \"Nope\""},
        BadFile{"dangling", R"({"objects": [{"name": "x", "components": [{"class": "Holder", "fields": {"target": {"ref": 99}}}]}]})",
                "at /objects/0/components/0/fields/target: dangling reference: no object or component with id 99"},
        BadFile{"wrongType", R"({"objects": [{"name": "x", "components": [{"class": "Holder", "fields": {"speed": "fast"}}]}]})",
                "at /objects/0/components/0/fields/speed: expected a number"},
        BadFile{"unknownField", R"({"objects": [{"name": "x", "components": [{"class": "Holder", "fields": {"sped": 1}}]}]})",
                "unknown field \"sped\" of Holder"},
        BadFile{"wrongRefClass", R"({"objects": [{"id": 1, "name": "x", "components": [{"class": "Holder", "fields": {"other": {"ref": 2}}}]}, {"id": 2, "name": "y"}]})",
                "is not a Holder"},
        BadFile{"badCall", R"({"objects": [{"id": 1, "name": "x", "components": [{"id": 2, "class": "Holder", "fields": {"onPress": [{"target": {"ref": 2}, "method": "Explode"}]}}]}]})",
                "Holder has no public method Explode"},
        BadFile{"missingAsset", R"({"objects": [{"name": "x", "components": [{"class": "Holder", "fields": {"info": {"asset": "Data/None.asset.json"}}}]}]})",
                "asset \"Data/None.asset.json\" could not be loaded"},
        BadFile{"missingFile", nullptr, "cannot open"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Content, MissingSceneFileFailsCleanly) {
    EXPECT_EQ(loader->LoadScene("Nowhere"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "Scenes/Nowhere.scene.json"), 1);
}

TEST_F(Content, FolderLoadByClassInPathOrderAndTemplates) {
    // b is written before a, so the result 1, 2, 3 shows sorting by path and not by time of
    // writing. The file in sub/ must be found as well.
    WriteContent("Data/b.asset.json", R"({"class": "FruitInfo", "fields": {"price": 2}})");
    WriteContent("Data/a.asset.json", R"({"class": "FruitInfo", "fields": {"price": 1}})");
    WriteContent("Data/sub/c.asset.json", R"({"class": "FruitInfo", "fields": {"price": 3}})");
    // Lies in the same folder but has another class, so the typed load leaves it out and finds
    // three assets, not four.
    WriteContent("Data/other.asset.json", R"({"class": "EditorSettingsConfig"})");
    auto all = assets->LoadAll<FruitInfo>("Data/");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->price, 1);
    EXPECT_EQ(all[1]->price, 2);
    EXPECT_EQ(all[2]->price, 3);
    // The folder may be given with or without the slash at its end.
    EXPECT_EQ(assets->LoadAll<FruitInfo>("Data").size(), 3u);

    // The reference to id 2 points at the template's own child, which makes it an inner reference
    // when the template is copied.
    WriteContent("T/Thing.template.json", R"({"object": {"id": 1, "name": "thing", "children": [{"id": 2, "name": "part"}],
        "components": [{"class": "Holder", "fields": {"target": {"ref": 2}}}]}})");
    SceneObject* tpl = assets->LoadTemplate("T/Thing.template.json");
    ASSERT_NE(tpl, nullptr);
    EXPECT_TRUE(tpl->isTemplate());
    SceneObject& copy = world->Instantiate(*tpl);
    // The copy must point at its own child. Without remapping, target would still be the child
    // inside the template.
    EXPECT_EQ(copy.GetComponent<Holder>()->target.get(), copy.children().front().get());
    EXPECT_FALSE(copy.isTemplate());
}
