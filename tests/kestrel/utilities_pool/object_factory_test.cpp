// ObjectFactory: the hand-out cycle, creation from a template under a parent, loading from
// content, and the rarely used Take / Return / Recycle.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/utilities/object_factory.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

// A pooled effect; records destruction order by its number.
class PoolItem : public GameComponent {
    KESTREL_CLASS(PoolItem, GameComponent)
public:
    static void Reflect(TypeBuilder<PoolItem>& t) { t.field("number", &PoolItem::number); }
    // The number goes into a static list because the component itself is gone by the time a test
    // reads the order.
    void onDestroyed() override { destroyed().push_back(number); }
    // One list is shared by every PoolItem and outlives each test's world, so SetUp has to clear
    // it.
    static std::vector<int>& destroyed() {
        static std::vector<int> list;
        return list;
    }
    int number = 0;
};

// Holds a pool as a stored field and creates it in onStarted, as the game does.
class PoolHolder : public GameComponent {
    KESTREL_CLASS(PoolHolder, GameComponent)
public:
    static void Reflect(TypeBuilder<PoolHolder>& t) { t.field("pool", &PoolHolder::pool); }
    // The pool is filled by the start hook, not by loading. After LoadScene, items() is therefore
    // still null until a frame has run. The holder's own transform becomes the parent of the
    // copies.
    void onStarted() override { pool.Create(&transform()); }
    ObjectFactory<PoolItem> pool;
};

// The log text counted by the tests that use a pool before it has a list.
constexpr const char* kNotInitialized = "T not initialized and still trying to use it!";

class ObjectFactoryTest : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ModuleRegistry::Define("Tests.Pool").Add<PoolItem, PoolHolder>();
        // Numbers recorded by an earlier test would otherwise show up in this test's destruction
        // order.
        PoolItem::destroyed().clear();
        SceneObject& t = world->CreateObject("spark");
        // The template gets a pose that is neither zero nor the parent's, so a copy placed at the
        // parent or at the world origin fails the pose checks.
        t.transform().SetPosition({1, 2, 3});
        t.transform().SetEulerAngles({0, 90, 0});
        tmpl = &t.AddComponent<PoolItem>();
        parent = &world->CreateObject("pools").transform();
        // The parent is shifted and turned so that local and world pose differ. A copy that kept
        // the template's numbers as its local pose would end up somewhere else.
        parent->SetPosition({10, 0, 0});
        parent->SetEulerAngles({0, 0, 45});
    }
    // Index of `item` in the pool's list, -1 when absent.
    static int IndexOf(const ObjectFactory<PoolItem>& pool, const Ref<PoolItem>& item) {
        // The pool must have a list already: items() is null before Create, and it is dereferenced
        // here unchecked.
        const auto& list = *pool.items();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == item) return static_cast<int>(i);
        return -1;
    }

    PoolItem* tmpl = nullptr;
    Transform* parent = nullptr;
};

}  // namespace

TEST_F(ObjectFactoryTest, CreateMakesCopiesUnderTheParentAtTheTemplatesWorldPose) {
    ObjectFactory<PoolItem> pool(tmpl, 3);
    pool.Create(parent);
    ASSERT_NE(pool.items(), nullptr);
    ASSERT_EQ(pool.items()->size(), 3u);
    EXPECT_EQ(parent->childCount(), 3);
    EXPECT_EQ(pool.parentTransform(), parent);
    for (const Ref<PoolItem>& item : *pool.items()) {
        ASSERT_TRUE(item);
        EXPECT_NE(item.get(), tmpl);
        EXPECT_EQ(item->transform().parent(), parent);
        const glm::vec3 p = item->transform().position();
        // World position is compared, so the copy's local position must have been adapted to the
        // shifted and turned parent.
        EXPECT_NEAR(glm::distance(p, glm::vec3(1, 2, 3)), 0.f, 1e-4f);
        const glm::quat q = item->transform().rotation();
        // q and -q describe the same rotation, so the absolute dot product is compared with 1.
        EXPECT_NEAR(std::abs(glm::dot(q, tmpl->transform().rotation())), 1.f, 1e-5f);
    }
    // Create hands nothing out: the position stays at -1 and LastItem is none until the first
    // Next.
    EXPECT_EQ(pool.currentIndex(), -1);
    EXPECT_FALSE(pool.LastItem());
}

