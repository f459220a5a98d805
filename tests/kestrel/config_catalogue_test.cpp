// Configuration assets and the type catalogue.
#include <algorithm>

#include <gtest/gtest.h>

#include "framework/core/config_handler.h"
#include "framework/core/dependency_behaviour.h"
#include "framework/input/user_input.h"
#include "framework/core/persistent_behaviour.h"
#include "framework/core/type_catalogue.h"
#include "game/game_module.h"
#include "platform/app/startup.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {
// Checks how configuration assets are found and cached and how the type catalogue answers queries
// about classes, modules and markers. The configuration tests write JSON into the Configurations
// folder before the first fetch, because the folder is loaded once and later fetches come from the
// cache. The catalogue tests register small classes in modules of their own and compare the names
// and the order that the queries return. Order matters in many of them, since the boot order of
// the persistent classes follows from it.
class TestConfig : public ConfigurationSO {
    KESTREL_CLASS(TestConfig, ConfigurationSO)
public:
    // Ties the JSON key "speed" to the member, so the content files below can set it.
    static void Reflect(TypeBuilder<TestConfig>& t) { t.field("speed", &TestConfig::speed); }
    float speed = 1;
};

class Configs : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // Content names its class as text, so TestConfig has to be registered in a module before a
        // test loads an asset of that class.
        ModuleRegistry::Define("Tests.Config").Add<TestConfig>();
    }
};

// A class two levels below an instance of a generic base.
class Level1 : public PersistentBehaviour<Level1> {
    KESTREL_CLASS(Level1, PersistentBehaviour<Level1>)
public:
    static void Reflect(TypeBuilder<Level1>&) {}
};
class Level2 : public Level1 {
    // The second argument is the direct base, Level1. The generic base further up is still the
    // instance made for Level1, so a query for persistent classes has to climb two levels to find
    // this one.
    KESTREL_CLASS(Level2, Level1)
public:
    static void Reflect(TypeBuilder<Level2>&) {}
};

// A class below an instance of a generic base that has a namespace of its own ("Kestrel").
class LocalService : public Kestrel::ServiceDependencyBehaviour<LocalService> {
    KESTREL_CLASS(LocalService, Kestrel::ServiceDependencyBehaviour<LocalService>)
public:
    static void Reflect(TypeBuilder<LocalService>&) {}
};

std::vector<std::string> Names(const std::vector<const TypeInfo*>& types) {
    std::vector<std::string> out;
    // Keeps the order of the query, so comparing the resulting lists checks order as well as
    // content.
    for (const TypeInfo* t : types) out.push_back(t->name());
    return out;
}
}  // namespace

TEST_F(Configs, FetchLoadsTheFolderOnceAndCaches) {
    WriteContent("Configurations/Test.asset.json", R"({"class": "TestConfig", "fields": {"speed": 3}})");
    WriteContent("Configurations/Other.asset.json", R"({"class": "EditorSettingsConfig"})");
    TestConfig* a = ConfigHandler::FetchConfig<TestConfig>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->speed, 3);
    // Taken after the first fetch, so any file read by the second one would show as a difference.
    const int reads = assets->filesRead();
    EXPECT_EQ(ConfigHandler::FetchConfig<TestConfig>(), a);
    EXPECT_EQ(assets->filesRead(), reads);
    EXPECT_EQ(ConfigHandler::FetchConfigWithType(TypeOf<TestConfig>()), a);
    // The asset has no "fields" entry, so the value seen here is the default of the class.
    EXPECT_TRUE(EditorSettingsConfig::FetchMe()->enableQuickDeployBtn);
    // An empty log rules out both the message for a missing configuration and the one for several
    // of them.
    EXPECT_EQ(log.entries().size(), 0u);
}

TEST_F(Configs, MissingConfigLogsEveryFetch) {
    EXPECT_EQ(ConfigHandler::FetchConfig<TestConfig>(), nullptr);
    // A failed fetch is not remembered silently: the second call answers null again and logs
    // again, which gives the count of 2.
    EXPECT_EQ(ConfigHandler::FetchConfig<TestConfig>(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "Could not load configuration of type `TestConfig`"), 2);
}

TEST_F(Configs, SeveralConfigsLogOnceAndTheFirstIsUsed) {
    WriteContent("Configurations/A.asset.json", R"({"class": "TestConfig", "fields": {"speed": 1}})");
    WriteContent("Configurations/B.asset.json", R"({"class": "TestConfig", "fields": {"speed": 2}})");
    EXPECT_EQ(ConfigHandler::FetchConfig<TestConfig>()->speed, 1);
    // Repeats the fetch so that the count below proves the message belongs to loading and not to
    // each call.
    ConfigHandler::FetchConfig<TestConfig>();
    EXPECT_EQ(log.Count(LogLevel::Info,
                        "Multiple configuration files found of type `TestConfig`. To avoid potential problems, please "
                        "all instances other than just one."),
              1);
}

