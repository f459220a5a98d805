// Scene loader: asynchronous loads and unloads (progress, held activation, completion,
// request order), the scene list with loads under way, build indices, failures, cancel.
#include <gtest/gtest.h>

#include "platform/content/scene_loader.h"
#include "platform/reflect/module.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

// Counts its hooks, to see when a scene's objects come to life.
class LifeProbe : public GameComponent {
    KESTREL_CLASS(LifeProbe, GameComponent)
public:
    static void Reflect(TypeBuilder<LifeProbe>&) {}
    // Static, so the counts outlive the objects and can be read after a scene is gone. They also
    // outlive each test, which is why SetUp resets them.
    static inline int created = 0;
    static inline int destroyed = 0;
    void onCreated() override { ++created; }
    void onDestroyed() override { ++destroyed; }
};

class SceneLoading : public testsupport::WorldFixture {
protected:
    // Each scene holds one object with one LifeProbe, so the counters equal the number of scenes
    // brought to life or destroyed.
    void SetUp() override {
        WorldFixture::SetUp();
        ModuleRegistry::Define("Tests.SceneLoading").Add<LifeProbe>();
        LifeProbe::created = LifeProbe::destroyed = 0;
        for (const char* name : {"A", "B", "C"})
            WriteContent(std::string("Scenes/") + name + ".scene.json",
                         std::string(R"({"objects": [{"name": "in)") + name +
                             R"(", "components": [{"class": "LifeProbe"}]}]})");
        // C is left out on purpose: A and B get build indices 0 and 1, while C can be loaded by
        // name but has index -1.
        WriteContent("manifest.json", R"({"scenes": ["Scenes/A.scene.json", "Scenes/B.scene.json"]})");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // manifest.
        ASSERT_TRUE(loader->LoadManifest());
    }

    // Reads the loader's list, which includes scenes still loading. The world's own sceneCount
    // leaves those out, and the tests compare the two.
    std::vector<std::string> ListedNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < loader->sceneCount(); ++i) names.push_back(loader->GetSceneAt(i)->name());
        return names;
    }
};

TEST_F(SceneLoading, AsyncLoadIsListedWhileLoadingHeldAtNinetyPercentThenActivated) {
    ASSERT_NE(loader->LoadScene("A"), nullptr);
    auto op = loader->LoadSceneAsync("B", LoadSceneMode::Additive);
    int completions = 0;
    op->completed.Add(CallbackKey{this, 1}, [&](SceneOperation& done) {
        ++completions;
        EXPECT_TRUE(done.scene()->isLoaded());
    });
    // Set before any frame runs; otherwise the first frame would read the scene and activate it at
    // once.
    op->allowSceneActivation = false;

    // Listed from the request on, after the loaded scenes, not loaded yet.
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"A", "B"}));
    ASSERT_NE(op->scene(), nullptr);
    EXPECT_EQ(loader->GetSceneByName("B"), op->scene());
    EXPECT_FALSE(SceneLoader::IsFullyLoaded(op->scene()));
    EXPECT_EQ(op->scene()->buildIndex(), 1);
    EXPECT_FLOAT_EQ(op->progress(), 0.f);
    // A scene that is listed but still loading cannot become the active one.
    EXPECT_FALSE(loader->SetActiveScene(*op->scene()));

    // Read by the next frame, then held at 0.9 as long as activation is not allowed.
    for (int frame = 0; frame < 5; ++frame) {
        RunFrames(1);
        EXPECT_FLOAT_EQ(op->progress(), 0.9f);
        EXPECT_FALSE(op->isDone());
    }
    EXPECT_EQ(LifeProbe::created, 1);  // only A's object
    // The loader lists two scenes here, but B joins the world only on activation.
    EXPECT_EQ(world->sceneCount(), 1);

    op->allowSceneActivation = true;
    RunFrames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_FLOAT_EQ(op->progress(), 1.f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(LifeProbe::created, 2);
    EXPECT_EQ(world->sceneCount(), 2);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(loader->activeScene()->name(), "A");  // additive loads do not change it
    EXPECT_TRUE(loader->SetActiveScene(*op->scene()));
    // More frames after completion show that the callback does not run again.
    RunFrames(2);
    EXPECT_EQ(completions, 1);
}

