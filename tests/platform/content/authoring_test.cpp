// Authoring content at the scale of a game: template instances with overrides, nested
// instances, comments, and one clear error for each way an author can get it wrong.
#include <gtest/gtest.h>

#include "platform/content/content_reader.h"
#include "platform/reflect/module.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

struct Span {
    KESTREL_RECORD(Span)
public:
    static void Reflect(TypeBuilder<Span>& t) {
        t.field("min", &Span::min);
        t.field("max", &Span::max);
    }
    float min = 0, max = 1;
};

// The component nearly every case overrides or refers to. It has a plain number, a record, a
// vector, an integer, a reference to an object and a reference to another component, so each kind
// of field can be set from a file.
class Juicy : public GameComponent {
    KESTREL_CLASS(Juicy, GameComponent)
public:
    // These strings, not the C++ member names, are the keys under "fields" and the last part of an
    // override path. Renaming one breaks the content in the tests and the suggestions the error
    // cases expect.
    static void Reflect(TypeBuilder<Juicy>& t) {
        t.field("value", &Juicy::value);
        t.field("span", &Juicy::span);
        t.field("valueMinMax", &Juicy::valueMinMax);
        t.field("count", &Juicy::count);
        t.field("target", &Juicy::target);
        // The file key is "friend", which is a C++ keyword, so the member has to be spelled
        // differently.
        t.field("friend", &Juicy::friendly);
    }
    float value = 1;
    Span span;
    glm::vec2 valueMinMax{1, 2};
    int count = 0;
    Ref<SceneObject> target;
    Ref<Juicy> friendly;
    // Not reflected, so no file can set it; it changes only through onValuesEdited below.
    int edits = 0;
    void onValuesEdited() override { ++edits; }
};

// A value whose codec lets a JSON library error through (as a careless codec would).
struct Strict {
    int x = 0;
};

// Declared for reflection, but left out of the module below on purpose.
class UnlistedSpinner : public GameComponent {
    KESTREL_CLASS(UnlistedSpinner, GameComponent)
public:
    static void Reflect(TypeBuilder<UnlistedSpinner>&) {}
};

}  // namespace

namespace platform {
// The specialization has to come before Careless::Reflect, which registers a Strict field and so
// uses this codec.
template <>
struct FieldCodec<Strict> {
    static const TypeInfo& Type() { return BuiltinType("Strict"); }
    // at() throws when the key is missing and get<int>() throws when the value has the wrong type.
    // Nothing here catches either, so the exception leaves the codec. The libraryError case feeds
    // it {"y": 1} and expects the loader to turn that into an ordinary error line with the field's
    // path.
    static void Read(Strict& v, const nlohmann::json& j, LoadContext&) { v.x = j.at("x").get<int>(); }
    // The doubled braces make a JSON object with one key, so x = 3 is written as {"x": 3}, the
    // shape Read expects.
    static void Write(const Strict& v, nlohmann::json& out, StoreContext&) { out = {{"x", v.x}}; }
};
}  // namespace platform

namespace {
// Gives the throwing codec a place in ordinary content: a scene can name this class and fill in
// "strict".
class Careless : public GameComponent {
    KESTREL_CLASS(Careless, GameComponent)
public:
    static void Reflect(TypeBuilder<Careless>& t) { t.field("strict", &Careless::strict); }
    Strict strict;
};

// A fruit with a stem; the stem's Juicy has id 7, and the root's points at the stem.
constexpr const char* kApple = R"({"object": {"id": 1, "name": "Apple", "components": [
    {"id": 2, "class": "Juicy", "fields": {"value": 5, "span": {"min": 2, "max": 3}, "target": {"ref": 3}}}],
  "children": [{"id": 3, "name": "Stem", "components": [{"id": 7, "class": "Juicy", "fields": {"value": 9}}]}]}})";

