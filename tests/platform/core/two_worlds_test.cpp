// Two worlds side by side: each keeps its own update list, frame tasks, physics, destroys
// and systems, whichever of them was made last.
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/scene/world.h"
#include "platform/tween/tween_system.h"

using namespace platform;

namespace {

class Counter : public GameComponent {
    KESTREL_CLASS(Counter, GameComponent)
public:
    static void Reflect(TypeBuilder<Counter>&) {}
    int frames = 0, steps = 0, destroyed = 0;
    void onFrame() override { ++frames; }
    void onPhysicsStep() override { ++steps; }
    void onDestroyed() override { ++destroyed; }
};

FrameTask SetAfterSeconds(double seconds, bool* done) {
    co_await WaitSeconds{seconds};
    *done = true;
}

FrameTask CountFrames(int* resumes) {
    for (;;) {
        co_await NextFrame{};
        ++*resumes;
    }
}

class TwoWorlds : public ::testing::Test {
protected:
    void SetUp() override {
        World::SetDefault(nullptr);
        a = std::make_unique<World>();
        b = std::make_unique<World>();  // the newer one: it must not take anything over
        pa = std::make_unique<PhysicsWorld>(*a);
        pb = std::make_unique<PhysicsWorld>(*b);
        oa = &a->CreateObject("A");
        ob = &b->CreateObject("B");
        ca = &oa->AddComponent<Counter>();
        cb = &ob->AddComponent<Counter>();
        Frames(1);
    }
    void TearDown() override {
        pa.reset();
        pb.reset();
        b.reset();
        a.reset();
    }
    void Frames(int n, World* only = nullptr) {
        for (int i = 0; i < n; ++i) {
            if (!only || only == a.get()) a->RunFrame(1.0 / 60.0);
            if (!only || only == b.get()) b->RunFrame(1.0 / 60.0);
        }
    }

