// GenericDictionary as a stored field: loaded from content JSON through its list, the map
// rebuilt right after the load, kept through copies, and bad entries reported.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/utilities/generic_dictionary.h"
#include "platform/reflect/module.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

class PriceList : public GameComponent {
    KESTREL_CLASS(PriceList, GameComponent)
public:
    // The names given here are the ones the content uses under "fields"; the pairs of a dictionary
    // come one level deeper, under "list".
    static void Reflect(TypeBuilder<PriceList>& t) {
        t.field("prices", &PriceList::prices);
        t.field("names", &PriceList::names);
    }
    GenericDictionary<std::string, int> prices;
    GenericDictionary<int, std::string> names;
};

using Prices = GenericDictionary<std::string, int>;

// Copies the raw list, including duplicates that the map ignores, into standard pairs that can be
// compared directly.
std::vector<std::pair<std::string, int>> ListOf(const Prices& d) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& p : d.list) out.emplace_back(p.Key, p.Value);
    return out;
}

class DictionaryContent : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // Scenes name their components by class, so PriceList must be registered before Load reads
        // one that mentions it.
        ModuleRegistry::Define("Tests.DictionaryContent").Add<PriceList>();
    }
    PriceList* Load(const std::string& fields) {
        // The fields argument must be a complete JSON object: the closing text ends the component,
        // the component list, the object, the object list and the scene. The result is null if the
        // scene does not load, otherwise the component found on its root object.
        WriteContent("Scenes/S.scene.json",
                     R"({"objects": [{"name": "shop", "components": [{"class": "PriceList", "fields": )" + fields +
                         "}]}]}");
        Scene* s = loader->LoadScene("S");
        return s ? s->FindRoot("shop")->GetComponent<PriceList>() : nullptr;
    }
};

}  // namespace

TEST_F(DictionaryContent, LoadsTheListAndRebuildsTheMapFirstPairOfAKeyWinning) {
    PriceList* shop = Load(R"({"prices": {"list": [{"Key": "a", "Value": 1}, {"Key": "b", "Value": 2},
                                                   {"Key": "a", "Value": 3}]},
                              "names": {"list": [{"Key": 7, "Value": "seven"}, {"Key": -1, "Value": "minus"}]}})");
    ASSERT_NE(shop, nullptr) << (log.entries().empty() ? "" : log.entries().back().message);
    Prices& p = shop->prices;
    EXPECT_EQ(p.Count(), 2);
    EXPECT_EQ(p.Get("a"), 1);
    EXPECT_EQ(p.Get("b"), 2);
    EXPECT_EQ(ListOf(p), (std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 2}, {"a", 3}}));
    // The rebuilt index points at the first pair of "a".
    p.Set("a", 5);
    EXPECT_EQ(ListOf(p), (std::vector<std::pair<std::string, int>>{{"a", 5}, {"b", 2}, {"a", 3}}));
    // Removing index 1 moves the ignored {"a", 3} there, so "c" is appended at index 2.
    EXPECT_TRUE(p.Remove("b"));
    p.Set("c", 9);
    EXPECT_EQ(ListOf(p), (std::vector<std::pair<std::string, int>>{{"a", 5}, {"a", 3}, {"c", 9}}));

    EXPECT_EQ(shop->names.Count(), 2);
    EXPECT_EQ(shop->names.Get(-1), "minus");
    EXPECT_EQ(shop->names.Get(7), "seven");
}

TEST_F(DictionaryContent, MissingFieldsGiveAnEmptyDictionaryAndPairsTheirDefaults) {
    // A pair without Value gets 0, and one without Key is kept under the default key, so both
    // count.
    PriceList* shop = Load(R"({"prices": {"list": [{"Key": "free"}, {"Value": 4}]}})");
    ASSERT_NE(shop, nullptr) << (log.entries().empty() ? "" : log.entries().back().message);
    EXPECT_EQ(shop->names.Count(), 0);
    EXPECT_TRUE(shop->names.list.empty());
    EXPECT_EQ(shop->prices.Count(), 2);
    EXPECT_EQ(shop->prices.Get("free"), 0);
    EXPECT_EQ(shop->prices.Get(""), 4);
}

TEST_F(DictionaryContent, CopiesOfTheOwnerGetTheirOwnRebuiltMap) {
    PriceList* shop = Load(R"({"prices": {"list": [{"Key": "x", "Value": 1}, {"Key": "x", "Value": 2}]}})");
    ASSERT_NE(shop, nullptr);
    // This pair is added after the load, so the copy must carry the current list and not the one
    // in the content. That list holds x, x, y, which gives two map entries.
    shop->prices.Add("y", 3);
    SceneObject& copy = world->Instantiate(shop->sceneObject());
    Prices& c = copy.GetComponent<PriceList>()->prices;
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(c.Get("x"), 1);
    EXPECT_EQ(c.Get("y"), 3);
    EXPECT_EQ(ListOf(c), ListOf(shop->prices));
    c.Set("x", 10);
    EXPECT_EQ(shop->prices.Get("x"), 1);
}

// The name becomes the suffix of the test, and expected is only a part of the error message, not
// all of it.
struct BadDictionary {
    const char* name;
    const char* fields;
    const char* expected;
};
inline void PrintTo(const BadDictionary& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the one from the fixture.
class DictionaryContentErrors : public DictionaryContent, public ::testing::WithParamInterface<BadDictionary> {};

TEST_P(DictionaryContentErrors, OneErrorNamingTheFileAndPlace) {
    log.Clear();
    // One bad entry fails the whole load instead of being skipped.
    EXPECT_EQ(Load(GetParam().fields), nullptr);
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    const std::string& line = log.entries().back().message;
    EXPECT_NE(line.find("Scenes/S.scene.json"), std::string::npos) << line;
    EXPECT_NE(line.find(GetParam().expected), std::string::npos) << line;
}

// The path gives the index in the list, counted from 0, and then the field. In the last case the
// pairs stand directly under the dictionary, so "a" is taken for a field name.
INSTANTIATE_TEST_SUITE_P(
    Cases, DictionaryContentErrors,
    ::testing::Values(
        BadDictionary{"wrongKeyType", R"({"prices": {"list": [{"Key": 5, "Value": 1}]}})",
                      "fields/prices/list/0/Key: expected a text"},
        BadDictionary{"notAList", R"({"prices": {"list": {"Key": "a"}}})", "fields/prices/list: expected a list"},
        BadDictionary{"mapInsteadOfList", R"({"prices": {"a": 1}})", "unknown field \"a\""}),
    [](const auto& info) { return std::string(info.param.name); });
