/*
 * Builds the world the fruit tests run in, takes it down again and supplies the objects they
 * share. SetUp goes from the settings store through physics, tweens, input, audio and content to
 * the singletons, which rely on what was made before them. Spawn and MakeGameManager both fetch
 * their content through Template, so a missing asset fails at once. Cutters and triggers are built
 * by hand, and RunUntil steps the world until a test sees what it waits for.
 */
#include "tests/game/fruit/fruit_world.h"

#include <cstdlib>

#include "framework/audio/sound_manager.h"
#include "framework/core/dependency_manager.h"
#include "framework/utilities/object_factory.h"
#include "platform/audio/audio_clip_asset.h"
#include "platform/render/texture_asset.h"
#include "game/economy/currency_manager.h"
#include "game/events/eventer.h"
#include "haptics/haptic_feedback_controller.h"
#include "game/fruit/slice_pfx_controller.h"

namespace fruittest {

namespace {
// The environment variable wins over the folder compiled in. A variable that is set but empty
// still counts as set.
std::string ContentDir() {
    const char* dir = std::getenv("SC_CONTENT_DIR");
    return dir ? dir : SC_CONTENT_DIR;
}
}  // namespace

std::string LogText(const LogCapture& log) {
    std::string text;
    for (const LogEntry& e : log.entries()) text += e.message + "\n";
    return text;
}

void FruitWorld::SetUp() {
    WorldFixture::SetUp();
    store = PrefsStore::InMemory();
    // Keeps the store that was in place, so that TearDown can put it back.
    previousPrefs = SetPrefs(store.get());
    // The physics step equals the 1/60 s frame, so tests can count one step per frame.
    world->clock().SetFixedDeltaTime(1.f / 60.f);
    physics = std::make_unique<PhysicsWorld>(*world);
    tweens = std::make_unique<TweenSystem>(*world, 7);
    auto scripted = std::make_unique<ScriptedInput>();
    // The raw pointer is taken before ownership moves to the input system, so `driver` is valid
    // only as long as `input` lives.
    driver = scripted.get();
    input = std::make_unique<InputSystem>(std::move(scripted));
    world->AddSystem(input.get(), -50);
    AudioDeviceOptions headless;
    headless.backend = AudioBackendKind::Headless;
    audio = std::make_unique<AudioSystem>(*world, OpenAudioDevice(headless));
    game = std::make_unique<AssetDatabase>(ContentDir());
    game->RegisterImporter(".wav", AudioClipImporter(*world));
    game->RegisterImporter(".png", &ImportTexture);
    // Configurations and sounds come from the game's content too.
    game->AttachTo(*world);
    // The singletons the pipeline talks to, as the boot makes them (not the scene handler:
    // these tests load no scenes).
    PersistentBehaviourSetup::CreatePersistentInstance<SoundManager>();
    PersistentBehaviourSetup::CreatePersistentInstance<Kestrel::DependencyManager>();
    PersistentBehaviourSetup::CreatePersistentInstance<HapticFeedbackController>();
    PersistentBehaviourSetup::CreatePersistentInstance<Eventer>();
    PersistentBehaviourSetup::CreatePersistentInstance<CurrencyManager>();
    // A fixed seed makes random orientations and spins repeat from run to run.
    Random::Seed(11);
    EventLog::lines.clear();
}

// Objects go first, while the systems they use still exist. The input system is taken out of the
// world before it is destroyed, and the previous settings store is back in place before this one
// is freed.
void FruitWorld::TearDown() {
    world->DestroyAllObjects();
    world->RemoveSystem(input.get());
    tweens.reset();
    physics.reset();
    audio.reset();
    WorldFixture::TearDown();
    input.reset();
    game.reset();
    SetPrefs(previousPrefs);
    store.reset();
}

// Throws rather than returning null, so callers can use the reference unchecked. "Fruit/Apple"
// loads "Fruit/Apple.template.json".
SceneObject& FruitWorld::Template(const std::string& templatePath) {
    SceneObject* t = game->LoadTemplate(templatePath + ".template.json");
    if (!t) throw std::runtime_error("the template " + templatePath + " does not load");
    return *t;
}

SceneObject& FruitWorld::Spawn(const std::string& templatePath, const glm::vec3& position) {
    SceneObject& copy = world->Instantiate(Template(templatePath));
    copy.transform().SetPosition(position);
    return copy;
}

// The manager is inactive until its pools are assigned, because its start builds them. The game
// may start only after that frame.
GameManager& FruitWorld::MakeGameManager(bool start) {
    SceneObject& o = world->CreateObject("Game Manager");
    o.SetActive(false);
    GameManager& gm = o.AddComponent<GameManager>();
    gm.affectTimeScale = false;
    auto pool = [&](const char* path) {
        return ObjectFactory<SlicePfxController>(Template(path).GetComponent<SlicePfxController>(), 3);
    };
    gm.SlicePfxFactory = pool("Effects/SliceFlash");
    gm.ShredSlicePfxFactory = pool("Effects/ShredBurst");
    gm.BlendDripPfxFactory = pool("Effects/BlendDrip");
    o.SetActive(true);
    RunFrames(1);  // onStarted builds the pools
    if (start) gm.StartGame();
    return gm;
}

RigidBody& FruitWorld::MakeCutter(const glm::vec3& from, const glm::vec3& velocity, bool asChildCollider) {
    SceneObject& o = world->CreateObject("Cutter");
    o.transform().SetPosition(from);
    RigidBody& body = o.AddComponent<RigidBody>();
    body.SetUseGravity(false);
    SceneObject* colliderObject = &o;
    // The body stays on the parent while the collider and the tag go to the child, so a fruit must
    // search the ancestors of what it touched to find the body.
    if (asChildCollider) colliderObject = &world->CreateObject("Blade", &o.transform());
    colliderObject->SetTag("Cutter");
    auto& c = colliderObject->AddComponent<SphereCollider>();
    c.SetRadius(0.1f);
    // As a trigger the cutter passes through fruit without pushing it.
    c.SetTrigger(true);
    body.SetVelocity(velocity);
    return body;
}

Collider& FruitWorld::MakeTrigger(const std::string& name, const std::string& tag, const glm::vec3& center,
                                  const glm::vec3& size) {
    SceneObject& o = world->CreateObject(name);
    o.SetTag(tag);
    o.transform().SetPosition(center);
    auto& c = o.AddComponent<BoxCollider>();
    c.SetSize(size);
    c.SetTrigger(true);
    return c;
}

// Tests the condition before each frame, so one that already holds runs no frame. The check after
// the loop catches a condition met by the very last frame.
bool FruitWorld::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        world->RunFrame(1.0 / 60.0);
    }
    return done();
}

}  // namespace fruittest