    std::unique_ptr<World> a, b;
    std::unique_ptr<PhysicsWorld> pa, pb;
    SceneObject* oa = nullptr;
    SceneObject* ob = nullptr;
    Counter* ca = nullptr;
    Counter* cb = nullptr;
};

TEST_F(TwoWorlds, EachKeepsItsOwnUpdates) {
    EXPECT_EQ(&ca->world(), a.get());
    EXPECT_EQ(&cb->world(), b.get());
    ASSERT_EQ(ca->frames, 1);
    ASSERT_EQ(cb->frames, 1);

    // Disabling in the older world leaves the newer world's list alone.
    ca->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(ca->frames, 1);
    EXPECT_EQ(cb->frames, 3);

    // Deactivating in the newer world leaves the older one alone; re-enabling resumes.
    ob->SetActive(false);
    ca->SetEnabled(true);
    Frames(2);
    EXPECT_EQ(ca->frames, 3);
    EXPECT_EQ(cb->frames, 3);
    ob->SetActive(true);

    // A component added to an object of the older world runs with that world's frames only.
    auto& added = oa->AddComponent<Counter>();
    Frames(3, b.get());
    EXPECT_EQ(added.frames, 0);
    Frames(1, a.get());
    EXPECT_EQ(added.frames, 1);

    // A child re-parented inside its world follows its parent's activity there.
    SceneObject& child = a->CreateObject("Child");
    auto& cc = child.AddComponent<Counter>();
    child.transform().SetParent(&oa->transform());
    oa->SetActive(false);
    Frames(1);
    EXPECT_EQ(cc.frames, 0);
    EXPECT_EQ(cb->frames, 7);
    EXPECT_THROW(child.transform().SetParent(&ob->transform()), std::logic_error);
}

TEST_F(TwoWorlds, TasksRunOnTheirOwnWorldsClockAndEndWithTheirOwner) {
    bool done = false;
    ca->StartTask(SetAfterSeconds(0.5, &done));
    int resumesB = 0;
    cb->StartTask(CountFrames(&resumesB));
    EXPECT_EQ(a->tasks().count(), 1u);
    EXPECT_EQ(b->tasks().count(), 1u);

    Frames(60, b.get());  // a second of the other world's time passes nothing here
    EXPECT_FALSE(done);
    EXPECT_EQ(resumesB, 60);
    Frames(31, a.get());
    EXPECT_TRUE(done);
    EXPECT_EQ(resumesB, 60) << "the other world's frames do not resume its tasks";

    // Deactivating the owner ends its tasks in its own world only.
    int resumesA = 0;
    ca->StartTask(CountFrames(&resumesA));
    oa->SetActive(false);
    EXPECT_EQ(a->tasks().count(), 0u);
    EXPECT_EQ(b->tasks().count(), 1u);
    Frames(2);
    EXPECT_EQ(resumesA, 0);
    EXPECT_EQ(resumesB, 62);
}

TEST_F(TwoWorlds, DestroysTakeEffectInTheOwnersWorld) {
    Ref<SceneObject> refB(ob);
    // Asked of the wrong world, the destroy still belongs to the object's own world.
    a->Destroy(ob);
    Frames(1, a.get());
    EXPECT_TRUE(refB) << "not at the end of the other world's frame";
    EXPECT_EQ(cb->destroyed, 0);
    Frames(1, b.get());
    EXPECT_FALSE(refB);

    Ref<Counter> refA(ca);
    a->Destroy(ca);
    Frames(1);
    EXPECT_FALSE(refA);
    EXPECT_EQ(oa->components().size(), 1u) << "only the transform is left";

    // The older world goes; the newer one runs on with its own objects.
    SceneObject& other = b->CreateObject("Other");
    auto& counter = other.AddComponent<Counter>();
    pa.reset();
    a.reset();
    Frames(2, b.get());
    EXPECT_EQ(counter.frames, 2);
}

TEST_F(TwoWorlds, BodiesFallInTheirOwnPhysicsWorld) {
    auto body = [](World& w, const char* name) -> SceneObject& {
        SceneObject& o = w.CreateObject(name);
        o.transform().SetPosition({0, 10, 0});
        o.AddComponent<RigidBody>();
        o.AddComponent<SphereCollider>();
        return o;
    };
    SceneObject& fa = body(*a, "FallA");
    SceneObject& fb = body(*b, "FallB");
    EXPECT_EQ(pa->objectCount(), 1);
    EXPECT_EQ(pb->objectCount(), 1);

    const std::int64_t stepsB = pb->stepCount();
    const int hooksB = cb->steps;
    Frames(30, a.get());
    EXPECT_LT(fa.transform().position().y, 9.f);
    EXPECT_EQ(fb.transform().position().y, 10.f);
    EXPECT_EQ(pb->stepCount(), stepsB) << "the other world did not step";
    EXPECT_EQ(cb->steps, hooksB);
    EXPECT_EQ(ca->steps, pa->stepCount());

    Frames(30, b.get());
    EXPECT_LT(fb.transform().position().y, 9.f);

    // Raycasts see only their own world.
    EXPECT_TRUE(pa->Raycast({0, 20, 0}, {0, -1, 0}, 50.f).has_value());
    fa.SetActive(false);
    EXPECT_FALSE(pa->Raycast({0, 20, 0}, {0, -1, 0}, 50.f).has_value());
    EXPECT_TRUE(pb->Raycast({0, 20, 0}, {0, -1, 0}, 50.f).has_value());
}

TEST_F(TwoWorlds, SystemsCamerasAndTheDefaultWorld) {
    EXPECT_EQ(&ca->world().system<PhysicsWorld>(), pa.get());
    EXPECT_EQ(&cb->world().system<PhysicsWorld>(), pb.get());
    EXPECT_EQ(a->FindSystem<TweenSystem>(), nullptr);
    EXPECT_THROW((void)b->system<TweenSystem>(), std::logic_error);
    {
        TweenSystem tweens(*b);
        EXPECT_EQ(&b->system<TweenSystem>(), &tweens) << "the lookup cache sees added systems";
        EXPECT_EQ(a->FindSystem<TweenSystem>(), nullptr);
    }
    EXPECT_EQ(b->FindSystem<TweenSystem>(), nullptr) << "and removed ones";

    // Each world has its own main camera.
    Camera& camA = oa->AddComponent<Camera>();
    Camera& camB = ob->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(*a), &camA);
    EXPECT_EQ(Camera::main(*b), &camB);

    // The first world is the default; the newer one does not take over.
    EXPECT_EQ(World::Default(), a.get());
    EXPECT_EQ(Camera::main(), &camA);
    World::SetDefault(b.get());
    EXPECT_EQ(Camera::main(), &camB);
    b.reset();
    pb.reset();
    EXPECT_EQ(World::Default(), nullptr) << "no other world takes over silently";
}

}  // namespace
