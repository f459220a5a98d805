#pragma once
// Headless world fixture: a fresh world, a content folder in a temporary directory, an asset
// database on it, and a log capture. Every module of the program is registered.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/content/asset_database.h"
#include "platform/content/scene_loader.h"
#include "platform/log/log.h"
#include "platform/scene/world.h"

namespace testsupport {

// A directory removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    // Writes `text` to `relative` (folders created).
    void Write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path m_path;
};

class WorldFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs frames of `dt` real seconds.
    void RunFrames(int count, double dt = 1.0 / 60.0);
    // Re-registers every module with `extraModules` listed as game-module dependencies, so
    // their classes take part in catalogue queries; undone in TearDown.
    void SetUpCatalogue(const std::vector<std::string>& extraModules);
    void WriteContent(const std::string& relative, const std::string& text) { content.Write(relative, text); }

    TempDir content;
    platform::LogCapture log{false};
    std::unique_ptr<platform::World> world;
    std::unique_ptr<platform::AssetDatabase> assets;
    std::unique_ptr<platform::SceneLoader> loader;
    bool catalogueChanged = false;
};

}  // namespace testsupport
