// The aim arrow: on the shuriken's screen point every frame, shown only while aiming, as
// long as the throw speed a release would give (never shorter than wide), turned to the aim.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "framework/input/user_input.h"
#include "game/camera/camera_controller.h"
#include "game/player/player_controller.h"
#include "game/ui/velocity_arrow_ui.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_input.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "tests/game/ui/ui_test_support.h"

using namespace platform;

namespace {

// The throw controller with its aiming flag set by the test (the drag itself is real input).
class AimingPlayer : public PlayerController {
    KESTREL_CLASS(AimingPlayer, PlayerController)
public:
    static void Reflect(TypeBuilder<AimingPlayer>&) {}
    void Aim(bool aiming) { m_isAiming = aiming; }
};

// The scene holds a camera, a shuriken with a body, a player and the arrow. Tests move the
// scripted pointer or the shuriken, run a frame, then compare the arrow with the camera's
// projection and with the player's own velocity and direction, so no throw formula is repeated
// here.
class AimArrow : public uitest::UiWorld {
protected:
    void SetUp() override {
        UiWorld::SetUp();
        // The input system owns the scripted source, and driver() gets it back from there. The
        // screen size equals the Aim rectangle below.
        input = std::make_unique<InputSystem>(std::make_unique<ScriptedInput>());
        input->SetScreenSize({720, 1280});
        world->AddSystem(input.get(), -50);
        PersistentBehaviourSetup::CreatePersistentInstance<UserInput>();

        SceneObject& cameraObject = world->CreateObject("Main Camera");
        cameraObject.SetTag("MainCamera");
        cameraObject.transform().SetPosition({0.f, 6.f, -14.f});
        camera = &cameraObject.AddComponent<Camera>();
        SceneObject& cams = world->CreateObject("Cameras");
        // The object stays off until mainCam is set, so the controller has its camera when it is
        // activated. The player and the arrow below are wired in the same way.
        cams.SetActive(false);
        cams.AddComponent<CameraController>().mainCam = camera;
        cams.SetActive(true);

        SceneObject& shurikenObject = world->CreateObject("Shuriken");
        shurikenObject.transform().SetPosition({1.f, 4.f, 0.f});
        shuriken = &shurikenObject;
        SceneObject& playerObject = world->CreateObject("Player");
        playerObject.SetActive(false);
        player = &playerObject.AddComponent<AimingPlayer>();
        player->shurikenRigid = &shurikenObject.AddComponent<RigidBody>();
        playerObject.SetActive(true);

        SceneObject& aim = UiObject("Aim", nullptr, {720.f, 1280.f});
        aim.SetActive(false);
        arrowUi = &aim.AddComponent<VelocityArrowUI>();
        SceneObject& holder = UiObject("Holder", &aim, {10.f, 10.f});
        SceneObject& arrow = UiObject("Arrow", &holder, {22.f, 22.f});
        // The arrow image starts hidden, so when a test sees it active, the arrow UI has switched
        // it on.
        arrow.SetActive(false);
        arrowRect = arrow.GetComponent<RectLayout>();
        arrowUi->arrowHolder = holder.GetComponent<RectLayout>();
        arrowUi->arrowImg = &arrow.AddComponent<Image>();
        // Nine units of length for each unit of speed: below 22 / 9, about 2.44, the arrow keeps
        // its square 22 by 22 shape.
        arrowUi->velocityMult = 9.f;
        aim.SetActive(true);
        // Nothing above hands the player to the arrow. After these frames it must have found this
        // one, or the later checks would mean nothing.
        RunFrames(2);
        ASSERT_EQ(arrowUi->dPlayerController.get(), player);
    }
    void TearDown() override {
        // The world was given a raw pointer, so the system is taken out while the fixture still
        // owns it.
        world->RemoveSystem(input.get());
        UiWorld::TearDown();
    }
    ScriptedInput& driver() { return *input->SourceAs<ScriptedInput>(); }
    Transform& holder() { return arrowUi->arrowHolder->transform(); }

    std::unique_ptr<InputSystem> input;
    Camera* camera = nullptr;
    SceneObject* shuriken = nullptr;
    AimingPlayer* player = nullptr;
    VelocityArrowUI* arrowUi = nullptr;
    RectLayout* arrowRect = nullptr;
};

TEST_F(AimArrow, FollowsTheShurikenHiddenUntilThePlayerAims) {
    const glm::vec3 screen = camera->WorldToScreenPoint(shuriken->transform().position());
    EXPECT_NEAR(holder().position().x, screen.x, 1e-3f);
    EXPECT_NEAR(holder().position().y, screen.y, 1e-3f);
    EXPECT_FALSE(arrowUi->arrowImg->sceneObject().activeSelf());
    EXPECT_EQ(arrowRect->size(), glm::vec2(22.f, 22.f)) << "no drag: as tall as it is wide";

    shuriken->transform().SetPosition({-2.f, 8.f, 0.f});
    // A single frame is enough for the holder to catch up with the moved shuriken.
    RunFrames(1);
    const glm::vec3 moved = camera->WorldToScreenPoint(shuriken->transform().position());
    EXPECT_NEAR(holder().position().x, moved.x, 1e-3f) << "the holder follows while not aiming";
    EXPECT_NEAR(holder().position().y, moved.y, 1e-3f);
    EXPECT_FALSE(arrowUi->arrowImg->sceneObject().activeSelf());
}

TEST_F(AimArrow, GrowsWithTheThrowSpeedAndPointsAlongTheAim) {
    // The press fixes the start of the drag, from which the distances below are measured.
    driver().Press(360, 300);
    RunFrames(1);
    player->Aim(true);
    struct Case {
        glm::vec2 to;
    };
    // The drags are 0, 60, 200, about 283 and 900 long, in several directions. The longest must
    // stay last, because the cap check after the loop reads the size it leaves behind.
    for (const Case& c : {Case{{360, 300}}, Case{{360, 360}}, Case{{200, 420}}, Case{{560, 100}}, Case{{360, 1200}}}) {
        // The trace packs the point into one number: (360, 300) gives 3600300.
        SCOPED_TRACE(c.to.x * 10000 + c.to.y);
        driver().Move(c.to.x, c.to.y);
        RunFrames(1);
        EXPECT_TRUE(arrowUi->arrowImg->sceneObject().activeSelf());
        const float speed = glm::length(player->GetPotentialVelocity());
        EXPECT_NEAR(arrowRect->size().x, 22.f, 1e-4f);
        EXPECT_NEAR(arrowRect->size().y, std::max(22.f, speed * 9.f), 1e-3f);
        const glm::vec3 aim = player->GetArrowDirection();
        // Without a drag the direction is the zero vector, which can't be normalised, so the turn
        // is checked for real drags.
        if (glm::length(aim) > 0.f) {
            // The holder's local up axis, turned by its rotation, must match the aim flattened to
            // x and y.
            const glm::vec3 up = holder().rotation() * glm::vec3(0.f, 1.f, 0.f);
            const glm::vec3 want = glm::normalize(glm::vec3(aim.x, aim.y, 0.f));
            EXPECT_NEAR(up.x, want.x, 1e-4f);
            EXPECT_NEAR(up.y, want.y, 1e-4f);
        }
    }
    EXPECT_NEAR(arrowRect->size().y, player->maxMagnitude * 9.f, 1e-3f) << "the long drag is capped";
    player->Aim(false);
    RunFrames(1);
    EXPECT_FALSE(arrowUi->arrowImg->sceneObject().activeSelf());
}

}  // namespace