class Authoring : public testsupport::WorldFixture {
protected:
    // The base set-up runs first, because writing content relies on what it prepares. The module
    // lists Juicy and Careless but not UnlistedSpinner; its name appears in the message the
    // unregisteredClass case expects.
    void SetUp() override {
        WorldFixture::SetUp();
        ModuleRegistry::Define("Tests.Authoring").Add<Juicy, Careless>();
        WriteContent("Fruit/Apple.template.json", kApple);
    }
    // Wraps the given entries in a scene file and loads it. The check is an EXPECT because a fatal
    // gtest assertion cannot be used in a function that returns a value, so a failed load still
    // returns null and callers assert on the result before using it.
    Scene* Load(const std::string& objects) {
        // The text is pasted in as it stands, with no escaping, so it must be valid entries
        // separated by commas. Every call in a test writes the same file again.
        WriteContent("Scenes/S.scene.json", "{\"objects\": [" + objects + "]}");
        Scene* s = loader->LoadScene("S");
        // On failure the last log message is shown, which says why the scene was refused; the
        // empty check keeps back() from being called on an empty log.
        EXPECT_NE(s, nullptr) << (log.entries().empty() ? "" : log.entries().back().message);
        return s;
    }
};

TEST_F(Authoring, InstancesShareATemplateAndOverrideTransformAndComponentFields) {
    // Entry 11 uses each form of override path: an object property ("position"), a component field
    // ("Juicy.value"), a field inside a record ("Juicy.span.max"), a component by its template id
    // ("7.count") and a property of a child ("Stem/active"). Entry 10 has none and shows the
    // template's own values.
    Scene* s = Load(R"(
        {"id": 10, "template": "Fruit/Apple.template.json"},
        {"id": 11, "template": "Fruit/Apple.template.json", "overrides": {
            "name": "Big apple", "position": [1, 2, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2],
            "Juicy.value": 6.5, "Juicy.span.max": 8, "7.count": 4, "Stem/active": false}},
        {"name": "Watcher", "components": [{"class": "Juicy", "fields": {"friend": {"ref": 11}, "target": {"ref": 10}}}]})");
    ASSERT_NE(s, nullptr);
    // Fatal, since the indices 0 to 2 below depend on it.
    ASSERT_EQ(s->roots().size(), 3u);
    SceneObject& plain = *s->roots()[0];
    SceneObject& big = *s->roots()[1];

    EXPECT_EQ(plain.name(), "Apple");
    EXPECT_EQ(plain.GetComponent<Juicy>()->value, 5);
    EXPECT_EQ(plain.transform().localPosition(), glm::vec3(0));

    EXPECT_EQ(big.name(), "Big apple");
    EXPECT_EQ(big.transform().localPosition(), glm::vec3(1, 2, 0));
    // The file gives degrees and the transform keeps a quaternion, so the angle is converted back
    // and compared with a tolerance.
    EXPECT_NEAR(glm::degrees(glm::eulerAngles(big.transform().localRotation()).y), 90, 1e-3);
    EXPECT_EQ(big.transform().localScale(), glm::vec3(2));
    Juicy* j = big.GetComponent<Juicy>();
    EXPECT_EQ(j->value, 6.5f);
    // The template has min 2 and max 3; the override names only max, giving 2 and 8.
    EXPECT_EQ(j->span.min, 2);  // a record override changes only the field it names
    EXPECT_EQ(j->span.max, 8);
    // At least one, not exactly one: the test asks that the hook ran, without fixing how often.
    EXPECT_GE(j->edits, 1);
    SceneObject& stem = *big.children().front();
    EXPECT_FALSE(stem.activeSelf());
    EXPECT_EQ(stem.GetComponent<Juicy>()->count, 4);   // addressed by its id in the template
    // The value comes from the template, so overriding count left the stem's other field alone.
    EXPECT_EQ(stem.GetComponent<Juicy>()->value, 9);
    // References inside an instance point into that instance.
    EXPECT_EQ(j->target.get(), &stem);
    // Both instances were made from the same {"ref": 3}, yet each must reach its own stem, not the
    // template's or the other instance's.
    EXPECT_EQ(plain.GetComponent<Juicy>()->target.get(), plain.children().front().get());
    // The file refers to instances by the entry's id.
    Juicy* w = s->roots()[2]->GetComponent<Juicy>();
    // Id 11 names an object entry, but the field is a Ref<Juicy>, so the reference resolves to the
    // Juicy on that object. The target field with id 10 is a Ref<SceneObject> and gets the object
    // itself.
    EXPECT_EQ(w->friendly.get(), j);
    EXPECT_EQ(w->target.get(), &plain);
    // The template itself is untouched.
    SceneObject* tpl = assets->LoadTemplate("Fruit/Apple.template.json");
    // Checked after entry 11 set 6.5 and switched its stem off, so an override written into the
    // shared template would show here.
    EXPECT_EQ(tpl->GetComponent<Juicy>()->value, 5);
    EXPECT_TRUE(tpl->children().front()->activeSelf());
}

