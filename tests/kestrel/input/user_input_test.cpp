// UserInput: press/hold/release notifications in frame order, the drag in pixels and world
// units, the ppu measure of the default camera, and MethodValue.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/input/method_value.h"
#include "framework/input/user_input.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_input.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

// Counts physics steps taken while the pointer is held, to compare with OnPointerStayFixed.
class HeldStepCounter : public GameComponent {
    KESTREL_CLASS(HeldStepCounter, GameComponent)
public:
    static void Reflect(TypeBuilder<HeldStepCounter>&) {}
    void onPhysicsStep() override {
        ++steps;
        if (world().system<InputSystem>().PointerHeld()) ++heldSteps;
    }
    int steps = 0, heldSteps = 0;
};

// ppu of the 60° default perspective: screen height over the view height at `depth`.
float ExpectedPPU(int screenHeight, float depth) {
    return static_cast<float>(screenHeight) / (2.f * depth * std::tan(glm::radians(30.f)));
}

class UserInputTest : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        input = std::make_unique<InputSystem>(std::make_unique<ScriptedInput>());
        world->AddSystem(input.get());
        driver = input->SourceAs<ScriptedInput>();
    }
    void TearDown() override {
        render.reset();
        world->RemoveSystem(input.get());
        WorldFixture::TearDown();
    }
    UserInput& MakeUserInput() {
        UserInput& u = world->CreateObject("-UserInput").AddComponent<UserInput>();
        world->KeepAlive(u.sceneObject());
        u.RegisterCreatedInstance();
        return u;
    }
    // Records each notification as "D", "S" or "U" followed by the frame number.
    void Record(UserInput& u) {
        u.OnPointerDown.Add([this] { events.push_back("D" + std::to_string(frame)); });
        u.OnPointerStay.Add([this] { events.push_back("S" + std::to_string(frame)); });
        u.OnPointerUp.Add([this] { events.push_back("U" + std::to_string(frame)); });
    }
    void Frame() {
        ++frame;
        world->RunFrame(1.0 / 60.0);
    }

    // A headless render system gives the screen size.
    void UseScreen(glm::ivec2 size) {
        render.reset();
        render = std::make_unique<RenderSystem>(*world, CreateNullDevice(size));
    }

    std::unique_ptr<InputSystem> input;
    std::unique_ptr<RenderSystem> render;
    ScriptedInput* driver = nullptr;
    std::vector<std::string> events;
    int frame = 0;
};

}  // namespace

TEST_F(UserInputTest, PressHoldReleaseInFrameOrder) {
    UserInput& u = MakeUserInput();
    Frame();  // onStarted
    EXPECT_EQ(UserInput::Instance(), &u);
    Record(u);
    driver->Press(10, 10);       // frame 2
    driver->Move(10, 50, 1);     // frame 3
    driver->Release(10, 60, 3);  // frame 5
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"D2", "S2", "S3", "S4", "U5"}));

    // A press and a release within one frame: down, no hold, up.
    events.clear();
    driver->Press(1, 1);
    driver->Release(1, 1);
    Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"D7", "U7"}));
    EXPECT_FALSE(u.IsMousePressed());
}

TEST_F(UserInputTest, DragIsMeasuredFromThePressPointInPixelsAndWorldUnits) {
    UserInput& u = MakeUserInput();
    driver->Press(300, 400);
    Frame();
    ASSERT_GT(u.GetPPU(), 0.f);
    EXPECT_TRUE(u.IsMousePressed());
    EXPECT_EQ(u.mouseDownPoint, glm::vec3(300, 400, 0));

    driver->Move(300, 600);
    Frame();
    EXPECT_EQ(u.GetMouseDelta(), glm::vec3(0, 200, 0));
    const glm::vec3 world = u.GetMouseDeltaWithPPU();
    EXPECT_FLOAT_EQ(world.x, 0.f);
    EXPECT_FLOAT_EQ(world.y, 200.f / u.GetPPU());
    EXPECT_FLOAT_EQ(world.z, 0.f);

    // After the release the delta keeps using the old press point and the last position.
    driver->Release(350, 650);
    Frame();
    EXPECT_FALSE(u.IsMousePressed());
    EXPECT_EQ(u.GetMouseDelta(), glm::vec3(50, 250, 0));
    driver->Move(400, 700);
    Frame();
    EXPECT_EQ(u.GetMouseDelta(), glm::vec3(100, 300, 0));

    // The next press moves the press point.
    driver->Press(0, 0);
    Frame();
    EXPECT_EQ(u.mouseDownPoint, glm::vec3(0));
    EXPECT_EQ(u.GetMouseDelta(), glm::vec3(0));
}

TEST_F(UserInputTest, LaterSubscriberToPointerDownSeesTheNewPressPoint) {
    UserInput& u = MakeUserInput();
    Frame();
    glm::vec3 seen{-1.f};
    u.OnPointerDown.Add([&] { seen = u.mouseDownPoint; });
    driver->Press(123, 45);
    Frame();
    EXPECT_EQ(seen, glm::vec3(123, 45, 0));
}

