/*
 * Gives each test a temporary content folder and a fresh default world with assets and a scene
 * loader on top. SetUp builds them, RunFrames steps the world, and TearDown takes them apart. The
 * module registry is shared by the process, so a test that alters it through SetUpCatalogue has it
 * rebuilt in TearDown.
 */
#include "tests/support/world_fixture.h"

#include <atomic>
#include <fstream>
#include <random>
#include <unistd.h>

#include "framework/core/config_handler.h"
#include "game/game_module.h"
#include "platform/reflect/module.h"

namespace testsupport {
namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    // The process id keeps test programs running side by side apart, and the counter separates
    // folders within one process.
    m_path = fs::temp_directory_path() /
             ("sc-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids get reused, so a folder left by a killed run may already have this name.
    fs::remove_all(m_path);
    fs::create_directories(m_path);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form reports failure without throwing, which a destructor must not do.
    fs::remove_all(m_path, ec);
}

void TempDir::Write(const std::string& relative, const std::string& text) const {
    const fs::path p = m_path / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

void WorldFixture::SetUp() {
    RegisterGameModules();
    ConfigHandler::InitializeOnLoadMethod();
    world = std::make_unique<platform::World>();
    platform::World::SetDefault(world.get());
    assets = std::make_unique<platform::AssetDatabase>(content.path());
    assets->AttachTo(*world);
    loader = std::make_unique<platform::SceneLoader>(*world, *assets);
}

void WorldFixture::SetUpCatalogue(const std::vector<std::string>& extraModules) {
    platform::ModuleRegistry::ResetForTests();
    RegisterGameModules(extraModules);
    // Tells TearDown to restore the plain registration for the next test.
    catalogueChanged = true;
}

void WorldFixture::TearDown() {
    if (catalogueChanged) {
        platform::ModuleRegistry::ResetForTests();
        RegisterGameModules();
    }
    // The loader was built with references to both the world and the assets, so it goes first.
    loader.reset();
    world.reset();
    assets.reset();
}

void WorldFixture::RunFrames(int count, double dt) {
    for (int i = 0; i < count; ++i) world->RunFrame(dt);
}

}  // namespace testsupport