TEST_F(Authoring, NestedInstancesAndVariantsOfOneBase) {
    // A variant is an instance of the base with overrides; a level places variants.
    WriteContent("Fruit/GreenApple.template.json", R"({"object":
        {"template": "Fruit/Apple.template.json", "overrides": {"name": "Green apple", "Juicy.valueMinMax": [3, 4]}}})");
    // The second fruit's path "Stem/Juicy.value" goes through the variant to a child that only the
    // base template declares.
    WriteContent("Levels/One.template.json", R"({"object": {"name": "Level 1", "children": [
        {"template": "Fruit/GreenApple.template.json", "overrides": {"position": [-2, 5, 0]}},
        {"template": "Fruit/GreenApple.template.json", "overrides": {"position": [2, 5, 0], "Stem/Juicy.value": 1}}]}})");
    // "Green apple" is the name the variant's own override gives; the base calls the object
    // "Apple". The path works only because inner overrides are applied before outer ones are
    // looked up.
    Scene* s = Load(R"({"template": "Levels/One.template.json", "overrides": {"Green apple/Juicy.count": 2}})");
    ASSERT_NE(s, nullptr);
    SceneObject& level = *s->roots()[0];
    EXPECT_EQ(level.name(), "Level 1");
    ASSERT_EQ(level.children().size(), 2u);
    for (const auto& fruit : level.children()) {
        EXPECT_EQ(fruit->name(), "Green apple");
        EXPECT_EQ(fruit->GetComponent<Juicy>()->valueMinMax, glm::vec2(3, 4));
        EXPECT_EQ(fruit->GetComponent<Juicy>()->value, 5);
        // Through two layers of templates, the reference still ends at the stem of the same fruit.
        EXPECT_EQ(fruit->GetComponent<Juicy>()->target.get(), fruit->children().front().get());
    }
    EXPECT_EQ(level.children()[0]->transform().localPosition(), glm::vec3(-2, 5, 0));
    EXPECT_EQ(level.children()[1]->children().front()->GetComponent<Juicy>()->value, 1);
    EXPECT_EQ(level.children()[0]->children().front()->GetComponent<Juicy>()->value, 9);
    // A child path finds the first child of that name.
    EXPECT_EQ(level.children()[0]->GetComponent<Juicy>()->count, 2);
    // Both fruits are called "Green apple"; the override reached the first and this one keeps the
    // default.
    EXPECT_EQ(level.children()[1]->GetComponent<Juicy>()->count, 0);
}

TEST_F(Authoring, CommentsAreAccepted) {
    // The line break after "// end" matters: Load appends "]}" directly after this text, and
    // without the break the comment would swallow it.
    Scene* s = Load(R"(
        // Placed low so the first throw reaches it.
        {"template": "Fruit/Apple.template.json", /* default value */ "overrides": {"position": [0, 3, 0]}} // end
)");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->roots()[0]->transform().localPosition().y, 3);
    // The text stops inside a line comment with no line break after it, so the end of the file
    // must also end a comment.
    WriteContent("Data/Note.template.json", "/* a file may open with a comment */ {\"object\": {\"name\": \"n\"}}\n// and end with one");
    EXPECT_NE(assets->LoadTemplate("Data/Note.template.json"), nullptr);
}

// One mistake an author can make, with the message it must produce.
struct BadContent {
    const char* name;
    const char* objects;  // the scene's object list
    // Searched for as a substring, so a case may give just the part of the line it cares about.
    const char* expected; // part of the one error line
};
// gtest finds this by argument-dependent lookup and prints the case's name instead of the bytes of
// the struct.
inline void PrintTo(const BadContent& c, std::ostream* os) { *os << c.name; }

class AuthoringErrors : public Authoring, public ::testing::WithParamInterface<BadContent> {
protected:
    // A places B as a child and B is itself an instance of A, a loop through two files; Self
    // places itself as a child, the shortest loop.
    void SetUp() override {
        Authoring::SetUp();
        WriteContent("Cycle/A.template.json", R"({"object": {"name": "a", "children": [{"template": "Cycle/B.template.json"}]}})");
        WriteContent("Cycle/B.template.json", R"({"object": {"template": "Cycle/A.template.json"}})");
        WriteContent("Cycle/Self.template.json", R"({"object": {"name": "s", "children": [{"template": "Cycle/Self.template.json"}]}})");
    }
};