TEST_F(SceneLoading, LoadsTakeTheSameFramesWhateverTheWorkerSpeed) {
    // A load requested between frames is activated in the first frame; one requested inside a
    // frame waits for the next frame's load phase.
    ASSERT_NE(loader->LoadScene("A"), nullptr);
    // No mode is given, and the list at the end of the test still holds the earlier scenes, so an
    // asynchronous load adds by default.
    auto first = loader->LoadSceneAsync("B");
    RunFrames(1);
    EXPECT_TRUE(first->isDone());

    // Declared outside the callback so that the operation requested there stays alive and can be
    // checked afterwards.
    std::shared_ptr<SceneOperation> inFrame;
    SceneOperation* seenInCompletion = nullptr;
    auto second = loader->LoadSceneAsync("C");
    second->completed.Add(CallbackKey{this, 3}, [&](SceneOperation& op) {
        // Requested during the activation phase: not read before the next frame.
        inFrame = loader->LoadSceneAsync("A");
        seenInCompletion = &op;
    });
    // This frame activates C, whose completion requests A. That request is still at progress 0
    // when the frame ends.
    RunFrames(1);
    ASSERT_NE(inFrame, nullptr);
    EXPECT_EQ(seenInCompletion, second.get());
    EXPECT_FLOAT_EQ(inFrame->progress(), 0.f);
    EXPECT_FALSE(inFrame->isDone());
    // The next frame both reads and activates it.
    RunFrames(1);
    EXPECT_TRUE(inFrame->isDone());
    // A appears twice: loading a scene that is already loaded adds a second copy.
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"A", "B", "C", "A"}));
}

TEST_F(SceneLoading, HeldOperationDoesNotHoldTheOthersWhichActivateInRequestOrder) {
    ASSERT_NE(loader->LoadScene("A"), nullptr);
    // Requested first and held, so if operations waited for the one before them, B and C would
    // never complete.
    auto held = loader->LoadSceneAsync("A");
    auto b = loader->LoadSceneAsync("B");
    auto c = loader->LoadSceneAsync("C");
    held->allowSceneActivation = false;
    std::vector<std::string> order;
    for (auto* op : {held.get(), b.get(), c.get()})
        op->completed.Add(CallbackKey{this, 1}, [&](SceneOperation& done) { order.push_back(done.sceneName()); });
    RunFrames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"B", "C"}));  // same frame, request order
    EXPECT_FLOAT_EQ(held->progress(), 0.9f);
    // The held scene stays listed as loading, after the loaded ones.
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"A", "B", "C", "A"}));
    held->allowSceneActivation = true;
    RunFrames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"B", "C", "A"}));
}

TEST_F(SceneLoading, UnloadHasProgressFlagAndCompletionAndSparesTheLastScene) {
    Scene* a = loader->LoadScene("A");
    ASSERT_NE(a, nullptr);
    // Refused with a null result, not with an operation that fails later.
    EXPECT_EQ(loader->UnloadSceneAsync(*a), nullptr);  // the only loaded scene

    Scene* b = loader->LoadScene("B", LoadSceneMode::Additive);
    ASSERT_NE(b, nullptr);
    auto unloadA = loader->UnloadSceneAsync(*a);
    ASSERT_NE(unloadA, nullptr);
    // B would be the last one left once A has gone.
    EXPECT_EQ(loader->UnloadSceneAsync(*b), nullptr);
    // A scene already on its way out gets no second unload.
    EXPECT_EQ(loader->UnloadSceneAsync(*a), nullptr);

    // For an unload, this flag delays the removal: progress stops at 0.9 and the scene stays
    // loaded with its objects alive.
    unloadA->allowSceneActivation = false;
    int completions = 0;
    unloadA->completed.Add(CallbackKey{this, 1}, [&](SceneOperation&) { ++completions; });
    RunFrames(2);
    EXPECT_FLOAT_EQ(unloadA->progress(), 0.9f);
    EXPECT_TRUE(a->isLoaded());
    EXPECT_EQ(LifeProbe::destroyed, 0);

    // Taken while A still exists. After the unload the raw pointer must not be used, whereas the
    // Ref can be tested and reads as empty.
    Ref<Scene> aRef(a);
    unloadA->allowSceneActivation = true;
    RunFrames(1);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(unloadA->isDone());
    EXPECT_FALSE(aRef);
    EXPECT_EQ(LifeProbe::destroyed, 1);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"B"}));
    // A was the active scene, so its removal passes that role to B.
    EXPECT_EQ(loader->activeScene(), b);
}

TEST_F(SceneLoading, BlockingLoadsAndBuildIndices) {
    Scene* a = loader->LoadScene("A");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isLoaded());
    EXPECT_EQ(LifeProbe::created, 1);  // at once, no frame needed
    Scene* c = loader->LoadScene("C", LoadSceneMode::Additive);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(loader->activeScene(), a);
    EXPECT_EQ(a->buildIndex(), 0);
    EXPECT_EQ(c->buildIndex(), -1);  // not in the manifest
    EXPECT_EQ(loader->BuildIndexOf("B"), 1);
    EXPECT_EQ(loader->BuildIndexOf("Nowhere"), -1);
    // Two scenes are loaded, so 2 is one past the end; an index out of range gives null.
    EXPECT_EQ(loader->GetSceneAt(2), nullptr);
    EXPECT_EQ(loader->GetSceneAt(-1), nullptr);
    EXPECT_EQ(loader->GetSceneByName("c"), nullptr);  // case-sensitive

    // Single replaces both loaded scenes, so the pointers a and c must not be used from here on.
    Scene* b = loader->LoadScene("B", LoadSceneMode::Single);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"B"}));
    EXPECT_EQ(loader->activeScene(), b);
}

