#pragma once
// The engine systems of one run of the game: physics, input, tweens, audio (and, in a
// window, rendering). Kept alive by the app until its world is gone.
#include <memory>
#include <vector>

#include "platform/app/application.h"

// Opens the game window ("Shuriken Chef", options.windowWidth x windowHeight) ahead of the
// run; false (reason logged) when no window can be made. CreateEngineSystems opens it
// itself when this was not called.
bool OpenGameWindow(const platform::AppOptions& options);

// Registers the importers of non-JSON content files (.wav, .png) on `db`.
void RegisterContentImporters(platform::World& world, platform::AssetDatabase& db);

// After the run: false (message printed) when a requested screenshot was not written.
bool FinishRun(platform::World& world);

// Creates the systems for `world` as `options` ask, and keeps them in `keep`. False (with a
// message on stderr) when one that was asked for cannot be made: a --input replay that
// cannot be used.
bool CreateEngineSystems(platform::World& world, const platform::AppOptions& options,
                         std::vector<std::shared_ptr<void>>& keep);