TEST_P(AuthoringErrors, OneClearErrorAndNothingLoaded) {
    const BadContent& c = GetParam();
    // The wrapper is part of what hugeNumber expects. Its 13 characters plus the 68 before the
    // value put 1e400 in columns 82 to 86, and the message reports column 86. Changing the spacing
    // here moves that number.
    WriteContent("Scenes/Bad.scene.json", std::string("{\"objects\": [") + c.objects + "]}");
    EXPECT_EQ(loader->LoadScene("Bad"), nullptr);
    // Exactly one entry, so a follow-up message caused by the first error also fails the case. It
    // is fatal because front() below needs an entry.
    ASSERT_EQ(log.entries().size(), 1u);
    const std::string& line = log.entries().front().message;
    EXPECT_NE(line.find("Scenes/Bad.scene.json"), std::string::npos) << line;
    EXPECT_NE(line.find(c.expected), std::string::npos) << line;
    // A refused scene must not leave a partly built one in the world.
    EXPECT_EQ(world->sceneCount(), 0);
}

// Three cases differ by where a number stops fitting. 1e400 is beyond a double, so it fails in
// parsing and has a line and column; 1e300 fits a double but not a float, and 10000000000 is too
// large for a 32-bit int, so both are reported by field path alone. The case names become test
// names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuthoringErrors,
    ::testing::Values(
        BadContent{"missingTemplate", R"({"template": "Fruit/Pear.template.json"})",
                   "at /objects/0/template: dangling reference: template \"Fruit/Pear.template.json\" could not be "
                   "loaded (Fruit/Pear.template.json: cannot open the file)"},
        BadContent{"cycle", R"({"template": "Cycle/A.template.json"})",
                   "reference cycle: Cycle/A.template.json \u2192 Cycle/B.template.json \u2192 Cycle/A.template.json"},
        BadContent{"selfCycle", R"({"template": "Cycle/Self.template.json"})",
                   "reference cycle: Cycle/Self.template.json \u2192 Cycle/Self.template.json"},
        BadContent{"unknownField", R"({"template": "Fruit/Apple.template.json", "overrides": {"Juicy.valu": 1}})",
                   "at /objects/0/overrides/Juicy.valu: bad override path \"Juicy.valu\": Juicy has no field \"valu\" "
                   "(did you mean value?)"},
        BadContent{"unknownComponent", R"({"template": "Fruit/Apple.template.json", "overrides": {"Juice.value": 1}})",
                   "\"Apple\" has no Juice component (did you mean Juicy?)"},
        BadContent{"unknownChild", R"({"template": "Fruit/Apple.template.json", "overrides": {"Stalk/active": false}})",
                   "\"Apple\" has no child \"Stalk\""},
        BadContent{"notAProperty", R"({"template": "Fruit/Apple.template.json", "overrides": {"positon": [1, 2, 3]}})",
                   "expected an object property (name, tag, layer, active, position, rotation, scale) or "
                   "Component.field (did you mean position?)"},
        BadContent{"intoAVector", R"({"template": "Fruit/Apple.template.json", "overrides": {"Juicy.valueMinMax.x": 1}})",
                   "Juicy.valueMinMax is a Vector2 value, not a record: override it whole"},
        BadContent{"overrideType", R"({"template": "Fruit/Apple.template.json", "overrides": {"Juicy.span.min": "low"}})",
                   "at /objects/0/overrides/Juicy.span.min/min: expected a number, got string"},
        BadContent{"transformOutsideOverrides", R"({"template": "Fruit/Apple.template.json", "position": [0, 1, 0]})",
                   "at /objects/0/position: a template instance sets \"position\" in its \"overrides\""},
        BadContent{"referenceIntoInstance",
                   R"({"id": 5, "template": "Fruit/Apple.template.json"},
                      {"name": "w", "components": [{"class": "Juicy", "fields": {"friend": {"ref": 7}}}]})",
                   "reference into a template instance: id 7 belongs to the template instance of "
                   "Fruit/Apple.template.json (id 5)"},
        BadContent{"leavesTheFolder", R"({"template": "../../../elsewhere/file.template.json"})",
                   "template \"../../../elsewhere/file.template.json\": the path leaves the content folder"},
        BadContent{"devicePath",
                   R"({"name": "x", "components": [{"class": "Juicy", "fields": {"target": {"asset": "/dev/zero"}}}]})",
                   "asset \"/dev/zero\": content paths are relative to the content folder"},
        BadContent{"unknownComponentClass", R"({"name": "x", "components": [{"class": "MeshRender"}]})",
                   "at /objects/0/components/0/class: unknown component class \"MeshRender\" (did you mean MeshRenderer?)"},
        BadContent{"unregisteredClass", R"({"name": "x", "components": [{"class": "UnlistedSpinner"}]})",
                   "class UnlistedSpinner is not registered in module Tests.Authoring"},
        BadContent{"unknownKey", R"({"name": "x", "childen": []})", "unknown key \"childen\" of an object entry (did you mean children?)"},
        BadContent{"duplicateKey", R"({"name": "x", "position": [0, 0, 0], "position": [1, 1, 1]})",
                   "at /objects/0/position: the key \"position\" appears twice in this object"},
        BadContent{"hugeNumber", R"({"name": "x", "components": [{"class": "Juicy", "fields": {"value": 1e400}}]})",
                   "at /objects/0/components/0/fields/value (line 1, column 86): the number '1e400' is beyond the range of numbers"},
        BadContent{"floatRange", R"({"name": "x", "components": [{"class": "Juicy", "fields": {"value": 1e300}}]})",
                   "at /objects/0/components/0/fields/value: the number 1e+300 is beyond the range of a 32-bit float"},
        BadContent{"intRange", R"({"name": "x", "components": [{"class": "Juicy", "fields": {"count": 10000000000}}]})",
                   "at /objects/0/components/0/fields/count: the integer 10000000000 is outside -2147483648..2147483647"},
        BadContent{"libraryError", R"({"name": "x", "components": [{"class": "Careless", "fields": {"strict": {"y": 1}}}]})",
                   "at /objects/0/components/0/fields/strict: key 'x' not found"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Authoring, DeepNestingIsBoundedNotAStackOverflow) {
    // Tens of thousands of nested children: refused while parsing, before any object is built.
    std::string deep;
    // Each level opens an object and an array, so the text nests about 100000 deep. Code that
    // recursed once per level without a limit could exhaust the stack and take the whole test
    // program down.
    const int levels = 50000;
    for (int i = 0; i < levels; ++i) deep += R"({"name": "n", "children": [)";
    for (int i = 0; i < levels; ++i) deep += "]}";
    WriteContent("Scenes/Deep.scene.json", "{\"objects\": [" + deep + "]}");
    EXPECT_EQ(loader->LoadScene("Deep"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "nested deeper than 256 levels"), 1);

    // A real hierarchy well below the bound loads.
    std::string ok;
    // Counting each brace and bracket, 100 levels nest 200 deep, plus 2 for the wrapper: 202,
    // still under 256.
    for (int i = 0; i < 100; ++i) ok += R"({"name": "n", "children": [)";
    for (int i = 0; i < 100; ++i) ok += "]}";
    WriteContent("Scenes/Tall.scene.json", "{\"objects\": [" + ok + "]}");
    EXPECT_NE(loader->LoadScene("Tall"), nullptr);
}

TEST_F(Authoring, OnlyRegularFilesInsideTheRootAreRead) {
    // A link inside the folder that leads out of it, and a device through a link.
    testsupport::TempDir outside;
    outside.Write("Secret.template.json", R"({"object": {"name": "secret"}})");
    // The file behind this link is an ordinary one and the path has no "..", so only resolving the
    // link shows that it lies outside.
    std::filesystem::create_directory_symlink(outside.path(), content.path() / "Out");
    // Reading /dev/zero never reaches an end, so a loader that opened it and read to the end would
    // hang instead of failing.
    std::filesystem::create_symlink("/dev/zero", content.path() / "Zero.template.json");
    EXPECT_EQ(assets->LoadTemplate("Out/Secret.template.json"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "Out/Secret.template.json: the path leads out of the content folder"), 1);
    EXPECT_EQ(assets->LoadTemplate("Zero.template.json"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "Zero.template.json: the path leads out of the content folder"), 1);
    // A directory with a template's name lies inside the root, so it passes the location check and
    // must be refused for its type.
    std::filesystem::create_directory(content.path() / "Dir.template.json");
    EXPECT_EQ(assets->LoadTemplate("Dir.template.json"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "Dir.template.json: not a regular file"), 1);
}

}  // namespace