TEST_F(ObjectFactoryTest, NextCyclesOverListPositionsAndLastItemFollows) {
    ObjectFactory<PoolItem> pool(tmpl, 4);
    pool.Create(parent);
    std::vector<int> positions;
    // Nine calls on four items wrap twice, so the ninth call answers position 0 again.
    for (int i = 0; i < 9; ++i) {
        Ref<PoolItem> item = pool.Next();
        positions.push_back(IndexOf(pool, item));
        EXPECT_EQ(pool.LastItem(), item);
        EXPECT_EQ(pool.currentIndex(), positions.back());
    }
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
    EXPECT_EQ(parent->childCount(), 4);  // never grows
}

TEST_F(ObjectFactoryTest, UseBeforeCreateLogsAndAnswersNoneEachTime) {
    ObjectFactory<PoolItem> pool(tmpl, 4);
    EXPECT_FALSE(pool.Next());
    EXPECT_FALSE(pool.Next());
    EXPECT_FALSE(pool.Take());
    // A Return without a list is refused as well: it logs, and items() stays null afterwards.
    pool.Return(Ref<PoolItem>(tmpl));
    // Two calls of Next, one Take and one Return log once each, which makes 4.
    EXPECT_EQ(log.Count(LogLevel::Info, kNotInitialized), 4);
    EXPECT_EQ(pool.items(), nullptr);
    EXPECT_EQ(pool.currentIndex(), -1);
    EXPECT_FALSE(pool.LastItem());
}

TEST_F(ObjectFactoryTest, SecondCreateMakesANewListAndKeepsTheCyclePosition) {
    ObjectFactory<PoolItem> pool(tmpl, 4);
    pool.Create(parent);
    const std::vector<Ref<PoolItem>> first = *pool.items();
    pool.Next();
    pool.Next();  // position 1
    pool.Create(parent);
    // Four children from each Create make 8. The pool drops its old items from the list without
    // destroying them.
    EXPECT_EQ(parent->childCount(), 8);  // the first items stay in the scene
    for (const auto& old : first) {
        EXPECT_TRUE(old);
        EXPECT_EQ(IndexOf(pool, old), -1);
    }
    const Ref<PoolItem> next = pool.Next();
    // The position was 1 before the second Create, so Next moves on to 2 in the new list instead
    // of starting over at 0.
    EXPECT_EQ(IndexOf(pool, next), 2);
}

TEST_F(ObjectFactoryTest, TakeThenReturnMovesTheItemToTheEnd) {
    ObjectFactory<PoolItem> pool(tmpl, 4);
    pool.Create(parent);
    const std::vector<Ref<PoolItem>> before = *pool.items();
    // Take steps the position like Next, from -1 to 0, but also removes the item from the list,
    // leaving three.
    const Ref<PoolItem> taken = pool.Take();  // position 0
    EXPECT_EQ(taken, before[0]);
    EXPECT_EQ(pool.items()->size(), 3u);
    EXPECT_EQ(IndexOf(pool, taken), -1);
    pool.Return(taken);
    // Return appends, so the item does not get its old slot 0 back and the other three move up by
    // one.
    EXPECT_EQ(*pool.items(), (std::vector<Ref<PoolItem>>{before[1], before[2], before[3], before[0]}));
}

TEST_F(ObjectFactoryTest, RecycleDestroysTheComponentsLastToFirstAndNextRefills) {
    ObjectFactory<PoolItem> pool(tmpl, 3);
    pool.Create(parent);
    const std::vector<Ref<PoolItem>> items = *pool.items();
    // Numbers follow the list positions, 1 to 3, so the recorded 3, 2, 1 proves destruction from
    // last to first.
    for (int i = 0; i < 3; ++i) items[i]->number = i + 1;
    pool.Next();  // position 0
    pool.Recycle();
    EXPECT_TRUE(pool.items()->empty());
    // The list is empty right after Recycle, while the destroyed components are checked only after
    // a frame has run.
    RunFrames(1);
    EXPECT_EQ(PoolItem::destroyed(), (std::vector<int>{3, 2, 1}));
    for (const auto& item : items) EXPECT_FALSE(item);
    EXPECT_EQ(parent->childCount(), 3);  // the objects themselves stay
    EXPECT_TRUE(pool.LastItem() == nullptr);  // it was one of the recycled items

    // The cycle goes on from the stored position; missing positions are made on demand.
    const Ref<PoolItem> next = pool.Next();
    ASSERT_TRUE(next);
    EXPECT_EQ(pool.currentIndex(), 1);
    // The stored position 0 advances to 1 in an empty list. Positions 0 and 1 must both exist for
    // that, so two copies are made, not one and not the full three.
    EXPECT_EQ(pool.items()->size(), 2u);
    EXPECT_EQ(IndexOf(pool, next), 1);
    // The three objects left by Recycle plus the two new copies make 5.
    EXPECT_EQ(parent->childCount(), 5);
}