struct BadSceneCase {
    const char* label;
    const char* text;  // null: no file at all
    const char* expectedInLog;
};
inline void PrintTo(const BadSceneCase& c, std::ostream* os) { *os << c.label; }

// Joins the fixture's scenes and manifest with a parameter, so each broken file is tried beside
// working ones.
class SceneLoadFailure : public SceneLoading, public ::testing::WithParamInterface<BadSceneCase> {};

TEST_P(SceneLoadFailure, FailsCleanlyNamingTheFileAndLoadsNothing) {
    const BadSceneCase& c = GetParam();
    // With no text the file is never written, which is what the "missing" case needs.
    if (c.text) WriteContent("Scenes/Bad.scene.json", c.text);
    ASSERT_NE(loader->LoadScene("A"), nullptr);
    auto op = loader->LoadSceneAsync("Bad");
    // Queued behind the bad scene, to show that the failure does not block it.
    auto after = loader->LoadSceneAsync("B");
    int completions = 0;
    op->completed.Add(CallbackKey{this, 1}, [&](SceneOperation& done) {
        ++completions;
        EXPECT_TRUE(done.failed());
        EXPECT_EQ(done.scene(), nullptr);
    });
    // Holding the operation separates the two moments: the failure can be seen after the first
    // frame, while its completion is checked after the release.
    op->allowSceneActivation = false;
    RunFrames(1);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_TRUE(op->failed());  // known before activation
    op->allowSceneActivation = true;
    RunFrames(1);
    EXPECT_EQ(completions, 1);
    // Both counts must be 1, so neither the file nor the reason may be reported twice.
    EXPECT_EQ(log.Count(LogLevel::Error, "Scenes/Bad.scene.json"), 1) << c.label;
    EXPECT_EQ(log.Count(LogLevel::Error, c.expectedInLog), 1) << c.label;
    EXPECT_EQ(loader->GetSceneByName("Bad"), nullptr);
    EXPECT_TRUE(after->isDone());  // a failure does not hold the queue
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"A", "B"}));
}

// The syntax case expects only the file name, which leaves the parser's wording open.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneLoadFailure,
    ::testing::Values(BadSceneCase{"missing", nullptr, "cannot open"},
                      BadSceneCase{"syntax", R"({"objects": [ {"name": )", "Bad.scene.json"},
                      BadSceneCase{"shape", R"({"things": []})", "objects"},
                      BadSceneCase{"unknown class", R"({"objects": [{"name": "x", "components": [{"class": "NoSuchClass"}]}]})",
                                   "NoSuchClass"}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in test names, so "unknown class"
        // becomes "unknown_class".
        std::string n = info.param.label;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(SceneLoading, MissingSceneIsNotListedAsLoading) {
    ASSERT_NE(loader->LoadScene("A"), nullptr);
    // An operation is returned even though there is no such file. It has no scene from the start,
    // and the next frame marks it failed.
    auto op = loader->LoadSceneAsync("Nowhere");
    EXPECT_EQ(op->scene(), nullptr);
    EXPECT_EQ(loader->sceneCount(), 1);
    RunFrames(1);
    EXPECT_TRUE(op->failed());
}

TEST_F(SceneLoading, CancelledOperationsLeaveEverythingAsItWas) {
    Scene* a = loader->LoadScene("A");
    ASSERT_NE(loader->LoadScene("B", LoadSceneMode::Additive), nullptr);
    auto unload = loader->UnloadSceneAsync(*a);
    auto load = loader->LoadSceneAsync("C");
    int completions = 0;
    for (auto* op : {unload.get(), load.get()})
        op->completed.Add(CallbackKey{this, 1}, [&](SceneOperation&) { ++completions; });
    // Both are held so that they are still pending after the frame below, when they are cancelled.
    unload->allowSceneActivation = false;
    load->allowSceneActivation = false;
    RunFrames(1);
    loader->Cancel(*unload);
    loader->Cancel(*load);
    // Frames after the cancel show that nothing happens late: no completion, no unload of A, no C.
    RunFrames(2);
    EXPECT_EQ(completions, 0);
    // A cancelled operation reads as failed, but unlike a load that fails by itself it never calls
    // its completion.
    EXPECT_TRUE(unload->failed());
    EXPECT_TRUE(load->failed());
    EXPECT_EQ(load->scene(), nullptr);
    EXPECT_TRUE(a->isLoaded());
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"A", "B"}));
    // A cancelled unload no longer counts: A can go again, B cannot then.
    EXPECT_NE(loader->UnloadSceneAsync(*a), nullptr);
    // A is leaving again, which makes B the last scene, so B is refused.
    EXPECT_EQ(loader->UnloadSceneAsync(*loader->GetSceneByName("B")), nullptr);
}

}  // namespace