TEST_F(UserInputTest, StayFixedFiresOncePerPhysicsStepWhileHeld) {
    UserInput& u = MakeUserInput();
    HeldStepCounter& counter = world->CreateObject("counter").AddComponent<HeldStepCounter>();
    int fixed = 0;
    u.OnPointerStayFixed.Add([&] { ++fixed; });
    driver->Press(5, 5, 2);
    driver->Release(5, 5, 8);
    // Uneven frame lengths so some frames take no step and some take several.
    const double dts[] = {0.005, 0.05, 0.016, 0.033, 0.004, 0.07, 0.02, 0.011, 0.04, 0.016, 0.016};
    for (double dt : dts) world->RunFrame(dt);
    ASSERT_GT(counter.heldSteps, 2);
    EXPECT_LT(counter.heldSteps, counter.steps);
    EXPECT_EQ(fixed, counter.heldSteps);
}

struct PPUCase {
    const char* name;
    glm::ivec2 screen;
    int pixels;
    int depth;
};
inline void PrintTo(const PPUCase& c, std::ostream* os) { *os << c.name; }

class UserInputPPU : public UserInputTest, public ::testing::WithParamInterface<PPUCase> {};

TEST_P(UserInputPPU, MeasuredWithTheDefaultPerspectiveAtTheCastDepth) {
    const PPUCase& c = GetParam();
    UseScreen(c.screen);
    // The game's own camera, narrow and far away, takes no part in the measure.
    SceneObject& game = world->CreateObject("Main Camera");
    game.SetTag("MainCamera");
    game.transform().SetPosition({0, 3, -40});
    game.AddComponent<Camera>().fieldOfView = 25.f;
    UserInput& u = MakeUserInput();
    u.countPPUForPixelCount = c.pixels;
    u.worldPointCastDepth = c.depth;
    EXPECT_EQ(u.GetPPU(), 0.f);
    Frame();
    EXPECT_NEAR(u.GetPPU(), ExpectedPPU(c.screen.y, static_cast<float>(c.depth)), 1e-3f * u.GetPPU());
    // The measuring camera is gone after the frame and was never the one drawn through.
    EXPECT_EQ(world->FindRootObject("Temp Camera"), nullptr);
    EXPECT_EQ(Camera::main(), game.GetComponent<Camera>());
    EXPECT_FLOAT_EQ(render->lastView().fieldOfView, 25.f);
    // Measured once: a later screen change keeps the value.
    const float measured = u.GetPPU();
    UseScreen({c.screen.y, c.screen.x});
    Frame();
    EXPECT_EQ(u.GetPPU(), measured);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, UserInputPPU,
                         ::testing::Values(PPUCase{"portrait720", {720, 1280}, 100, 10},
                                           PPUCase{"portrait1080", {1080, 1920}, 100, 10},
                                           PPUCase{"landscape", {1920, 1080}, 50, 10},
                                           PPUCase{"nearDepth", {720, 1280}, 100, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserInputTest, NonPositiveMeasureSettingsAreLoggedAndTheDefaultsUsed) {
    UserInput& u = MakeUserInput();
    u.countPPUForPixelCount = 0;
    u.worldPointCastDepth = -3;
    Frame();
    EXPECT_EQ(log.Count(LogLevel::Error, "countPPUForPixelCount (0) and worldPointCastDepth (-3) must be positive"), 1);
    EXPECT_NEAR(u.GetPPU(), ExpectedPPU(1280, 10.f), 1e-2f);
}

TEST_F(UserInputTest, WithoutAnInputSystemThePointerReadsAsReleased) {
    world->RemoveSystem(input.get());
    UserInput& u = MakeUserInput();
    int calls = 0;
    u.OnPointerDown.Add([&] { ++calls; });
    Frame();
    EXPECT_EQ(log.Count(LogLevel::Error, "UserInput: no input system"), 1);
    EXPECT_FALSE(u.IsMousePressed());
    EXPECT_EQ(u.GetMouseDelta(), glm::vec3(0));
    EXPECT_EQ(calls, 0);
    EXPECT_GT(u.GetPPU(), 0.f);
    world->AddSystem(input.get());  // TearDown removes it again
}

TEST_F(UserInputTest, MethodValueLogsUntilAGetterIsAssigned) {
    MethodValue<int> value;
    EXPECT_EQ(value.Get(), 0);
    EXPECT_EQ(value.Get(), 0);
    EXPECT_EQ(log.Count(LogLevel::Info, "Getter method not assigned. Make sure all MethodValue type are assigned."), 2);
    int source = 7;
    value.AssignMethod([&] { return source; });
    source = 9;
    EXPECT_EQ(value.Get(), 9);  // read lazily, at each Get
    value.AssignMethod([] { return 3; });
    EXPECT_EQ(value.Get(), 3);
    EXPECT_EQ(log.Count(LogLevel::Info, "Getter method not assigned"), 2);

    // UserInput's camera value is never assigned.
    UserInput& u = MakeUserInput();
    Frame();
    log.Clear();
    (void)u.CameraValue.Get();
    EXPECT_EQ(log.Count(LogLevel::Info, "Getter method not assigned"), 1);
}