TEST_F(Configs, CatalogueYieldsPersistentClassesInBootOrder) {
    // Passing false leaves out the generic definition itself, so only the nine real classes
    // remain.
    const auto nine = Names(TypeExtensions::GetSubclassTypesFromAllAssemblies(GenericTypeOf<PersistentBehaviour>(), false));
    const std::vector<std::string> expected = {"LocalCache", "SaveHandler", "SceneHandler", "SoundManager", "UserInput",
                                               "DependencyManager", "HapticFeedbackController", "Eventer", "CurrencyManager"};
    EXPECT_EQ(nine, expected);
    auto withDefinition = Names(TypeExtensions::GetSubclassTypesFromAllAssemblies(GenericTypeOf<PersistentBehaviour>()));
    // Without the second argument the definition is included, which makes nine classes plus one.
    // The size must be right before the front element is read and erased.
    ASSERT_EQ(withDefinition.size(), 10u);
    EXPECT_EQ(withDefinition.front(), "PersistentBehaviour");
    withDefinition.erase(withDefinition.begin());
    // Once the definition is taken off the front, the rest must match the first query in content
    // and order.
    EXPECT_EQ(withDefinition, expected);
}

TEST_F(Configs, SubclassTwoLevelsBelowAGenericInstanceIsSelected) {
    SetUpCatalogue({"Tests.Levels"});
    ModuleRegistry::Define("Tests.Levels").Add<Level1, Level2>();
    const auto all = Names(TypeExtensions::GetSubclassTypesFromAllAssemblies(GenericTypeOf<PersistentBehaviour>(), false));
    // Test module classes come after the framework's and before the game module's.
    const auto at = [&](const char* n) { return std::find(all.begin(), all.end(), n) - all.begin(); };
    EXPECT_LT(at("HapticFeedbackController"), at("Level1"));
    // Also proves that both classes are present: if Level1 were missing its index would be the
    // list size, and no index can be one more than that.
    EXPECT_EQ(at("Level1") + 1, at("Level2"));
    EXPECT_LT(at("Level2"), at("Eventer"));
    // Interfaces and the plain assignability query.
    const auto similar = Names(TypeExtensions::GetSimilarTypesFromAllAssemblies(TypeOf<Level1>(), false));
    // Level2 is assignable to Level1 and is listed; Level1 itself is left out by the false
    // argument.
    EXPECT_EQ(similar, (std::vector<std::string>{"Level2"}));
}

// A class derived from an instance of a generic class is its own definition and keeps its
// own namespace; only the instance itself reports the generic definition.
TEST_F(Configs, ClassesBelowAGenericInstanceAreTheirOwnDefinition) {
    struct Case {
        const TypeInfo* type;
        // The expected generic definition, which is the type itself unless the type is an instance
        // of a generic class.
        const TypeInfo* definition;
        bool instance;
    };
    // The first four rows are classes that merely derive from an instance, directly or through
    // Level1; the last two are the instances themselves and are the only ones that report the
    // generic definition.
    const Case cases[] = {
        {&TypeOf<UserInput>(), &TypeOf<UserInput>(), false},
        {&TypeOf<Level1>(), &TypeOf<Level1>(), false},
        {&TypeOf<Level2>(), &TypeOf<Level2>(), false},
        {&TypeOf<LocalService>(), &TypeOf<LocalService>(), false},
        {&TypeOf<PersistentBehaviour<UserInput>>(), &GenericTypeOf<PersistentBehaviour>(), true},
        {&TypeOf<Kestrel::ServiceDependencyBehaviour<LocalService>>(),
         &GenericTypeOf<Kestrel::ServiceDependencyBehaviour>(), true},
    };
    for (const Case& c : cases) {
        // Adds the type's name to a failure message, since all rows share the same two checks.
        SCOPED_TRACE(c.type->name());
        // Compares addresses, so the query must return the very same TypeInfo object and not an
        // equal one.
        EXPECT_EQ(&c.type->GenericDefinition(), c.definition);
        EXPECT_EQ(c.type->IsGenericInstance(), c.instance);
    }
    EXPECT_EQ(TypeOf<PersistentBehaviour<UserInput>>().genericArguments().at(0), &TypeOf<UserInput>());
    EXPECT_TRUE(TypeOf<UserInput>().genericArguments().empty());
    EXPECT_EQ(TypeOf<Kestrel::ServiceDependencyBehaviour<LocalService>>().nameSpace(), "Kestrel");
    EXPECT_EQ(TypeOf<LocalService>().FullName(), "LocalService") << "the generic's namespace is not inherited";

    // Subclass queries on such a class, with and without the class itself.
    SetUpCatalogue({"Tests.Levels"});
    // The checks above need only TypeOf; the queries that follow search the registered modules, so
    // the two classes must be defined first.
    ModuleRegistry::Define("Tests.Levels").Add<Level1, Level2>();
    // With an ordinary class as the base, the default also includes that class and puts it first.
    EXPECT_EQ(Names(TypeExtensions::GetSubclassTypesFromAllAssemblies(TypeOf<Level1>())),
              (std::vector<std::string>{"Level1", "Level2"}));
    EXPECT_EQ(Names(TypeExtensions::GetSubclassTypesFromAllAssemblies(TypeOf<Level1>(), false)),
              (std::vector<std::string>{"Level2"}));
    EXPECT_EQ(Names(TypeExtensions::GetSubclassTypesFromAllAssemblies(TypeOf<UserInput>())),
              (std::vector<std::string>{"UserInput"}));
    // Nothing derives from UserInput, so leaving out the class itself leaves an empty list and not
    // an error.
    EXPECT_TRUE(TypeExtensions::GetSubclassTypesFromAllAssemblies(TypeOf<UserInput>(), false).empty());
    // The generic definition's query still finds them through their instance base.
    const auto persistent =
        Names(TypeExtensions::GetSubclassTypesFromAllAssemblies(GenericTypeOf<PersistentBehaviour>(), false));
    for (const char* name : {"UserInput", "Level1", "Level2"})
        EXPECT_NE(std::find(persistent.begin(), persistent.end(), name), persistent.end()) << name;
}

