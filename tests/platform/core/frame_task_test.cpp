// Frame tasks: each kind of wait, nesting, and the end of a task with its owner.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene/world.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {
// Hooks, the render system and some of the tasks write to this one list, which shows where in a
// frame a task resumes.
std::vector<std::string> g_log;

class Owner : public GameComponent {
    KESTREL_CLASS(Owner, GameComponent)
public:
    static void Reflect(TypeBuilder<Owner>&) {}
    void onFrame() override { g_log.push_back("frame"); }
    void onLateFrame() override { g_log.push_back("late"); }
};

// Marks the rendering phase, so that a test can tell a resume before rendering from one after it.
class RenderMark : public WorldSystem {
public:
    void OnRender() override { g_log.push_back("render"); }
};

// The coroutine keeps a copy of the pointer, not of the vector, so the vector must live until the
// task ends.
FrameTask Steps(std::vector<std::string>* out) {
    out->push_back("step1");
    co_await NextFrame{};
    out->push_back("step2");
    co_await EndOfFrame{};
    out->push_back("end-of-frame");
}

FrameTask WaitScaled(double seconds, int* done) {
    // done rises only once the wait is over, so it counts finished tasks and stays put when a task
    // is stopped early.
    co_await WaitSeconds{seconds};
    ++*done;
}

FrameTask WaitReal(double seconds, int* done) {
    co_await WaitRealSeconds{seconds};
    ++*done;
}

FrameTask WaitFor(bool* flag, int* done) {
    // The lambda holds the pointer and reads the flag anew at each check; a captured value would
    // never change.
    co_await WaitUntilTrue{[flag] { return *flag; }};
    ++*done;
}

FrameTask Child(std::vector<std::string>* out) {
    out->push_back("child-start");
    co_await NextFrame{};
    out->push_back("child-end");
}

FrameTask Parent(std::vector<std::string>* out) {
    out->push_back("parent-start");
    co_await Child(out);
    out->push_back("parent-end");
}

FrameTask Forever(int* resumes) {
    // Has no end of its own: it runs until it is stopped, which lets the stop test tell stopped
    // from finished.
    for (;;) {
        co_await NextFrame{};
        ++*resumes;
    }
}

FrameTask Throws() {
    // The wait moves the throw into a later frame, so the error comes up while the world resumes
    // the task and not inside StartTask.
    co_await NextFrame{};
    throw std::runtime_error("task failure");
}

class FrameTasks : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        g_log.clear();
        owner = &world->CreateObject("owner").AddComponent<Owner>();
        // render is a member of the fixture and is registered by address, so TearDown takes it out
        // again before the base teardown.
        world->AddSystem(&render);
    }
    void TearDown() override {
        world->RemoveSystem(&render);
        WorldFixture::TearDown();
    }
    Owner* owner = nullptr;
    RenderMark render;
};
}  // namespace

TEST_F(FrameTasks, FirstStepRunsInsideStartThenNextFrameThenEndOfFrameAfterRendering) {
    // The body runs up to its first co_await before StartTask returns, so "step1" is there without
    // a frame.
    owner->StartTask(Steps(&g_log));
    EXPECT_EQ(g_log, (std::vector<std::string>{"step1"}));
    // Started between frames: the next frame is frame 1; step2 resumes after its onFrame
    // and the end-of-frame wait after its rendering.
    world->RunFrame(0.016);
    world->RunFrame(0.016);
    EXPECT_EQ(g_log, (std::vector<std::string>{"step1", "frame", "step2", "late", "render", "end-of-frame", "frame",
                                               "late", "render"}));
    // A finished task is dropped from the count; the second frame ran without it.
    EXPECT_EQ(world->tasks().count(), 0u);
}

TEST_F(FrameTasks, ScaledSecondsFollowTimeScaleAndStandStillAtZero) {
    int done = 0;
    world->clock().SetTimeScale(0.5f);
    owner->StartTask(WaitScaled(1.0, &done));
    // At half speed the 1.0 s wait needs 2 s of real time. These 100 frames give only 0.5 s
    // scaled.
    RunFrames(100, 0.01);  // 1 s real = 0.5 s scaled
    EXPECT_EQ(done, 0);
    // Brings the sum to 201 frames, or 1.005 s scaled. The one frame over 200 keeps rounding from
    // deciding the result.
    RunFrames(101, 0.01);
    EXPECT_EQ(done, 1);

    world->clock().SetTimeScale(0.f);
    owner->StartTask(WaitScaled(0.1, &done));
    // Three real seconds pass, but none of them count at time scale 0. The 11 frames after the
    // scale is back to 1 give 0.11 s, enough for 0.1.
    RunFrames(300, 0.01);
    EXPECT_EQ(done, 1);
    world->clock().SetTimeScale(1.f);
    RunFrames(11, 0.01);
    EXPECT_EQ(done, 2);
}