TEST_F(ObjectFactoryTest, DestroyedItemIsHandedOutAsNone) {
    ObjectFactory<PoolItem> pool(tmpl, 2);
    pool.Create(parent);
    // Only the second item's object is destroyed, and the pool is not told.
    world->Destroy(&(*pool.items())[1]->sceneObject());
    RunFrames(1);
    EXPECT_TRUE(pool.Next());
    // The dead item keeps its slot in the cycle: position 0 is live, position 1 answers none, and
    // the third call wraps to position 0.
    EXPECT_FALSE(pool.Next());
    EXPECT_TRUE(pool.Next());
}

TEST_F(ObjectFactoryTest, BadSizesAndMissingTemplateAreReported) {
    ObjectFactory<PoolItem> empty(tmpl, 0);
    empty.Create(parent);
    EXPECT_EQ(log.Count(LogLevel::Warning, "factorySize 0 is less than 1"), 1);
    const Ref<PoolItem> a = empty.Next();
    ASSERT_TRUE(a);
    // With size 0, the first Next makes one item on demand. The cycle then has a single position,
    // so the second call answers the same item.
    EXPECT_EQ(empty.Next(), a);
    EXPECT_EQ(empty.items()->size(), 1u);

    ObjectFactory<PoolItem> noTemplate(nullptr, 4);
    noTemplate.Create(parent);
    EXPECT_EQ(log.Count(LogLevel::Error, "ObjectFactory: no template set"), 1);
    EXPECT_FALSE(noTemplate.Next());
    // The log covers the whole test, so a count of 1 also shows that the size 0 pool did not log
    // this text: its Create had made a list, though an empty one.
    EXPECT_EQ(log.Count(LogLevel::Info, kNotInitialized), 1);
    // The single child is the item made on demand by the size 0 pool. The pool without a template
    // added none.
    EXPECT_EQ(parent->childCount(), 1);
}

TEST_F(ObjectFactoryTest, LoadsSizeAndTemplateFromContent) {
    WriteContent("Effects/Spark.template.json", R"({"object": {"name": "Spark", "position": [0, 5, 0],
        "components": [{"class": "PoolItem", "fields": {"number": 7}}]}})");
    WriteContent("Scenes/S.scene.json", R"({"objects": [{"name": "state", "position": [3, 0, 0], "components": [
        {"class": "PoolHolder", "fields": {"pool": {"factorySize": 3, "template": {"template": "Effects/Spark.template.json"}}}}]}]})");
    Scene* s = loader->LoadScene("S");
    // When loading fails, the last log message is printed with the failure. The empty check is
    // needed because back() on an empty vector is undefined.
    ASSERT_NE(s, nullptr) << (log.entries().empty() ? "" : log.entries().back().message);
    PoolHolder* holder = s->FindRoot("state")->GetComponent<PoolHolder>();
    EXPECT_EQ(holder->pool.GetFactorySize(), 3);
    ASSERT_NE(holder->pool.GetTemplate(), nullptr);
    EXPECT_TRUE(holder->pool.GetTemplate()->sceneObject().isTemplate());
    EXPECT_EQ(holder->pool.items(), nullptr);  // run-time state is not stored
    // This frame runs the holder's onStarted, which creates the three copies.
    RunFrames(1);
    ASSERT_NE(holder->pool.items(), nullptr);
    ASSERT_EQ(holder->pool.items()->size(), 3u);
    const Ref<PoolItem> item = holder->pool.Next();
    // The 7 comes from the template's stored field, so the copy carries field values over. The
    // template mark is not carried over.
    EXPECT_EQ(item->number, 7);
    EXPECT_FALSE(item->sceneObject().isTemplate());
    EXPECT_EQ(item->transform().parent(), &holder->transform());
    EXPECT_NEAR(item->transform().position().y, 5.f, 1e-5f);
    // The template stands at x 0 and the holder at x 3. The copy keeps the world pose, so x is 0
    // and not 3.
    EXPECT_NEAR(item->transform().position().x, 0.f, 1e-5f);

    // Defaults when the content sets nothing.
    ObjectFactory<PoolItem> fresh;
    EXPECT_EQ(fresh.GetFactorySize(), 4);
    EXPECT_EQ(fresh.currentIndex(), -1);
}