TEST_F(Configs, RelevantModulesDoNotRepeatTheFramework) {
    // A lambda, because the same question is asked again after the registry has been rebuilt.
    auto names = [] {
        std::vector<std::string> out;
        for (const Module* m : AssemblyInfoProviders::GetRelevantAssemblies()) out.push_back(m->name());
        return out;
    };
    const auto listed = names();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "Kestrel.Core"), 1);
    EXPECT_EQ(listed.front(), "Kestrel.Core");
    EXPECT_EQ(listed.back(), AssemblyInfoProviders::MAIN_ASSEMBLY_NAME);

    // A game module that does not list the framework gets it appended last.
    ModuleRegistry::ResetForTests();
    catalogueChanged = true;
    ModuleRegistry::Define("Kestrel.Core");
    // The main module names "Other" as its dependency before that module is defined, so the list
    // must be resolved when it is asked for and not at definition.
    ModuleRegistry::Define(AssemblyInfoProviders::MAIN_ASSEMBLY_NAME, {"Other"});
    ModuleRegistry::Define("Other");
    // A dependency comes before the module that needs it. Kestrel.Core is defined first but stands
    // last here, because the main module does not list it.
    EXPECT_EQ(names(), (std::vector<std::string>{"Other", AssemblyInfoProviders::MAIN_ASSEMBLY_NAME, "Kestrel.Core"}));
}

TEST_F(Configs, MarkerQueriesFollowInheritanceRules) {
    const TypeInfo& toolbar = TypeOf<ToolbarButtonAttribute>();
    EXPECT_FALSE(toolbar.inheritableMarker());
    // Because this marker is inheritable, a class below a marked one is skipped at boot as well.
    EXPECT_TRUE(TypeOf<IgnorePersistenceAttribute>().inheritableMarker());
    const auto methods = AssemblyInfoProviders::GetMethodsWithAttribute(
        AssemblyInfoProviders::GetRelevantAssemblies(), TypeOf<platform::RunAtStartup>(),
        MethodSelection::Static | MethodSelection::Public | MethodSelection::NonPublic);
    std::vector<std::string> names;
    // Joins class and method name, so methods of the same name in different classes stay distinct.
    for (const MethodInfo* m : methods) names.push_back(m->declaringType->name() + "::" + m->name);
    // Catalogue order: the framework's classes in declaration order; unmarked methods never.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "PersistentBehaviourSetup::CreatePersistentScripts");
    EXPECT_EQ(names[1], "ConfigHandler::InitializeOnLoadMethod");
    for (const MethodInfo* m : methods) EXPECT_NE(m->FindMarker<platform::RunAtStartup>(), nullptr);
    // FetchConfig belongs to a class that does have a marked method, so its absence shows that the
    // marker is checked for each method and not for the class.
    EXPECT_EQ(std::count(names.begin(), names.end(), "ConfigHandler::FetchConfig"), 0);
}