TEST_F(FrameTasks, RealSecondsIgnoreTimeScale) {
    int done = 0;
    world->clock().SetTimeScale(0.f);
    owner->StartTask(WaitReal(0.5, &done));
    // 49 frames are 0.49 s, just short of 0.5; two more make 0.51.
    RunFrames(49, 0.01);
    EXPECT_EQ(done, 0);
    RunFrames(2, 0.01);
    EXPECT_EQ(done, 1);
}

TEST_F(FrameTasks, WaitUntilChecksAtOnceThenOncePerFrame) {
    int done = 0;
    bool flag = true;
    owner->StartTask(WaitFor(&flag, &done));
    EXPECT_EQ(done, 1);  // already true: no suspension
    // Now the condition fails at the start, so the second task has to suspend and is checked again
    // in later frames.
    flag = false;
    owner->StartTask(WaitFor(&flag, &done));
    RunFrames(3);
    EXPECT_EQ(done, 1);
    flag = true;
    RunFrames(1);
    EXPECT_EQ(done, 2);
}

TEST_F(FrameTasks, NestedTaskRunsToCompletionBeforeParentContinues) {
    owner->StartTask(Parent(&g_log));
    EXPECT_EQ(g_log, (std::vector<std::string>{"parent-start", "child-start"}));
    g_log.clear();
    // The parent goes on in the same resume that ends the child: both entries fall between "frame"
    // and "late" of one frame.
    world->RunFrame(0.016);
    world->RunFrame(0.016);
    EXPECT_EQ(g_log, (std::vector<std::string>{"frame", "child-end", "parent-end", "late", "render", "frame", "late", "render"}));
}

TEST_F(FrameTasks, TaskEndsWhenOwnerIsDestroyedOrDeactivated) {
    int done = 0;
    owner->StartTask(WaitScaled(0.05, &done));
    // The destroy is deferred, so the task count is read only after frames have run.
    world->Destroy(&owner->sceneObject());
    RunFrames(10);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(world->tasks().count(), 0u);

    Owner& other = world->CreateObject("other").AddComponent<Owner>();
    other.StartTask(WaitScaled(0.05, &done));
    other.sceneObject().SetActive(false);
    // No frame is run before this check: deactivating the object ends its tasks at once.
    // Activating it again doesn't bring them back, so done stays 0.
    EXPECT_EQ(world->tasks().count(), 0u);
    other.sceneObject().SetActive(true);
    RunFrames(10);
    EXPECT_EQ(done, 0);
}

TEST_F(FrameTasks, FailingTaskIsLoggedAndEnds) {
    owner->StartTask(Throws());
    // The second frame would log the error again if the failed task were still resumed; the count
    // must be 1.
    RunFrames(2);
    EXPECT_EQ(log.Count(LogLevel::Error, "task failure"), 1);
    EXPECT_EQ(world->tasks().count(), 0u);
}

TEST_F(FrameTasks, NextFrameWaitBegunInsideAFrameResumesInTheFollowingFrame) {
    // A list of its own keeps the entries of the owner's hooks, which go to g_log, out of the
    // comparison.
    std::vector<std::string> local;
    world->RunFrame(0.016);
    g_log.clear();
    // Started from a hook of frame 2 (the end-of-frame phase counts as inside the frame).
    owner->StartTask(Steps(&local));
    EXPECT_EQ(local.size(), 1u);
    world->RunFrame(0.016);
    EXPECT_EQ(local, (std::vector<std::string>{"step1", "step2", "end-of-frame"}));
}

TEST_F(FrameTasks, StopEndsOneTask) {
    int resumes = 0;
    TaskHandle h = owner->StartTask(Forever(&resumes));
    RunFrames(3);
    EXPECT_EQ(resumes, 3);
    EXPECT_TRUE(world->tasks().IsRunning(h));
    // The handle picks out this task alone; the owner stays alive and enabled, so nothing else can
    // be what ends it.
    owner->StopTask(h);
    RunFrames(3);
    EXPECT_EQ(resumes, 3);
    EXPECT_FALSE(world->tasks().IsRunning(h));
}
